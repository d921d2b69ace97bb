#include "content/newroom.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/atomicfile.hpp"
#include "content/check.hpp"
#include "content/scripts.hpp"
#include "raster/raster.hpp"
#include "game/gamemain.hpp"
#include "world/aot.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

// The new room lies around the origin: the engine starts a room it has no start position for
// (--start-room without --at) at (0, 0, 0), which is then free floor in the middle of it.
constexpr int kHalfWidth = 4000;  // x -4000..4000
constexpr int kHalfDepth = 3000;  // z -3000..3000
// How far from its wall the door from the other room puts the player in the new room: the
// player arrives still walking the way they went through the door, away from the door back.
constexpr int kArrivalFromWall = 2400;
// The door zone in the other room, and how far into that room its arrival point lies.
constexpr int kDoorSize = 800;
constexpr int kArrivalDistance = 1600;
// Free floor kept on either side of that door, so that it stands clear of pillars and furniture.
constexpr int kDoorMargin = 400;
constexpr int kSearchStep = 100;

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

base::Status writeText(const fs::path& p, const std::string& text) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  return base::WriteFileAtomically(p, bytes);
}

std::string quoted(const std::string& s) { return nlohmann::json(s).dump(); }

// Where the door in the other room goes: a square zone against one of its walls, on free floor a
// camera shows, touching no other zone, with free floor in front of it to arrive on.
struct DoorSpot {
  int x = 0, z = 0;           // the zone's corner (kDoorSize square)
  glm::ivec2 arrival{0};      // where the player comes back into that room
  int camera = 0;             // the camera that shows the arrival point
  char wall = 'w';            // which edge of the floor it stands against: n, s, w, e
};

// The camera whose region holds `p` sees it: p (at a door's middle height) is in its picture,
// and walking the floor plan from the camera towards p, once on walkable floor, meets no
// collision shape (a pillar, a table) before p.
bool seenByItsCamera(const ContentRoom& room, glm::ivec2 p) {
  for (const RoomCamera& cam : room.desc.cameras) {
    ContentRoom one;
    one.desc.cameras = {cam};
    if (!one.Shown({p.x, 0, p.y}, 0)) continue;
    for (const float y : {-100.0f, -1300.0f}) {
      const Projected at = ProjectToScreen(cam.spec, {static_cast<float>(p.x), y, static_cast<float>(p.y)});
      if (!at.visible || at.pixel.x < 16 || at.pixel.x > kScreenWidth - 16 || at.pixel.y < 8 || at.pixel.y > kScreenHeight - 8)
        return false;
    }
    const glm::vec2 from(cam.spec.from.x, cam.spec.from.z), to(p);
    const float length = glm::length(to - from);
    bool inside = false;
    for (float t = 0; t < length - kDoorSize / 2.0f; t += kSearchStep / 2.0f) {
      const glm::vec2 q = from + (to - from) * (t / length);
      const bool free = room.Walkable({q.x, 0, q.y});
      if (free) inside = true;
      else if (inside) return false;
    }
    return true;
  }
  return false;
}

