/*
 * Turns a room's JSON description into a checked RoomDesc, and that into a scene, camera pictures
 * and camera switch zones. LoadRoomDesc keeps the raw text in the RoomDesc, parses it, then runs
 * parseRoom and checkRoom, which throw Fail with a line found by searching that text; it hands
 * both Fail and the JSON library's exceptions back as an error result. BuildRoomScene and
 * BuildSwitchZones rely on those checks having passed. RenderRoomCamera needs the scene built from
 * the same room, because the masks are picked by the object ids given out there.
 */
#include "content/room.hpp"

#include <algorithm>
#include <set>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "raster/shapes.hpp"

namespace dh::forge {

using nlohmann::json;

namespace {

base::Error contentError(const std::string& file, int line, const std::string& message) {
  return base::Error(fmt::format("{}:{}: {}", file, line, message));
}

// Lines count from 1, and an offset past the end gives the last line. In "a\nb\nc" offset 4 has
// two line breaks before it, so the result is 3.
int lineAtOffset(const std::string& text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// JSON keeps no positions, so an element is found again by its "name" value in the text.
int lineOfName(const std::string& text, const std::string& name) {
  // The first quoted occurrence counts, be it a key or a value, which lets section names such as
  // "lights" be looked up the same way. 0 means the text does not hold the name in this spelling.
  size_t pos = text.find("\"" + name + "\"");
  return pos == std::string::npos ? 0 : lineAtOffset(text, pos);
}

// Thrown by the parse and check helpers below and caught in LoadRoomDesc, which adds the file
// name.
struct Fail {
  int line;
  std::string message;
};

// The JSON reader with the byte of the first error kept: the library reports every reading error
// there, a number beyond the range of a double as well as a syntax error, but throws only the
// syntax errors with their position.
class PositionedParser : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  // With false the base class does not throw; an error is told by the return value and the fields
  // below.
  explicit PositionedParser(json& root) : json_sax_dom_parser(root, false) {}

  // Hides the base class's handler; the library calls it through the parser's own type, not
  // virtually. Returning false ends the parse and makes sax_parse return false.
  template <class Exception>
  bool parse_error(size_t byte, const std::string& /*token*/, const Exception& e) {
    errorByte = byte;
    errorText = e.what();
    // False for a number out of a double's range, which comes with another exception type.
    // LoadRoomDesc then shows the library's text instead of rewording it as a syntax error.
    syntax = std::is_same_v<Exception, json::parse_error>;
    return false;
  }
  bool syntax = false;

  // A fraction read into an integer field must fit it, and no field is wider than 32 bits; the
  // first number beyond that is kept as written.
  bool number_float(double value, const std::string& text) {
    // Reached by numbers with a fraction or an exponent, such as 1e10. Parsing goes on, and
    // LoadRoomDesc refuses the room afterwards.
    if (tooLarge.empty() && !(std::abs(value) < 2147483648.0)) tooLarge = text;
    return json_sax_dom_parser::number_float(value, text);
  }

  size_t errorByte = 0;
  std::string errorText;
  // Empty as long as no such number was met.
  std::string tooLarge;
};

// The line of the first place the number `literal` is written as a value.
int lineOfNumber(const std::string& text, const std::string& literal) {
  // A match inside a longer number does not count: for 1e10, both 21e10 and 1e100 are passed over,
  // since the characters on both sides must be ones that can border a value.
  for (size_t pos = text.find(literal); pos != std::string::npos; pos = text.find(literal, pos + 1)) {
    const size_t end = pos + literal.size();
    const bool startsValue = pos == 0 || std::string_view(":[, \t\r\n").find(text[pos - 1]) != std::string_view::npos;
    const bool endsValue = end == text.size() || std::string_view(",]} \t\r\n").find(text[end]) != std::string_view::npos;
    if (startsValue && endsValue) return lineAtOffset(text, pos);
  }
  return 0;
}

// The length is checked here with the element's line; an entry that is not a number raises the
// library's own exception, which carries no line.
glm::vec3 vec3Of(const json& j, int line, const char* what) {
  if (!j.is_array() || j.size() != 3) throw Fail{line, fmt::format("{} must be [x, y, z]", what)};
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// An unknown name is an error, not a silent fall back to plain.
Pattern patternOf(const std::string& s, int line) {
  static const std::map<std::string, Pattern> kPatterns = {
      {"plain", Pattern::kPlain},   {"tiles", Pattern::kTiles},   {"planks", Pattern::kPlanks},
      {"bricks", Pattern::kBricks}, {"stone", Pattern::kStone},   {"carpet", Pattern::kCarpet},
      {"metal", Pattern::kMetal}};
  auto it = kPatterns.find(s);
  if (it == kPatterns.end()) throw Fail{line, "unknown pattern \"" + s + "\""};
  return it->second;
}

// Copies the JSON into r, whose text must already be filled for the line searches. Fields read
// with at() are required and throw when missing, those read with value() have a default. Names and
// most ranges are left to checkRoom, which sees the whole room.
void parseRoom(RoomDesc& r, const json& j) {
  const std::string& t = r.text;
  r.name = j.value("name", "");
  r.stage = j.value("stage", 1);
  r.room = j.value("room", 0);
  const json& fl = j.at("floor");
  // The rectangle is packed as x0, z0, x1, z1 into x, y, z, w; BuildRoomScene unpacks it in that
  // order.
  r.floorRect = {fl.at("x0").get<int>(), fl.at("z0").get<int>(), fl.at("x1").get<int>(), fl.at("z1").get<int>()};
  r.floorMaterial = fl.at("material").get<std::string>();
  r.ceilingY = j.at("ceiling").at("y").get<float>();
  r.ceilingMaterial = j.at("ceiling").at("material").get<std::string>();
  r.wallMaterial = j.at("wallMaterial").get<std::string>();
  for (auto& [name, m] : j.at("materials").items()) {
    int line = lineOfName(t, name);
    Material mat;
    mat.color = vec3Of(m.at("color"), line, "color");
    mat.color2 = vec3Of(m.at("color2"), line, "color2");
    mat.pattern = patternOf(m.value("pattern", "plain"), line);
    mat.scale = m.value("scale", 600.0f);
    mat.emissive = m.value("emissive", 0.0f);
    r.materials[name] = mat;
  }
  r.ambient = vec3Of(j.at("ambient"), lineOfName(t, "ambient"), "ambient");
  // Without this block the fog defaults of RoomDesc stay. The test is also needed because [] on a
  // const json must not be used with a missing key.
  if (j.contains("fog")) {
    r.fogColor = vec3Of(j["fog"].at("color"), lineOfName(t, "fog"), "fog colour");
    r.fogStart = j["fog"].value("start", 14000.0f);
    r.fogEnd = j["fog"].value("end", 40000.0f);
  }
  for (const json& l : j.at("lights")) {
    r.lights.push_back({vec3Of(l.at("pos"), lineOfName(t, "lights"), "light position"),
                        vec3Of(l.at("color"), lineOfName(t, "lights"), "light colour"), l.value("range", 8000.0f)});
  }
  for (const json& s : j.at("shapes")) {
    RoomShape sh;
    sh.name = s.at("name").get<std::string>();
    sh.line = lineOfName(t, sh.name);
    sh.shape = s.at("shape").get<int>();
    sh.x = s.at("x").get<int>();
    sh.z = s.at("z").get<int>();
    sh.w = s.at("w").get<int>();
    sh.d = s.at("d").get<int>();
    sh.floors = 0;
    for (const json& f : s.at("floors")) {
      int fi = f.get<int>();
      // Checked before the shift, as shifting a 32-bit value by 32 or more is undefined. The list
      // [0, 1] ends up as the bits 3.
      if (fi < 0 || fi > 31) throw Fail{sh.line, fmt::format("floor {} is outside 0-31", fi)};
      sh.floors |= 1u << fi;
    }
    // Optional for any shape; checkRoom looks at the values for ramps, shapes 11 and 12.
    if (s.contains("slope")) {
      sh.slopeType = s["slope"].at("type").get<int>();
      sh.slopeLevel = s["slope"].at("level").get<int>();
    }
    if (s.contains("look")) {
      const json& l = s["look"];
      // A plain string is short for an object with just a kind; material, height, base and mask
      // then keep their defaults.
      if (l.is_string()) {
        sh.look.kind = l.get<std::string>();
      } else {
        sh.look.kind = l.at("kind").get<std::string>();
        sh.look.material = l.value("material", "");
        sh.look.height = l.value("height", 0.0f);
        sh.look.base = l.value("base", 0.0f);
        sh.look.mask = l.value("mask", false);
      }
    }
    r.shapes.push_back(sh);
  }
  for (const json& s : j.value("scenery", json::array())) {
    SceneryPiece p;
    p.name = s.at("name").get<std::string>();
    p.line = lineOfName(t, p.name);
    p.kind = s.at("kind").get<std::string>();
    p.material = s.at("material").get<std::string>();
    p.mask = s.value("mask", false);
    // Each kind fills its own fields of the piece, and BuildRoomScene reads them back by the same
    // kind.
    if (p.kind == "box") {
      p.lo = vec3Of(s.at("lo"), p.line, "lo");
      p.hi = vec3Of(s.at("hi"), p.line, "hi");
    } else if (p.kind == "quad") {
      for (const json& q : s.at("points")) p.points.push_back(vec3Of(q, p.line, "point"));
      // BuildRoomScene indexes four points without asking again.
      if (p.points.size() != 4) throw Fail{p.line, "a quad needs four points"};
    } else if (p.kind == "cylinder") {
      p.centre = {s.at("centre").at(0).get<float>(), s.at("centre").at(1).get<float>()};
      p.radius = s.at("radius").get<float>();
      p.top = s.at("top").get<float>();
      p.bottom = s.at("bottom").get<float>();
    } else {
      throw Fail{p.line, "unknown scenery kind \"" + p.kind + "\""};
    }
    r.scenery.push_back(p);
  }
  for (const json& c : j.at("cameras")) {
    RoomCamera cam;
    cam.name = c.at("name").get<std::string>();
    cam.line = lineOfName(t, cam.name);
    cam.spec.from = vec3Of(c.at("from"), cam.line, "from");
    cam.spec.to = vec3Of(c.at("to"), cam.line, "to");
    cam.spec.distanceToScreen = c.at("distance").get<uint16_t>();
    cam.cutOnly = c.value("cutOnly", false);
    // A camera with a background names both a picture and a depth picture; one without it leaves
    // both names as they were.
    if (c.contains("background")) {
      const json& b = c["background"];
      cam.picture = b.at("picture").get<std::string>();
      cam.depthPicture = b.at("depth").get<std::string>();
      cam.depthScale = b.value("depthScale", 1.0f);
      cam.dither = b.value("dither", true);
      if (!(cam.depthScale > 0)) throw Fail{cam.line, "depthScale must be above 0"};
    }
    for (const json& reg : c.value("regions", json::array())) {
      CameraRegion cr;
      cr.floor = reg.at("floor").get<int>();
      const json& q = reg.at("quad");
      // Refuses more than four corners too, which the loop below would otherwise ignore.
      if (q.size() != 4) throw Fail{cam.line, "a camera region needs four corners"};
      for (int k = 0; k < 4; ++k) cr.quad[k] = {q.at(k).at(0).get<int>(), q.at(k).at(1).get<int>()};
      cam.regions.push_back(cr);
    }
    r.cameras.push_back(cam);
  }
  for (const json& q : j.value("upperFloor", json::array())) {
    std::array<glm::ivec2, 4> quad;
    // at(), not []: a corner list that is short is an error, not a read past its end.
    for (int k = 0; k < 4; ++k) quad[k] = {q.at(k).at(0).get<int>(), q.at(k).at(1).get<int>()};
    r.upperFloor.push_back(quad);
  }
  r.itemModels = j.value("itemModels", std::vector<std::string>{});
  r.effects = j.value("effects", std::vector<std::string>{});
  // A message is its text, or {"name", "text"} when scripts show it by name.
  size_t searchFrom = t.find("\"messages\"");
  // messages, messageNames and messageLines grow together, so one index serves all three; a
  // message given as plain text gets an empty name.
  for (const json& m : j.value("messages", json::array())) {
    const std::string text = m.is_object() ? m.at("text").get<std::string>() : m.get<std::string>();
    r.messages.push_back(text);
    r.messageNames.push_back(m.is_object() ? m.value("name", std::string{}) : std::string{});
    // The line of its text, found after the previous one's.
    const size_t at = searchFrom == std::string::npos ? std::string::npos : t.find(json(text).dump(), searchFrom);
    // The search uses the library's own spelling of the text. If the author escaped a character
    // differently it finds nothing, and the line of "messages" stands in.
    r.messageLines.push_back(at == std::string::npos ? lineOfName(t, "messages") : lineAtOffset(t, at));
    // Moving past the match gives two messages with equal text their own lines.
    if (at != std::string::npos) searchFrom = at + 1;
  }
  // Must be read before floorSounds, which looks its surfaces up in stepSounds.
  if (j.contains("sound")) {
    r.stepSounds = j["sound"].at("steps").get<std::vector<std::string>>();
    r.ambience = j["sound"].value("ambience", std::string{});
    r.soundEffects = j["sound"].value("effects", std::vector<std::string>{});
  }
  for (const json& f : j.value("floorSounds", json::array())) {
    // A surface named in the bank's list, or a program number as it is.
    int sound = 0;
    if (f.at("sound").is_string()) {
      const std::string surface = f.at("sound").get<std::string>();
      const auto at = std::find(r.stepSounds.begin(), r.stepSounds.end(), surface);
      if (at == r.stepSounds.end())
        throw Fail{lineOfName(r.text, "floorSounds"), "floor sound \"" + surface + "\" is not in the room's sound steps"};
      // The position in the steps list is the sound number: with steps ["stone", "grass"], "grass"
      // becomes 1.
      sound = static_cast<int>(at - r.stepSounds.begin());
    } else {
      sound = f.at("sound").get<int>();
    }
    r.floorSounds.push_back({f.at("x").get<int>(), f.at("y").get<int>(), f.at("width").get<int>(),
                             f.at("depth").get<int>(), sound, f.at("height").get<int>()});
  }
  // A single string names one script for both init and main.
  if (j.at("scripts").is_string()) {
    r.initScript = r.mainScript = j["scripts"].get<std::string>();
  } else {
    r.initScript = j.at("scripts").at("init").get<std::string>();
    r.mainScript = j.at("scripts").at("main").get<std::string>();
  }
}

bool fitsInt16(int v) { return v >= -32768 && v <= 32767; }

// Runs after the whole room is read, since shapes and scenery may name any material. Stops at the
// first problem. The last test also means that camera 0 can be cut-only just in a room with one
// camera.
void checkRoom(const RoomDesc& r) {
  auto material = [&](const std::string& m, int line) {
    // An empty name passes: a look without a material takes the wall material in BuildRoomScene.
    if (!m.empty() && !r.materials.count(m)) throw Fail{line, "unknown material \"" + m + "\""};
  };
  material(r.floorMaterial, lineOfName(r.text, "floor"));
  material(r.ceilingMaterial, lineOfName(r.text, "ceiling"));
  material(r.wallMaterial, lineOfName(r.text, "wallMaterial"));
  for (const RoomShape& s : r.shapes) {
    if (s.shape < 0 || s.shape > 15) throw Fail{s.line, fmt::format("shape {} is not a collision shape (0-15)", s.shape)};
    // Positions must fit a signed 16-bit value, sizes an unsigned one, so a width of 40000 is
    // allowed where an x of 40000 is not.
    if (!fitsInt16(s.x) || !fitsInt16(s.z) || s.w < 0 || s.w > 65535 || s.d < 0 || s.d > 65535)
      throw Fail{s.line, "shape position or size does not fit the collision record"};
    // BuildRoomScene multiplies the level by 1800 for the ramp's height and turns the type into
    // its direction.
    if ((s.shape == 11 || s.shape == 12) && (s.slopeType < 0 || s.slopeType > 3 || s.slopeLevel < 0 || s.slopeLevel > 31))
      throw Fail{s.line, "a ramp needs a slope type 0-3 and a level 0-31"};
    material(s.look.material, s.line);
    // Keep this list in step with the branches of BuildRoomScene: a kind listed here without a
    // branch there would pass and paint nothing.
    static const std::set<std::string> kLooks = {"wall", "block", "rail", "prism", "pillar", "table", "fountain",
                                                 "crate", "ramp", "plate", "gate", "none"};
    if (!kLooks.count(s.look.kind))
      throw Fail{s.line, fmt::format("unknown look \"{}\" (the forge paints wall, block, rail, prism, pillar, table, "
                                     "fountain, crate, ramp, plate, gate or none)", s.look.kind)};
  }
  for (const SceneryPiece& p : r.scenery) material(p.material, p.line);
  if (r.cameras.empty()) throw Fail{lineOfName(r.text, "cameras"), "a room needs at least one camera"};
  for (size_t c = 0; c < r.cameras.size(); ++c) {
    const RoomCamera& cam = r.cameras[c];
    if (cam.spec.distanceToScreen < 128) throw Fail{cam.line, "distance below 128 gives a 180 degree view"};
    // Catches both mistakes at once: an ordinary camera without regions, and a cut-only one that
    // has some.
    if (cam.regions.empty() != cam.cutOnly)
      throw Fail{cam.line, cam.cutOnly ? "a cut-only camera has no floor regions" : "a camera needs at least one floor region"};
    for (const CameraRegion& reg : cam.regions) {
      // 255 is accepted beside the 32 floor numbers.
      if (reg.floor != 255 && (reg.floor < 0 || reg.floor > 31)) throw Fail{cam.line, "region floor must be 0-31 or 255"};
      for (const glm::ivec2& p : reg.quad)
        if (!fitsInt16(p.x) || !fitsInt16(p.y)) throw Fail{cam.line, "region corner does not fit a 16-bit zone record"};
    }
  }
  // The engine tests only the last of a camera's zones that lead back to camera 0, so camera 0
  // can only be reached through one quadrilateral.
  if (r.cameras.size() > 1 && r.cameras[0].regions.size() != 1)
    throw Fail{r.cameras[0].line, "camera 0 must have exactly one floor region"};
}

}  // namespace

// Sets *line on every path, so line must not be null. The text in what is taken apart by the
// library's fixed phrases; other wording would end in the more general messages at the bottom.
std::string JsonSyntaxMessage(const std::string& text, size_t byte, const std::string& what, int* line) {
  // The reader's own words ("syntax error while parsing object - unexpected '}'; expected string
  // literal") in an author's, at the line where the mistake is: a comma too many or too few is
  // on the line of the entry before it, not on the line of what the reader met next.
  std::string found, expected, lastRead;
  // From "unexpected '}'; expected string literal" found gets '}' with its quotes and expected
  // gets string literal. The second search starts at the semicolon because "unexpected " itself
  // contains "expected ".
  if (const size_t u = what.find("unexpected "); u != std::string::npos) {
    const size_t semi = what.find(';', u);
    found = what.substr(u + 11, semi == std::string::npos ? std::string::npos : semi - u - 11);
    if (semi != std::string::npos)
      if (const size_t e = what.find("expected ", semi); e != std::string::npos) expected = what.substr(e + 9);
  }
  if (const size_t l = what.find("last read: '"); l != std::string::npos) lastRead = what.substr(l + 12, what.find('\'', l + 12) - l - 12);
  // The reader stops on the last byte of the token it could not take (`byte` counts from 1):
  // back to the token's start, and from there to the end of the entry before it (`prev`).
  size_t bad = std::min(byte > 0 ? byte - 1 : 0, text.size() > 0 ? text.size() - 1 : 0);
  if (found == "string literal" && bad > 0) {
    // The reader stopped on the closing quote, so the search for the opening one starts just
    // before it.
    const size_t open = text.rfind('"', bad - 1);
    if (open != std::string::npos) bad = open;
  } else if (found == "number literal") {
    while (bad > 0 && std::string_view("0123456789.-+eE").find(text[bad - 1]) != std::string_view::npos) --bad;
  }
  // Ends one past the last character before the bad token that is not white space, so text[prev -
  // 1] is the end of the previous entry.
  size_t prev = bad;
  while (prev > 0 && std::isspace(static_cast<unsigned char>(text[prev - 1]))) --prev;
  // An invalid word: what was read of it, without the line break the reader shows.
  if (const size_t cut = lastRead.find("<U+"); cut != std::string::npos) lastRead.erase(cut);
  // Keeps the last word alone: ": tru" becomes "tru".
  if (const size_t word = lastRead.find_last_of(": \t"); word != std::string::npos) lastRead.erase(0, word + 1);
  if (found == "end of input" || what.find("unexpected end of input") != std::string::npos) {
    *line = lineAtOffset(text, prev);
    return "the file ends before every { and [ is closed";
  }
  // For "[1, 2," with the bracket on the next line, the reader stops at the bracket, but the comma
  // on the first line is what has to go. substr(1, 1) takes the bracket out of its quotes.
  if ((found == "'}'" || found == "']'") && prev > 0 && text[prev - 1] == ',') {
    *line = lineAtOffset(text, prev - 1);
    return fmt::format("a comma before the closing {}: the last entry of a list or object has none", found.substr(1, 1));
  }
  // True when the token could begin another entry; the search for "literal" also takes in true,
  // false and null.
  const bool value = found == "string literal" || found == "number literal" || found == "'{'" || found == "'['" ||
                     found.find("literal") != std::string::npos;
  // A value where the reader would have taken a closing bracket means two entries without a comma.
  // With {"a": 1 on one line and "b": 2} on the next, found is a string literal, expected is '}',
  // and the first line is reported.
  if (value && (expected.find("'}'") != std::string::npos || expected.find("']'") != std::string::npos)) {
    *line = lineAtOffset(text, prev > 0 ? prev - 1 : 0);
    return "a comma is missing after this line's entry, before the next one";
  }
  *line = lineAtOffset(text, bad);
  // No usable token was named, as with an unquoted word; what was read of it is shown instead.
  if (found == "<parse error>" || found.empty())
    return fmt::format("'{}' is not a JSON value (texts are written in double quotes)", lastRead);
  static const std::map<std::string, std::string> kWords = {
      {"string literal", "a text in quotes"}, {"number literal", "a number"}, {"':'", "a colon"}, {"','", "a comma"}};
  // Tokens without an entry in kWords are shown as the library writes them.
  const auto word = [&](const std::string& w) {
    auto it = kWords.find(w);
    return it == kWords.end() ? w : it->second;
  };
  std::string want;
  // The reader asks for a string literal in particular where an object's key belongs; elsewhere a
  // text is one of several possible values.
  if (expected.find("string literal") != std::string::npos) want = "a name in double quotes";
  else if (expected.find("'[', '{', or a literal") != std::string::npos) want = "a value";
  else if (expected == "':'") want = "a colon after the name";
  else want = expected;
  return fmt::format("JSON syntax error: {} where {} should be", word(found), want);
}

// Takes the UTF-8 length from the lead byte: 0xC3 gives 2 bytes, 0xE2 gives 3. at must be the
// start of a character, as a continuation byte comes back alone. Past the end the result is empty,
// and a character cut off by the end is returned as far as it goes.
std::string WholeCharacter(const std::string& text, size_t at) {
  if (at >= text.size()) return {};
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return text.substr(at, len);
}

std::string JsonValueMessage(const std::string& what) {
  // "[json.exception.type_error.302] type must be number, but is string" without the reader's
  // reference.
  const size_t close = what.find("] ");
  std::string m = what.compare(0, 1, "[") == 0 && close != std::string::npos ? what.substr(close + 2) : what;
  // "key 'floor' not found" becomes: the field "floor" is missing. Other messages keep the
  // library's words.
  if (m.rfind("key '", 0) == 0) {
    const size_t end = m.find('\'', 5);
    return fmt::format("the field \"{}\" is missing", m.substr(5, end - 5));
  }
  return m;
}

// The steps depend on their order: the text is stored before anything searches it, syntax is
// settled before fields are read, and checkRoom sees a fully parsed room. The first problem met is
// the one returned.
base::Result<RoomDesc> LoadRoomDesc(const std::string& path) {
  RoomDesc r;
  r.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return contentError(path, 0, "cannot open the room description");
  std::stringstream ss;
  ss << in.rdbuf();
  r.text = ss.str();
  json j;
  PositionedParser parser(j);
  if (!json::sax_parse(r.text, &parser)) {
    // Not a syntax error but a number beyond a double; the library's message is kept and the
    // stored byte gives the line.
    if (!parser.syntax) return contentError(path, lineAtOffset(r.text, parser.errorByte), parser.errorText);
    int line = 0;
    const std::string message = JsonSyntaxMessage(r.text, parser.errorByte, parser.errorText, &line);
    return contentError(path, line, message);
  }
  // Must come before parseRoom, because converting a double outside an int's range to int is
  // undefined.
  if (!parser.tooLarge.empty()) {
    return contentError(path, lineOfNumber(r.text, parser.tooLarge),
                        fmt::format("number {} is too large for a room description", parser.tooLarge));
  }
  try {
    parseRoom(r, j);
    checkRoom(r);
  } catch (const Fail& f) {
    return contentError(path, f.line, f.message);
  } catch (const json::exception& e) {
    return contentError(path, 1, JsonValueMessage(e.what()));
  }
  return r;
}

namespace {

// Numbers materials in order of first use and copies each into the scene once, so unused ones
// never get there. ids must belong to the same scene, and the room must define the name.
uint16_t materialIndex(const RoomDesc& r, const std::string& name, std::map<std::string, uint16_t>& ids, Scene& s) {
  auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  uint16_t id = static_cast<uint16_t>(s.materials.size());
  s.materials.push_back(r.materials.at(name));
  ids[name] = id;
  return id;
}

// Builds three upright sides and a cap for the triangular shapes, without an underside. top is the
// smaller number, since up is negative Y.
void addPrism(Scene& s, const RoomShape& sh, float top, float bottom, uint16_t mat, int32_t obj) {
  glm::vec2 A(sh.x, sh.z), B(sh.x, sh.z + sh.d), C(sh.x + sh.w, sh.z + sh.d), E(sh.x + sh.w, sh.z);
  std::array<glm::vec2, 3> t;
  // The same corner choice as the outline in PreviewRoomCamera; a shape other than 1 or 2 gets the
  // third triangle.
  if (sh.shape == 1) t = {B, C, E};
  else if (sh.shape == 2) t = {A, B, C};
  else t = {A, C, E};
  for (int k = 0; k < 3; ++k) {
    glm::vec2 p = t[k], q = t[(k + 1) % 3];
    AddQuad(s, {p.x, top, p.y}, {q.x, top, q.y}, {q.x, bottom, q.y}, {p.x, bottom, p.y}, mat, obj);
  }
  Vertex v[3];
  // The vector (0, -1, 0) points up.
  for (int k = 0; k < 3; ++k) v[k] = {{t[k].x, top, t[k].y}, {0, -1, 0}, t[k]};
  s.triangles.push_back({{v[0], v[1], v[2]}, mat, obj});
}

}  // namespace

// Expects a room that passed checkRoom. Object ids count from 0 in the order the parts are added,
// and those that may hide the player are also listed in occluders.
RoomScene BuildRoomScene(const RoomDesc& r) {
  RoomScene out;
  Scene& s = out.scene;
  std::map<std::string, uint16_t> ids;
  auto mat = [&](const std::string& name) { return materialIndex(r, name, ids, s); };
  s.ambient = r.ambient;
  s.lights = r.lights;
  s.fogColor = r.fogColor;
  s.fogStart = r.fogStart;
  s.fogEnd = r.fogEnd;
  int32_t nextObject = 0;
  // Call it once for parts that belong together: everything drawn with one id is masked or left
  // unmasked as a whole.
  auto object = [&](bool mask) {
    int32_t id = nextObject++;
    if (mask) out.occluders.push_back(id);
    return id;
  };

  // Unpacks x0, z0, x1, z1 as parseRoom stored them. Floor and ceiling are never occluders.
  const float x0 = r.floorRect.x, z0 = r.floorRect.y, x1 = r.floorRect.z, z1 = r.floorRect.w;
  AddQuad(s, {x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, mat(r.floorMaterial), object(false));
  AddQuad(s, {x0, r.ceilingY, z0}, {x1, r.ceilingY, z0}, {x1, r.ceilingY, z1}, {x0, r.ceilingY, z1},
          mat(r.ceilingMaterial), object(false));

  for (const RoomShape& sh : r.shapes) {
    const ShapeLook& look = sh.look;
    const std::string& m = look.material.empty() ? r.wallMaterial : look.material;
    const float base = look.base;
    // A height of 0 means up to the ceiling. With base 0 and height 900 the top is -900; with
    // height 0 and a ceiling at -3600 it is 0 - (0 + 3600) = -3600.
    const float top = base - (look.height > 0 ? look.height : base - r.ceilingY);
    const float fx0 = sh.x, fz0 = sh.z, fx1 = sh.x + sh.w, fz1 = sh.z + sh.d;
    // These two add nothing to the picture; the shape itself stays in the room description.
    if (look.kind == "none" || look.kind == "gate") continue;
    if (look.kind == "wall") {
      // Walls run from the floor to the ceiling; only their faces inside the room are seen.
      AddBox(s, {fx0, r.ceilingY, fz0}, {fx1, base, fz1}, mat(m), object(look.mask), 12);
    } else if (look.kind == "block" || look.kind == "rail") {
      // The top is kept out of the mask: someone standing on it must not be cut off at the feet.
      AddBox(s, {fx0, top, fz0}, {fx1, base, fz1}, mat(m), object(look.mask), 4 | 8);
      AddQuad(s, {fx0, top, fz0}, {fx1, top, fz0}, {fx1, top, fz1}, {fx0, top, fz1}, mat(m), object(false));
    } else if (look.kind == "prism") {
      addPrism(s, sh, top, base, mat(m), object(look.mask));
    } else if (look.kind == "pillar") {
      // One id for shaft, foot and head, so the mask takes the pillar as a whole.
      int32_t id = object(look.mask);
      // The width serves for both radii, as for shape 6 in the preview, so the shaft is round.
      float rx = sh.w / 2.0f, rz = sh.w / 2.0f;
      float cx = fx0 + rx, cz = fz0 + rz;
      float h = base - top;
      // Foot and head take 6 percent of the height each: 180 of 3000, which leaves 2640 for the
      // shaft at 80 percent of the radius.
      AddCylinder(s, cx, cz, rx * 0.8f, rz * 0.8f, top + h * 0.06f, base - h * 0.06f, mat(m), id, 24, false);
      AddBox(s, {fx0, base - h * 0.06f, fz0}, {fx1, base, fz1}, mat(m), id, 8);
      AddBox(s, {fx0, top, fz0}, {fx1, top + h * 0.06f, fz1}, mat(m), id, 4);
    } else if (look.kind == "table") {
      int32_t id = object(look.mask);
      float rx = sh.w / 2.0f, rz = sh.d / 2.0f;
      // The table top is 70 thick, the leg has 12 percent of its radius, and the foot is 60 high
      // with 40 percent.
      AddCylinder(s, fx0 + rx, fz0 + rz, rx, rz, top, top + 70, mat(m), id, 32, true);
      AddCylinder(s, fx0 + rx, fz0 + rz, rx * 0.12f, rz * 0.12f, top + 70, base, mat(m), id, 12, false);
      AddCylinder(s, fx0 + rx, fz0 + rz, rx * 0.4f, rz * 0.4f, base - 60, base, mat(m), id, 16, true);
    } else if (look.kind == "fountain") {
      int32_t id = object(look.mask);
      float rx = sh.w / 2.0f, rz = sh.d / 2.0f;
      float cx = fx0 + rx, cz = fz0 + rz;
      AddCylinder(s, cx, cz, rx, rz, top, base, mat(m), id, 40, false);
      AddCylinder(s, cx, cz, rx * 0.92f, rz * 0.92f, top + 1, base, mat(m), id, 40, false);
      // The water lies 120 below the rim with an id of its own, so it stays out of the mask. A
      // room with a fountain must define a material named "water".
      AddCylinder(s, cx, cz, rx * 0.92f, rz * 0.92f, top + 120, top + 121, mat("water"), object(false), 40, true);
      AddCylinder(s, cx, cz, rx * 0.12f, rz * 0.12f, top - 900, top + 120, mat(m), id, 12, true);
      AddCylinder(s, cx, cz, rx * 0.35f, rz * 0.35f, top - 900, top - 820, mat(m), id, 20, true);
    } else if (look.kind == "crate") {
      // The lid is left out of the mask so a player standing on the crate is never cut off.
      int32_t sides = object(look.mask);
      int32_t lid = object(false);
      AddBox(s, {fx0, top, fz0}, {fx1, base, fz1}, mat(m), sides, 4 | 8);
      AddQuad(s, {fx0, top, fz0}, {fx1, top, fz0}, {fx1, top, fz1}, {fx0, top, fz1}, mat(m), lid);
    } else if (look.kind == "ramp") {
      // Slope types 0 to 2 pass unchanged and any other value becomes 3.
      int axis = sh.slopeType == 0 ? 0 : sh.slopeType == 1 ? 1 : sh.slopeType == 2 ? 2 : 3;
      // The height comes from the slope level, not from the look: level 2 gives -3600. The look's
      // height and base play no part.
      AddRamp(s, fx0, fz0, fx1, fz1, -1800.0f * sh.slopeLevel, axis, mat(m), mat(r.wallMaterial), object(look.mask));
    } else if (look.kind == "plate") {
      // Always 30 thick, whatever height the look gives, and never an occluder, even if the look
      // asks for a mask.
      AddBox(s, {fx0, base - 30, fz0}, {fx1, base, fz1}, mat(m), object(false), 8);
    }
  }
  for (const SceneryPiece& p : r.scenery) {
    int32_t id = object(p.mask);
    if (p.kind == "box") AddBox(s, p.lo, p.hi, mat(p.material), id);
    else if (p.kind == "quad") AddQuad(s, p.points[0], p.points[1], p.points[2], p.points[3], mat(p.material), id);
    else if (p.kind == "cylinder") AddCylinder(s, p.centre.x, p.centre.y, p.radius, p.radius, p.top, p.bottom, mat(p.material), id);
  }
  return out;
}

// Pixels and masks come from the same frame, so they line up. The occluder ids mean something only
// for the scene that gave them out. A camera number out of range throws from at().
CameraPicture RenderRoomCamera(const RoomDesc& room, const RoomScene& scene, size_t camera) {
  CameraPicture pic;
  pic.frame = RenderScene(scene.scene, room.cameras.at(camera).spec);
  pic.pixels = FrameToPixels16(pic.frame);
  pic.masks = BuildCameraMasks(pic.frame, scene.occluders);
  return pic;
}

// Makes a zone from each camera to the regions of each other one, grouped by the camera it leads
// out of. Three ordinary cameras with one region each give 8 zones: 2 out of camera 0, and 3 out
// of each other camera, because the way back to camera 0 is stored twice.
std::vector<SwitchZone> BuildSwitchZones(const RoomDesc& room) {
  std::vector<SwitchZone> zones;
  for (size_t c = 0; c < room.cameras.size(); ++c) {
    // No zone leads out of a cut-only camera, and none leads in, as checkRoom allows it no
    // regions.
    if (room.cameras[c].cutOnly) continue;
    for (size_t d = 0; d < room.cameras.size(); ++d) {
      if (d == c) continue;
      for (const CameraRegion& reg : room.cameras[d].regions) {
        SwitchZone z;
        z.flag = 0;
        z.floor = reg.floor;
        z.cam0 = static_cast<int>(c);
        z.cam1 = static_cast<int>(d);
        z.quad = reg.quad;
        zones.push_back(z);
        // A single zone back to camera 0 would be ignored: the engine keeps only the last of
        // two or more such zones, so they come in pairs.
        if (d == 0) zones.push_back(z);
      }
    }
  }
  return zones;
}

}  // namespace dh::forge