std::optional<DoorSpot> findDoorSpot(const ContentModel& content, const ContentRoom& room) {
  const glm::ivec4 f = room.desc.floorRect;
  // Points the player may be put on in this room: door arrivals from every room, and where a game
  // or --start-room starts.
  std::vector<glm::vec3> arrivals = {game::GetStartPosition({room.desc.stage, room.desc.room})};
  for (const ContentRoom& r : content.rooms)
    for (const ContentZone& z : r.zones)
      if (z.kind == 1 && z.stage == room.desc.stage && z.room == room.desc.room) arrivals.push_back(z.arrival);
  auto freeFloor = [&](glm::vec3 p) {
    if (!room.Walkable(p) || !room.Shown(p, 0)) return false;
    for (const ContentZone& z : room.zones)
      if (world::IsPointInBounds(z.bounds, p)) return false;
    return true;
  };
  std::optional<DoorSpot> best;
  // Against a wall first, then as near the middle of that wall as the room allows.
  int64_t bestScore = std::numeric_limits<int64_t>::max();
  for (int z = f.y; z + kDoorSize <= f.w; z += kSearchStep)
    for (int x = f.x; x + kDoorSize <= f.z; x += kSearchStep) {
      const int gaps[4] = {z - f.y, f.w - (z + kDoorSize), x - f.x, f.z - (x + kDoorSize)};
      const int side = static_cast<int>(std::min_element(gaps, gaps + 4) - gaps);
      const int along = side < 2 ? std::abs(2 * x + kDoorSize - f.x - f.z) : std::abs(2 * z + kDoorSize - f.y - f.w);
      const int64_t score = int64_t{gaps[side]} * 1000000 + along;
      if (score >= bestScore) continue;
      const glm::ivec2 centre(x + kDoorSize / 2, z + kDoorSize / 2);
      const glm::ivec2 inward[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
      const glm::ivec2 arrival = centre + inward[side] * kArrivalDistance;
      bool ok = true;
      // The zone and the way out of it to the arrival point.
      for (int sz = z + 50; ok && sz < z + kDoorSize; sz += kSearchStep)
        for (int sx = x + 50; ok && sx < x + kDoorSize; sx += kSearchStep) ok = freeFloor({sx, 0, sz});
      // Clear floor beside it: no pillar or table right next to the door.
      const glm::ivec2 wallward = side < 2 ? glm::ivec2(1, 0) : glm::ivec2(0, 1);
      for (int k = -kDoorSize / 2 - kDoorMargin; ok && k <= kDoorSize / 2 + kDoorMargin; k += kSearchStep)
        for (int depth = kSearchStep; ok && depth < kDoorSize; depth += kSearchStep) {
          const glm::ivec2 p = centre + wallward * k + inward[side] * (depth - kDoorSize / 2);
          ok = room.Walkable({p.x, 0, p.y});
        }
      for (int k = 0; ok && k <= kArrivalDistance; k += kSearchStep) {
        const glm::ivec2 p = centre + inward[side] * k;
        ok = room.Walkable({p.x, 0, p.y}) && room.Shown({p.x, 0, p.y}, 0);
      }
      ok = ok && freeFloor({arrival.x, 0, arrival.y});
      for (const glm::vec3& a : arrivals)
        if (a.x >= x - 100 && a.x <= x + kDoorSize + 100 && a.z >= z - 100 && a.z <= z + kDoorSize + 100) ok = false;
      if (!ok) continue;
      DoorSpot spot{x, z, arrival, 0, "nswe"[side]};
      for (size_t c = 0; c < room.desc.cameras.size(); ++c) {
        ContentRoom one;
        one.desc.cameras = {room.desc.cameras[c]};
        if (one.Shown({arrival.x, 0, arrival.y}, 0)) {
          spot.camera = static_cast<int>(c);
          break;
        }
      }
      // A camera that shows the door sees it: nothing stands between them on the floor plan.
      if (!seenByItsCamera(room, centre)) continue;
      best = spot;
      bestScore = score;
    }
  return best;
}

int nextAot(const std::string& text) {
  static const std::regex kAot(R"(\bAot=(\d+))");
  int next = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kAot); it != std::sregex_iterator(); ++it)
    next = std::max(next, std::stoi((*it)[1]) + 1);
  return next;
}

// The script with `lines` put before the last EvtEnd of its first function, which every init
// script runs to its end.
std::optional<std::string> insertIntoFirstFunction(const std::string& text, const std::string& lines) {
  std::vector<std::string> rows;
  std::stringstream ss(text);
  for (std::string row; std::getline(ss, row);) rows.push_back(row);
  auto first = [](const std::string& row) {
    std::string t = row.substr(0, row.find_first_of(";#"));
    std::stringstream ts(t);
    std::string w;
    ts >> w;
    return w;
  };
  int func = -1, lastEnd = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string w = first(rows[i]);
    if (w == "func") {
      if (func >= 0) break;
      func = static_cast<int>(i);
    } else if (func >= 0 && w == "EvtEnd") {
      lastEnd = static_cast<int>(i);
    }
  }
  if (lastEnd < 0) return std::nullopt;
  rows.insert(rows.begin() + lastEnd, lines);
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

// `item` (one JSON value, without a comma) put first into the list or object opened by `"key": `.
std::optional<std::string> insertIntoJson(const std::string& text, const std::string& key, const std::string& item) {
  const size_t at = text.find("\"" + key + "\":");
  if (at == std::string::npos) return std::nullopt;
  const size_t open = text.find_first_of("[{", at);
  if (open == std::string::npos) return std::nullopt;
  const size_t next = text.find_first_not_of(" \t\r\n", open + 1);
  const bool empty = next != std::string::npos && (text[next] == ']' || text[next] == '}');
  std::string out = text;
  out.insert(open + 1, "\n    " + item + (empty ? "\n  " : ","));
  return out;
}

// Where things go in the new room, from the wall its door back stands on: the door the player
// walked through in the other room faces the opposite way, so the player arrives walking away
// from the door back, kArrivalFromWall into the room; the camera stands on the far side, looking
// at that wall; the empty frame hangs on the north wall, or the south one when the door is there.
struct Layout {
  char doorWall = 'w';
  glm::ivec4 doorZone{0};  // x, z, width, depth
  glm::ivec2 arrival{0};
  glm::ivec3 doorLo{0}, doorHi{0};
  int frameZ = 0;      // the frame's wall
  int frameZoneZ = 0;  // its examine zone's corner
  glm::ivec3 camFrom{0}, camTo{0};
};

Layout layoutFor(char doorWall) {
  Layout l;
  l.doorWall = doorWall;
  constexpr int kDepth = 700, kWidth = 1000;
  switch (doorWall) {
    case 'w':
      l.doorZone = {-kHalfWidth, -kWidth / 2, kDepth, kWidth};
      l.arrival = {-kHalfWidth + kArrivalFromWall, 0};
      l.doorLo = {-kHalfWidth - 10, -2700, -500};
      l.doorHi = {-kHalfWidth + 60, 0, 500};
      break;
    case 'e':
      l.doorZone = {kHalfWidth - kDepth, -kWidth / 2, kDepth, kWidth};
      l.arrival = {kHalfWidth - kArrivalFromWall, 0};
      l.doorLo = {kHalfWidth - 60, -2700, -500};
      l.doorHi = {kHalfWidth + 10, 0, 500};
      break;
    case 'n':
      l.doorZone = {-kWidth / 2, -kHalfDepth, kWidth, kDepth};
      l.arrival = {0, -kHalfDepth + kArrivalFromWall};
      l.doorLo = {-500, -2700, -kHalfDepth - 10};
      l.doorHi = {500, 0, -kHalfDepth + 60};
      break;
    default:
      l.doorZone = {-kWidth / 2, kHalfDepth - kDepth, kWidth, kDepth};
      l.arrival = {0, kHalfDepth - kArrivalFromWall};
      l.doorLo = {-500, -2700, kHalfDepth - 60};
      l.doorHi = {500, 0, kHalfDepth + 10};
      break;
  }
  const bool frameNorth = doorWall != 'n';
  l.frameZ = frameNorth ? -kHalfDepth + 10 : kHalfDepth - 10;
  l.frameZoneZ = frameNorth ? -kHalfDepth : kHalfDepth - 800;
  // From a corner across the room, the door's wall in view.
  const int sx = doorWall == 'e' ? -1 : 1, sz = doorWall == 's' ? -1 : 1;
  l.camFrom = {sx * 3700, -2800, sz * 2700};
  l.camTo = {-sx * 1500, 0, -sz * 1000};
  return l;
}

// The room's description; every X and Z is moved by `c` (a room around another centre than the
// origin).
std::string roomJson(const NewRoomOptions& o, const Layout& l, bool door, glm::ivec2 c = {0, 0}, const char* doorName = "door back") {
  const std::string doorBox =
      door ? fmt::format(R"(
    {{"name": "{}", "kind": "box", "lo": [{}, {}, {}], "hi": [{}, {}, {}], "material": "door"}},)", doorName,
                         l.doorLo.x + c.x, l.doorLo.y, l.doorLo.z + c.y, l.doorHi.x + c.x, l.doorHi.y, l.doorHi.z + c.y)
           : std::string();
  return fmt::format(R"({{
  "name": {name},
  "stage": {stage},
  "room": {room},
  "floor": {{"x0": {x0}, "z0": {z0}, "x1": {x1}, "z1": {z1}, "material": "floor"}},
  "ceiling": {{"y": -3200, "material": "ceiling"}},
  "wallMaterial": "wall",
  "materials": {{
    "floor":   {{"color": [0.55, 0.50, 0.44], "color2": [0.30, 0.27, 0.24], "pattern": "tiles", "scale": 1000}},
    "ceiling": {{"color": [0.30, 0.27, 0.24], "color2": [0.20, 0.18, 0.16], "pattern": "planks", "scale": 4000}},
    "wall":    {{"color": [0.60, 0.55, 0.45], "color2": [0.45, 0.40, 0.32], "pattern": "bricks", "scale": 900}},
    "door":    {{"color": [0.28, 0.15, 0.08], "color2": [0.12, 0.06, 0.03], "pattern": "planks", "scale": 1200}},
    "frame":   {{"color": [0.70, 0.55, 0.25], "color2": [0.35, 0.25, 0.10], "pattern": "metal", "scale": 600}}
  }},
  "ambient": [0.30, 0.28, 0.25],
  "lights": [
    {{"pos": [{cx}, -2600, {cz}], "color": [1.0, 0.9, 0.7], "range": 9000}}
  ],
  "shapes": [
    {{"name": "south wall", "shape": 0, "x": {wx0}, "z": {z1}, "w": {ww}, "d": 600, "floors": [0, 1], "look": "wall"}},
    {{"name": "north wall", "shape": 0, "x": {wx0}, "z": {wz0}, "w": {ww}, "d": 600, "floors": [0, 1], "look": "wall"}},
    {{"name": "west wall", "shape": 0, "x": {wx0}, "z": {wz0}, "w": 600, "d": {wd}, "floors": [0, 1], "look": "wall"}},
    {{"name": "east wall", "shape": 0, "x": {x1}, "z": {wz0}, "w": 600, "d": {wd}, "floors": [0, 1], "look": "wall"}}
  ],
  "scenery": [{door}
    {{"name": "empty frame", "kind": "quad", "points": [[{fx0}, -2200, {framez}], [{fx1}, -2200, {framez}], [{fx1}, -1000, {framez}], [{fx0}, -1000, {framez}]], "material": "frame"}}
  ],
  "cameras": [
    {{"name": "whole room", "from": [{cfx}, {cfy}, {cfz}], "to": [{ctx}, {cty}, {ctz}], "distance": 16000,
     "regions": [{{"floor": 0, "quad": [[{x0}, {z0}], [{x1}, {z0}], [{x1}, {z1}], [{x0}, {z1}]]}}]}}
  ],
  "itemModels": ["key", "book"],
  "messages": [
    {{"name": "empty frame", "text": "An empty frame hangs on the wall. Something belongs here."}}
  ],
  "sound": {{"steps": ["stone"]}},
  "floorSounds": [
    {{"x": {x0}, "y": {z0}, "width": {w}, "depth": {d}, "sound": "stone", "height": 0}}
  ],
  "scripts": "{script}"
}}
)",
                     fmt::arg("name", quoted(o.name)), fmt::arg("stage", o.stage), fmt::arg("room", o.room),
                     fmt::arg("x0", c.x - kHalfWidth), fmt::arg("z0", c.y - kHalfDepth), fmt::arg("x1", c.x + kHalfWidth),
                     fmt::arg("z1", c.y + kHalfDepth), fmt::arg("w", 2 * kHalfWidth), fmt::arg("d", 2 * kHalfDepth),
                     fmt::arg("wx0", c.x - kHalfWidth - 600), fmt::arg("wz0", c.y - kHalfDepth - 600),
                     fmt::arg("ww", 2 * kHalfWidth + 1200), fmt::arg("wd", 2 * kHalfDepth + 1200), fmt::arg("door", doorBox),
                     fmt::arg("cx", c.x), fmt::arg("cz", c.y), fmt::arg("fx0", c.x - 800), fmt::arg("fx1", c.x + 800),
                     fmt::arg("framez", c.y + l.frameZ), fmt::arg("cfx", c.x + l.camFrom.x), fmt::arg("cfy", l.camFrom.y),
                     fmt::arg("cfz", c.y + l.camFrom.z), fmt::arg("ctx", c.x + l.camTo.x), fmt::arg("cty", l.camTo.y),
                     fmt::arg("ctz", c.y + l.camTo.z), fmt::arg("script", RoomScriptFileName(o.stage, o.room)));
}

std::string roomScript(const NewRoomOptions& o, const Layout& l, const std::string& doorBack, glm::ivec2 c = {0, 0}) {
  return fmt::format(R"(# {name}.

init {{
{door}  # Something to look at (Enter): the empty frame on the wall.
  examine frame {{ area: {fx}, {fz}, 2000, 800; shows: empty_frame }}
  # Item models keep their place from room to room until a room places them again: both slots
  # wait behind the camera until this room has items of its own.
  place key at 6300, -4000, 4550
  place book at 6300, -4000, 4550
}}

function main {{               # runs while the player is in the room: nothing yet
  wait 1
}}
)",
                     fmt::arg("name", o.name), fmt::arg("door", doorBack), fmt::arg("fx", c.x - 1000), fmt::arg("fz", c.y + l.frameZoneZ));
}

// A name for the door to `room` that `text` does not use yet.
std::string doorName(const std::string& roomName, const std::string& text) {
  std::string base = "to_";
  for (char c : roomName) {
    if (std::isalnum(static_cast<unsigned char>(c))) base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (base.back() != '_') base += '_';
  }
  while (base.back() == '_') base.pop_back();
  if (base == "to") base = "to_room";
  std::string name = base;
  for (int k = 2; text.find(" " + name + " ") != std::string::npos; ++k) name = fmt::format("{}_{}", base, k);
  return name;
}

// The script language file with `lines` put at the end of its init block.
std::optional<std::string> insertIntoInitBlock(const std::string& text, const std::string& lines) {
  // The top-level "init {" and the brace that closes it; comments, quotes and assembly aside.
  int depth = 0;
  bool inInit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '"') {
      i = text.find('"', i + 1);
      if (i == std::string::npos) break;
      continue;
    }
    if (depth == 0 && text.compare(i, 4, "init") == 0 && (i == 0 || text[i - 1] == '\n')) {
      const size_t brace = text.find_first_not_of(" \t", i + 4);
      if (brace != std::string::npos && text[brace] == '{') {
        inInit = true;
        depth = 1;
        i = brace;
        continue;
      }
    }
    if (c == '{') ++depth;
    if (c == '}' && depth > 0 && --depth == 0 && inInit) {
      // Before the line that holds the closing brace.
      const size_t lineStart = text.rfind('\n', i);
      const size_t at = lineStart == std::string::npos ? 0 : lineStart + 1;
      std::string out = text;
      out.insert(at, lines);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string RoomDescFileName(int stage, int room) { return fmt::format("room{}{:02x}0.json", stage, room); }

std::string RoomScriptFileName(int stage, int room) { return fmt::format("room{}{:02x}0.dhs", stage, room); }

base::Result<NewRoomReport> CreateRoom(const NewRoomOptions& o) {
  const fs::path content(o.contentDir);
  if (o.stage < 1 || o.stage > 9 || o.room < 0 || o.room > 255)
    return base::Error(fmt::format("new-room: stage must be 1-9 and room 0-255, not {}:{}", o.stage, o.room));
  if (o.name.empty()) return base::Error("new-room: --name NAME is required");
  const std::string descRel = "rooms/" + RoomDescFileName(o.stage, o.room);
  const std::string scriptRel = "scripts/" + RoomScriptFileName(o.stage, o.room);
  for (const std::string& rel : {descRel, scriptRel})
    if (fs::exists(content / rel)) return base::Error(fmt::format("new-room: {} is already there", (content / rel).string()));

  const ContentModel model = LoadContent(o.contentDir);
  if (model.Find(o.stage, o.room))
    return base::Error(fmt::format("new-room: room {}:{} is already described by {}", o.stage, o.room,
                                   model.Find(o.stage, o.room)->file));
  std::vector<std::string> written;
  std::string doorBack, placed;
  Layout layout = layoutFor('w');
  if (o.doorFrom) {
    const auto [fs_, fr] = *o.doorFrom;
    const ContentRoom* from = model.Find(fs_, fr);
    if (!from) return base::Error(fmt::format("new-room: --door-from {}:{}: no such room in {}", fs_, fr, (content / "rooms").string()));
    if (!from->scriptsOk) return base::Error(fmt::format("new-room: the scripts of {} do not compile; run check", from->file));
    const std::optional<DoorSpot> spot = findDoorSpot(model, *from);
    if (!spot) return base::Error(fmt::format("new-room: {} has no free place against a wall for a door", from->file));
    // The player walks towards spot->wall into the door, and arrives in the new room still
    // walking that way: the door back is behind them, on the opposite wall.
    const char opposite = spot->wall == 'n' ? 's' : spot->wall == 's' ? 'n' : spot->wall == 'w' ? 'e' : 'w';
    layout = layoutFor(opposite);

    // The door in the other room, in its init script.
    const fs::path fromInit = content / "scripts" / from->desc.initScript;
    const std::string initText = readText(fromInit);
    std::optional<std::string> newInit;
    if (IsLanguageScript(from->desc.initScript)) {
      const std::string door = fmt::format(
          "  # The door to {}.\n  door {} {{ area: {}, {}, {}, {}; to: {}:{}; arrive: {}, 0, {} }}\n", o.name,
          doorName(o.name, initText), spot->x, spot->z, kDoorSize, kDoorSize, o.stage, o.room, layout.arrival.x, layout.arrival.y);
      newInit = insertIntoInitBlock(initText, door);
      if (!newInit) return base::Error(fmt::format("new-room: {} has no init block", fromInit.string()));
    } else {
      const fs::path fromMain = content / "scripts" / from->desc.mainScript;
      const int aot = std::max(nextAot(initText), nextAot(readText(fromMain)));
      const std::string doorLine = fmt::format(
          "  ; The door to {}.\n  DoorAotSet Aot={} Id=1 X={} Z={} Width={} Depth={} NextX={} NextY=0 NextZ={} Stage={} Room={} Camera=0",
          o.name, aot, spot->x, spot->z, kDoorSize, kDoorSize, layout.arrival.x, layout.arrival.y, o.stage - 1, o.room);
      newInit = insertIntoFirstFunction(initText, doorLine);
      if (!newInit) return base::Error(fmt::format("new-room: {} has no EvtEnd in its first function", fromInit.string()));
    }

    // The door painted on that room's wall, so the author sees where it is.
    const glm::ivec4 f = from->desc.floorRect;
    const int x0 = spot->x, z0 = spot->z, x1 = spot->x + kDoorSize, z1 = spot->z + kDoorSize;
    glm::ivec3 lo, hi;
    switch (spot->wall) {
      case 'n': lo = {x0, -2700, f.y - 10}; hi = {x1, 0, f.y + 60}; break;
      case 's': lo = {x0, -2700, f.w - 60}; hi = {x1, 0, f.w + 10}; break;
      case 'w': lo = {f.x - 10, -2700, z0}; hi = {f.x + 60, 0, z1}; break;
      default: lo = {f.z - 60, -2700, z0}; hi = {f.z + 10, 0, z1}; break;
    }
    std::string descText = readText(from->desc.path);
    const std::string material = "door to " + o.name;
    std::optional<std::string> withMaterial = insertIntoJson(
        descText, "materials",
        fmt::format(R"({}: {{"color": [0.28, 0.15, 0.08], "color2": [0.12, 0.06, 0.03], "pattern": "planks", "scale": 1200}})",
                    quoted(material)));
    std::optional<std::string> withDoor;
    if (withMaterial) {
      const std::string box = fmt::format(R"({{"name": {}, "kind": "box", "lo": [{}, {}, {}], "hi": [{}, {}, {}], "material": {}}})",
                                           quoted(material), lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, quoted(material));
      withDoor = insertIntoJson(*withMaterial, "scenery", box);
      // A room without scenery gets the list just before its cameras.
      if (!withDoor) {
        const size_t at = withMaterial->find("\"cameras\":");
        if (at != std::string::npos) withDoor = withMaterial->substr(0, at) + "\"scenery\": [\n    " + box + "\n  ],\n  " + withMaterial->substr(at);
      }
    }
    if (!withDoor) return base::Error(fmt::format("new-room: {} has no \"materials\" or \"cameras\" to add the door to", from->file));

    const glm::ivec4 z = layout.doorZone;
    doorBack = fmt::format("  # The door back to {}.\n  door {} {{ area: {}, {}, {}, {}; to: {}:{}; camera: {}; arrive: {}, 0, {} }}\n",
                           from->desc.name, doorName(from->desc.name, ""), z.x, z.y, z.z, z.w, fs_, fr, spot->camera,
                           spot->arrival.x, spot->arrival.y);
    const char* wallName = spot->wall == 'n' ? "north" : spot->wall == 's' ? "south" : spot->wall == 'w' ? "west" : "east";
    placed = fmt::format("the door to {} is on the {} wall of {}, at x {} to {}, z {} to {}; coming back, the player "
                         "arrives at ({}, {}) in camera {} (\"{}\")",
                         o.name, wallName, from->desc.name, spot->x, spot->x + kDoorSize, spot->z, spot->z + kDoorSize,
                         spot->arrival.x, spot->arrival.y, spot->camera, from->desc.cameras[static_cast<size_t>(spot->camera)].name);
    DH_TRY(writeText(fromInit, *newInit));
    written.push_back("scripts/" + from->desc.initScript);
    DH_TRY(writeText(from->desc.path, *withDoor));
    written.push_back(fs::relative(from->desc.path, content).string());
  }
  DH_TRY(writeText(content / descRel, roomJson(o, layout, o.doorFrom.has_value())));
  DH_TRY(writeText(content / scriptRel, roomScript(o, layout, doorBack)));
  written.insert(written.end(), {descRel, scriptRel});
  return NewRoomReport{written, placed};
}

base::Result<std::vector<std::string>> CreateStartingGame(const std::string& dir) {
  const fs::path content(dir);
  if (fs::exists(content) && !fs::is_empty(content))
    return base::Error(fmt::format("init: {} is there and not empty: a new game goes into a new folder", dir));
  // The first room lies around the place a new game starts the player, who faces west: the door
  // on the west wall is straight ahead, and leads back into the room at its east side until the
  // author gives it a room of its own.
  const glm::vec3 start = game::GetStartPosition({1, 0});
  const glm::ivec2 c(static_cast<int>(start.x), static_cast<int>(start.z));
  NewRoomOptions o;
  o.contentDir = dir;
  o.stage = 1;
  o.room = 0;
  o.name = "First room";
  const Layout l = layoutFor('w');
  const glm::ivec4 z = l.doorZone;
  const std::string door = fmt::format(
      "  # The door on the west wall: for now it leads back into this room, at its east side.\n"
      "  door west_door {{ area: {}, {}, {}, {}; to: 1:0; arrive: {}, 0, {} }}\n",
      c.x + z.x, c.y + z.y, z.z, z.w, c.x + kHalfWidth - 1600, c.y);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"rooms/" + RoomDescFileName(1, 0), roomJson(o, l, true, c, "west door")},
      {"scripts/" + RoomScriptFileName(1, 0), roomScript(o, l, door, c)},
      {kGameNamesFile,
       "# The flags and variables every room's script shares (docs/authoring.md, Part 3):\n"
       "#   flag NAME = ARRAY:BIT    var NAME = NUMBER\n"
       "# Bit array 8 holds the items taken, one bit per item zone of the game.\n"},
      {"items.json", R"({
  "comment": "The item table: a name and a one-sentence description per item type. Types 1, 2 and 47 are what a new game starts with.",
  "items": [
    {"type": 1, "name": "knife", "description": "A short kitchen knife, dull but sturdy."},
    {"type": 2, "name": "cartridges", "description": "A box of cartridges. You have no gun."},
    {"type": 4, "name": "brass key", "description": "Heavy and old. Its bow is shaped like a gate."},
    {"type": 47, "name": "lantern", "description": "An oil lantern, its flame small but steady."}
  ]
}
)"},
  };
  std::vector<std::string> written;
  for (const auto& [rel, text] : files) {
    fs::create_directories((content / rel).parent_path());
    DH_TRY(writeText(content / rel, text));
    written.push_back(rel);
  }
  return written;
}

int InitCommand(const std::string& dir) {
  auto written = CreateStartingGame(dir);
  if (!written) {
    std::fprintf(stderr, "duskhaven-forge: %s\n", written.error().message.c_str());
    return 1;
  }
  for (const std::string& rel : *written) std::printf("wrote %s\n", (fs::path(dir) / rel).string().c_str());
  std::printf("next: duskhaven-forge build %s %s-out, then duskhaven --data %s-out\n", dir.c_str(), dir.c_str(), dir.c_str());
  return 0;
}

int NewRoomCommand(const NewRoomOptions& options) {
  auto report = CreateRoom(options);
  if (!report) {
    std::fprintf(stderr, "duskhaven-forge: %s\n", report.error().message.c_str());
    return 1;
  }
  for (const std::string& rel : report->files) std::printf("wrote %s\n", (fs::path(options.contentDir) / rel).string().c_str());
  if (!report->door.empty()) std::printf("%s\n", report->door.c_str());
  return 0;
}

}  // namespace dh::forge
