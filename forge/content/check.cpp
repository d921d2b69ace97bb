/*
 * Loads a content folder, checks it and returns the parsed rooms together with the findings, each
 * an error or a warning worded with its file and line. Every description is read first, then each
 * room's scripts are assembled and walked instruction by instruction, which collects the zones
 * they set. The later passes compare rooms with one another through those zones: where doors
 * arrive, which floor the cameras cover and which rooms a door leads to. A failure becomes a
 * finding and the run goes on, so one call reports mistakes from many files. The command prints
 * the findings and turns them into an exit status.
 */
#include "content/check.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>

#include <fmt/format.h>

#include "content/demo.hpp"
#include "content/gltf.hpp"
#include "content/items.hpp"
#include "content/room.hpp"
#include "content/roomfile.hpp"
#include "content/scripts.hpp"
#include "fileio/rdt_sca.hpp"
#include "fileio/record.hpp"
#include "fileio/scd_instructions.hpp"
#include "fileio/scd_zones.hpp"
#include "fileio/source.hpp"
#include "raster/raster.hpp"
#include "formats/png_io.hpp"
#include "formats/rdt_writer.hpp"
#include "formats/scd_asm.hpp"
#include "geometry/quad.hpp"
#include "world/aot.hpp"
#include "world/collision.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

// Where the new game starts: the one room that needs no door leading in.
constexpr int kStartStage = 1;
constexpr int kStartRoom = 0;
// Floor is sampled on this grid when looking for places no camera shows.
constexpr int kFloorStep = 100;
// Height given to points on floor level 1; level 0 is at y 0, so up is negative y.
constexpr float kUpperFloorY = -1800.0f;

using Door = ContentZone;
using Room = ContentRoom;

// The form in which rooms are looked up and named in findings, with the room in decimal: stage 1,
// room 10 is "1:10", although its file name writes the room in hex.
std::string key(int stage, int room) { return fmt::format("{}:{}", stage, room); }

int lineOfKey(const RoomDesc& r, const std::string& name) {
  const size_t at = r.text.find("\"" + name + "\"");
  if (at == std::string::npos) return 1;
  return 1 + static_cast<int>(std::count(r.text.begin(), r.text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Holds the state of one run. Run moves the rooms and findings out at its end, so a Checker serves
// a single run; LoadContent makes a new one for each call.
class Checker {
 public:
  explicit Checker(std::string contentDir) : content_(std::move(contentDir)) {}

  // The order matters. Item types must be known before scripts name them, and all rooms must be
  // loaded and their scripts read before checkDoors, which looks up the target room's shapes and
  // zones. checkReached comes last because it needs each room's doors and its scriptsOk.
  ContentModel Run() {
    loadItems();
    const std::vector<std::string> names = ListRoomFiles(content_);
    if (names.empty()) error(path("rooms"), 0, "no room description (rooms/*.json)");
    for (const std::string& name : names) loadRoom(name);
    for (Room& r : rooms_) readScripts(r);
    for (const Room& r : rooms_) checkBackgrounds(r);
    for (const Room& r : rooms_) checkCameras(r);
    for (const Room& r : rooms_) checkDoors(r);
    for (const Room& r : rooms_) checkFloorCovered(r);
    checkReached();
    return {std::move(rooms_), std::move(findings_)};
  }

 private:
  std::string path(const std::string& rel) const { return (fs::path(content_) / rel).string(); }

  void error(const std::string& file, int line, const std::string& msg) {
    findings_.push_back({true, fmt::format("{}:{}: {}", file, line, msg)});
  }
  void warning(const std::string& file, int line, const std::string& msg) {
    findings_.push_back({false, fmt::format("{}:{}: warning: {}", file, line, msg)});
  }
  // Takes the text as it is, for failures of the loaders and builders, whose message is passed on
  // without a file and line put before it here.
  void contentError(const std::string& line) { findings_.push_back({true, line}); }

  // When the table can't be read, the icons and models are not looked at either, and itemTypes_
  // stays empty, which makes item() accept every type.
  void loadItems() {
    std::vector<ItemEntry> items;
    std::string err;
    if (!LoadItemTable(path("items.json"), &items, &err)) {
      contentError(err);
      return;
    }
    for (const ItemEntry& i : items) itemTypes_.insert(i.type);
    if (auto icons = LoadItemIcons(content_, items); !icons) contentError(icons.error().message);
    // The player model the content names, imported as the forge will.
    auto models = LoadContentModels(content_);
    // Content that names no player model passes; the import is tried only when one is named, and
    // its result is dropped once it is known to succeed.
    if (!models) {
      contentError(models.error().message);
    } else if (models->player) {
      if (auto player = ImportJointedModel(models->playerModel); !player)
        error(path("models.json"), 1, "the player: " + player.error().message);
    }
  }

  // The room a description's file name says it is (roomSRR0.json), if it says one.
  static std::optional<std::string> keyOfFileName(const std::string& name) {
    unsigned stage = 0, room = 0;
    char rest[8] = {};
    // One digit of stage, up to two hex digits of room, then a literal 0: "room10a0.json" gives
    // stage 1 and room 10, key "1:10". "room100.json" gives nothing, because the two hex digits
    // use up both zeros and the literal finds the dot. The width 7 leaves room in rest for the
    // terminator.
    if (std::sscanf(name.c_str(), "room%1u%2x0.%7s", &stage, &room, rest) != 3 || std::string(rest) != "json") return std::nullopt;
    return key(static_cast<int>(stage), static_cast<int>(room));
  }

  // Adds the room to rooms_ and byKey_, or reports why not. A room refused here gets none of the
  // later checks, since those walk rooms_.
  void loadRoom(const std::string& name) {
    const std::string file = path("rooms/" + name);
    const std::optional<std::string> named = keyOfFileName(name);
    auto desc = LoadRoomDesc(file);
    if (!desc) {
      contentError(desc.error().message);
      // Its mistake is reported; doors to the room it was to be are not reported again.
      if (named) unreadable_.insert(*named);
      return;
    }
    const std::string k = key(desc->stage, desc->room);
    // The room is still loaded, under the numbers its text gives. Both keys are noted: a door to
    // the room of the file name is not reported as leading nowhere, and the room of the text is
    // not reported as unreached, since both would follow from this one mistake.
    if (named && *named != k) {
      error(file, lineOfKey(*desc, "room"),
            fmt::format("the file's name is that of room {}, but its \"stage\" and \"room\" say {}: name it {} or change "
                        "them", *named, k, fmt::format("room{}{:02x}0.json", desc->stage, desc->room)));
      unreadable_.insert(*named);
      misnamed_.insert(k);
    }
    // The first description in the order of ListRoomFiles keeps the key; a later one for the same
    // room is reported and dropped.
    if (auto it = byKey_.find(k); it != byKey_.end()) {
      error(file, lineOfKey(*desc, "room"),
            fmt::format("room {} is already described by {}", k, rooms_[it->second].file));
      return;
    }
    Room r;
    r.file = file;
    // Collision entities are numbered by their position in the description, so checkDoors can take
    // a hit's ScaIndex back to the shape and its name. Skipping or reordering shapes here would
    // break that.
    for (size_t i = 0; i < desc->shapes.size(); ++i) {
      const RoomShape& s = desc->shapes[i];
      r.shapes.push_back(fileio::NewCollisionEntity(
          static_cast<int>(i), MakeSCAElement(static_cast<int16_t>(s.x), static_cast<int16_t>(s.z), static_cast<uint16_t>(s.w),
                                              static_cast<uint16_t>(s.d), s.shape, s.slopeType, s.slopeLevel, s.floors)));
    }
    r.desc = std::move(*desc);
    // The size before the push is the index the room is about to get. An index stays right when
    // rooms_ grows and moves its elements, where a pointer would not.
    byKey_[k] = rooms_.size();
    rooms_.push_back(std::move(r));
  }

  // Fills r.zones and sets scriptsOk. A missing script is reported against the room description
  // that names it, and stops the reading of both scripts.
  void readScripts(Room& r) {
    for (const std::string* name : {&r.desc.initScript, &r.desc.mainScript}) {
      if (!fs::exists(path("scripts/" + *name))) {
        error(r.file, lineOfKey(r.desc, "scripts"), fmt::format("script \"{}\" is not in {}", *name, path("scripts")));
        r.scriptsOk = false;
        return;
      }
    }
    auto scripts = CompileRoomScripts(r.desc, content_);
    if (!scripts) {
      contentError(scripts.error().message);
      r.scriptsOk = false;
      return;
    }
    // The listing ties each assembled instruction to its source line and its offset in the chunk,
    // so findings point into the script's source and not at bytes.
    for (const bool init : {true, false}) {
      const SCDListing& listing = init ? scripts->init : scripts->main;
      const std::string& file = init ? scripts->initFile : scripts->mainFile;
      for (const SCDSourceLine& l : listing.Lines) instruction(r, file, l.Line, listing.Chunk, l.Offset);
    }
    r.scriptsOk = true;
    // What only putting the room file together finds: message texts, models, sounds, effects.
    auto built = BuildRoomFile(r.desc, content_, {});
    // The built file is thrown away; only the failure is of interest. It is tried only after the
    // scripts compiled, so a script mistake is not reported a second time from here.
    if (!built) contentError(built.error().message);
  }

  void checkBackgrounds(const Room& r) {
    for (const RoomCamera& cam : r.desc.cameras) {
      // A camera without a picture is skipped whole, its depth picture included.
      if (cam.picture.empty()) continue;
      auto picture = LoadPNG(path(cam.picture));
      auto depth = LoadPNG16(path(cam.depthPicture));
      if (!picture) error(r.file, cam.line, picture.error().message);
      if (!depth) error(r.file, cam.line, depth.error().message);
      // Picture and depth are tested apart, so one camera can give a finding for each. A file that
      // failed to load has no size to compare.
      if (picture && (picture->Width != kScreenWidth || picture->Height != kScreenHeight))
        error(r.file, cam.line, fmt::format("{} is {} x {}, a background is {} x {}", path(cam.picture), picture->Width,
                                            picture->Height, kScreenWidth, kScreenHeight));
      if (depth && (depth->Width != kScreenWidth || depth->Height != kScreenHeight))
        error(r.file, cam.line, fmt::format("{} is {} x {}, a background is {} x {}", path(cam.depthPicture), depth->Width,
                                            depth->Height, kScreenWidth, kScreenHeight));
    }
  }

  // A camera must stand inside the room and see the floor it is the camera of: one standing
  // outside shows the player through a wall, one that sees none of its regions shows the room
  // without the player in it.
  void checkCameras(const Room& r) {
    // The rectangle is packed as x = lowest X, y = lowest Z, z = highest X, w = highest Z, so f.y
    // and f.w are compared with Z coordinates. A camera right on the edge counts as inside.
    const glm::ivec4 f = r.desc.floorRect;
    for (const RoomCamera& cam : r.desc.cameras) {
      const glm::vec3 from = cam.spec.from;
      if (from.x < f.x || from.x > f.z || from.z < f.y || from.z > f.w)
        warning(r.file, cam.line, fmt::format("camera \"{}\" stands at ({}, {}), outside the room's floor ({} to {}, {} to {}): "
                                              "what it shows is seen through a wall",
                                              cam.name, from.x, from.z, f.x, f.z, f.y, f.w));
      if (cam.regions.empty()) continue;
      bool seen = false;
      for (const CameraRegion& reg : cam.regions) {
        // Only regions of floor 1 are projected at the upper height; other values, 255 among them,
        // are sampled at y 0.
        const float y = reg.floor == 1 ? kUpperFloorY : 0.0f;
        glm::ivec2 lo = reg.quad[0], hi = reg.quad[0];
        for (const glm::ivec2& c : reg.quad) {
          lo = glm::min(lo, c);
          hi = glm::max(hi, c);
        }
        // Corners are flattened to y 0, and so is the point tested against them: the quad test is
        // made in plan, and the real height is used only for the projection.
        const auto c = [&](int k) { return glm::vec3(reg.quad[k].x, 0.0f, reg.quad[k].y); };
        // Keeps the grid to about 40 samples along the longer side, but no finer than kFloorStep.
        // A side of 2000 would give 50 and is raised to 100; a side of 12000 gives 300. Sampling
        // starts half a step in, and both loops end at the first floor point found inside the
        // picture.
        const int step = std::max(kFloorStep, std::max(hi.x - lo.x, hi.y - lo.y) / 40);
        for (int z = lo.y + step / 2; !seen && z < hi.y; z += step)
          for (int x = lo.x + step / 2; !seen && x < hi.x; x += step) {
            if (!world::isPointInRectangle({static_cast<float>(x), 0.0f, static_cast<float>(z)}, c(0), c(1), c(2), c(3))) continue;
            const Projected p = ProjectToScreen(cam.spec, {static_cast<float>(x), y, static_cast<float>(z)});
            seen = p.visible && p.pixel.x >= 0 && p.pixel.x < kScreenWidth && p.pixel.y >= 0 && p.pixel.y < kScreenHeight;
          }
      }
      if (!seen)
        error(r.file, cam.line, fmt::format("camera \"{}\" sees none of the floor its regions give it: the player walking "
                                            "there is never in the picture", cam.name));
    }
  }

  // Indexes start at 0: with 3 messages, 2 is the last good one and 3 is reported. The parameter
  // what names the instruction or zone in the finding.
  void message(const Room& r, const std::string& file, int line, int index, const char* what) {
    if (index >= static_cast<int>(r.desc.messages.size())) {
      error(file, line, fmt::format("{} shows message {}, but {} has {} message{}", what, index, r.file,
                                    r.desc.messages.size(), r.desc.messages.size() == 1 ? "" : "s"));
    }
  }

  // A program of the room's sound bank: its steps, then its ambience, then its effects.
  void soundProgram(const Room& r, const std::string& file, int line, int program, const char* what) {
    // Ambience takes one program when the room has it and none otherwise. Four step sounds,
    // ambience and three effects make 8 programs, numbered 0 to 7. This sum must follow the makeup
    // of the bank, or good numbers get reported.
    const size_t count = r.desc.stepSounds.size() + (r.desc.ambience.empty() ? 0 : 1) + r.desc.soundEffects.size();
    if (static_cast<size_t>(program) >= count)
      error(file, line, fmt::format("{} names sound program {}, but the sound bank of {} has {} program{}", what, program, r.file,
                                    count, count == 1 ? "" : "s"));
  }

  // With no types known the check is skipped; otherwise an unreadable item table, already
  // reported, would bring a further error for every item used.
  void item(const std::string& file, int line, int type) {
    if (!itemTypes_.empty() && !itemTypes_.count(type))
      error(file, line, fmt::format("item type {} is not in {}", type, path("items.json")));
  }

  void itemZone(const Room& r, const std::string& file, int line, int type, int model) {
    item(file, line, type);
    if (model >= static_cast<int>(r.desc.itemModels.size()))
      error(file, line, fmt::format("item zone shows model {}, but {} has {} item model{}", model, r.file,
                                    r.desc.itemModels.size(), r.desc.itemModels.size() == 1 ? "" : "s"));
  }

  // Records the zone in r.zones for the passes across rooms and checks at once what the room's own
  // description can answer. The third field is the kind: 1 for a door, 2 for an item, the zone's
  // own Id for a trigger.
  void zone(Room& r, const std::string& file, int line, const fileio::Zone& z) {
    const geometry::Quad bounds = world::ZoneBounds(z);
    switch (z.Kind) {
      case fileio::ZoneKind::Door:
        // The door record counts stages from 0 and the descriptions from 1, hence the + 1: a
        // stored 0 leads to stage 1. Without it the key would not match byKey_. The room number is
        // taken unchanged.
        r.zones.push_back(
            {file, line, 1, bounds, {z.Door.NextX, z.Door.NextY, z.Door.NextZ}, z.Door.Stage + 1, z.Door.Room});
        break;
      case fileio::ZoneKind::Trigger:
        r.zones.push_back({file, line, z.Id, bounds});
        if (z.Id == 4) message(r, file, line, z.Data[0], "examine zone");
        break;
      case fileio::ZoneKind::Item: {
        r.zones.push_back({file, line, 2, bounds});
        itemZone(r, file, line, z.Item.ItemId, z.Item.Md1ModelId);
        // One bit of array 8 per item zone of the game: a bit two rooms share makes taking one
        // item take the other.
        const ContentZone here{file, line, 2, bounds, {}, r.desc.stage, r.desc.room};
        // emplace keeps the first zone seen with this flag, so later ones are compared with it.
        // Zones of one room may share a flag without a finding; only a second room is an error.
        auto [it, fresh] = picked_.emplace(z.Item.ItemPickedIndex, here);
        if (!fresh && (it->second.stage != r.desc.stage || it->second.room != r.desc.room))
          error(file, line, fmt::format("item zone's picked flag 8:{} is also that of the item zone at {}:{}: taking one item "
                                        "would take both", z.Item.ItemPickedIndex, it->second.file, it->second.line));
        break;
      }
    }
  }

  // Zone-setting instructions are recognised first and handled by zone(); the rest are told apart
  // by their opcode byte, and p[1] is the byte after it. Opcodes not listed here pass without a
  // check.
  void instruction(Room& r, const std::string& file, int line, const std::vector<uint8_t>& chunk, int offset) {
    const std::span<const uint8_t> bytes = std::span<const uint8_t>(chunk).subspan(static_cast<size_t>(offset));
    if (const std::optional<fileio::Zone> z = fileio::DecodeZone(bytes)) {
      zone(r, file, line, *z);
      return;
    }
    const uint8_t* p = bytes.data();
    switch (p[0]) {
      case fileio::OP_MESSAGE_ON:
        message(r, file, line, p[1], "MessageOn");
        break;
      case fileio::OP_AOT_RESET: {
        fileio::ScriptInstrAotReset a;
        fileio::DecodeRecord(p, a);
        // A reset can also make a zone an examine zone, so its message index gets the same test as
        // in zone().
        if (a.Id == 4) message(r, file, line, a.Data[0], "examine zone");
        break;
      }
      case fileio::OP_SCE_ITEM_LOST:
        item(file, line, p[1]);
        break;
      case fileio::OP_SE_ON:
        soundProgram(r, file, line, p[1], "play (SeOn)");
        break;
      case fileio::OP_SCE_BGM_CONTROL:
        soundProgram(r, file, line, p[1], "ambience (SceBgmControl)");
        break;
      case fileio::OP_SCA_ID_SET: {
        const auto a = fileio::DecodeScriptInstruction<fileio::ScriptInstrScaIdSet>(bytes);
        // Only flag 0, the removal, is checked against the number of shapes.
        if (a.Flag == 0 && a.Id >= r.desc.shapes.size())
          error(file, line, fmt::format("remove shape (ScaIdSet) removes shape {}, but {} has {} shape{}", a.Id, r.file,
                                        r.desc.shapes.size(), r.desc.shapes.size() == 1 ? "" : "s"));
        break;
      }
      case fileio::OP_CUT_CHG:
        if (p[1] >= r.desc.cameras.size())
          error(file, line, fmt::format("cut to (CutChg) camera {}, but {} has {} camera{}", p[1], r.file, r.desc.cameras.size(),
                                        r.desc.cameras.size() == 1 ? "" : "s"));
        break;
      case fileio::OP_OBJ_MODEL_SET: {
        fileio::ScriptInstrObjModelSet o;
        fileio::DecodeRecord(p, o);
        // 255 places nothing; any other index past the room's models stops the game.
        if (o.ObjectIndex != 255 && o.ObjectIndex >= r.desc.itemModels.size())
          error(file, line, fmt::format("ObjModelSet places item model {}, but {} has {} item model{}", o.ObjectIndex,
                                        r.file, r.desc.itemModels.size(), r.desc.itemModels.size() == 1 ? "" : "s"));
        break;
      }
      default:
        break;
    }
  }

  // Tests run from the coarsest to the finest and stop at a door's first finding: does the room
  // exist, is the arrival clear of shapes, on the floor, and out of that room's door zones.
  void checkDoors(const Room& from) {
    for (const Door& d : from.zones) {
      if (d.kind != 1) continue;
      const auto it = byKey_.find(key(d.stage, d.room));
      if (it == byKey_.end() && unreadable_.count(key(d.stage, d.room))) continue;
      if (it == byKey_.end()) {
        error(d.file, d.line, fmt::format("door to room {}, which no file in {} describes", key(d.stage, d.room), path("rooms")));
        continue;
      }
      const Room& to = rooms_[it->second];
      const glm::vec3 p = d.arrival;
      const glm::ivec4 f = to.desc.floorRect;
      const std::string where = fmt::format("door to room {} arrives at ({}, {}, {})", key(d.stage, d.room), p.x, p.y, p.z);
      // A hit on a ramp or climb box is no error, since the player can stand there; the door then
      // goes on to the floor and door zone tests.
      if (auto hit = world::CheckCollision(to.shapes, p); hit && !world::CheckRamp(*hit) && !world::CheckClimbBox(*hit)) {
        const RoomShape& s = to.desc.shapes[static_cast<size_t>(hit->ScaIndex)];
        error(d.file, d.line, fmt::format("{}, inside shape \"{}\" of {}", where, s.name, to.file));
        continue;
      }
      // Here the edge itself counts as outside: on a floor from 0 to 6000, arriving at x 0 is
      // reported and x 1 is not.
      if (p.x <= f.x || p.x >= f.z || p.z <= f.y || p.z >= f.w) {
        error(d.file, d.line, fmt::format("{}, outside the floor of {}", where, to.file));
        continue;
      }
      // Arriving in a door zone would put the player in a doorway at once. A target room whose
      // scripts did not compile has no zones, so nothing is found for it.
      for (const Door& back : to.zones) {
        if (back.kind == 1 && world::IsPointInBounds(back.bounds, p)) {
          error(d.file, d.line, fmt::format("{}, inside the door zone at {}:{}", where, back.file, back.line));
          break;
        }
      }
    }
  }

  // Floor where the player can stand but that no camera region shows: stepping there leaves the
  // view on whatever camera was last switched to.
  void checkFloorCovered(const Room& r) {
    struct Level {
      int floor;
      float y;
    };
    auto shown = [&](glm::vec3 p, int floor) { return r.Shown(p, floor); };
    auto walkable = [&](glm::vec3 p) { return r.Walkable(p); };
    // Gives one warning per level, with the first spot found and the number of spots, so that a
    // large gap does not flood the output. An empty first means the level is covered.
    auto report = [&](int floor, std::optional<glm::vec3> first, int count) {
      if (!first) return;
      warning(r.file, lineOfKey(r.desc, "cameras"),
              fmt::format("walkable floor {} at ({}, {}) is in no camera's region ({} place{} of {} x {})", floor, first->x,
                          first->z, count, count == 1 ? "" : "s", kFloorStep, kFloorStep));
    };
    const glm::ivec4 f = r.desc.floorRect;
    std::optional<glm::vec3> first;
    int count = 0;
    // Samples the centres of the grid cells: a floor from 0 to 6000 is tested at 50, 150 and so on
    // up to 5950, 60 places along that side.
    for (int z = f.y + kFloorStep / 2; z < f.w; z += kFloorStep)
      for (int x = f.x + kFloorStep / 2; x < f.z; x += kFloorStep) {
        const glm::vec3 p(x, 0.0f, z);
        if (!walkable(p) || shown(p, 0)) continue;
        if (!first) first = p;
        ++count;
      }
    report(0, first, count);
    // Both must be cleared, or the upper level would report the ground level's spot and count as
    // its own.
    first.reset();
    count = 0;
    // Each outline is walked over its bounding box, and the quad test drops the samples outside
    // it. The count runs on over all outlines, so the level still gets a single warning.
    for (const auto& q : r.desc.upperFloor) {
      glm::ivec2 lo = q[0], hi = q[0];
      for (const glm::ivec2& c : q) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
      }
      const auto c = [&](int k) { return glm::vec3(q[k].x, 0.0f, q[k].y); };
      for (int z = lo.y + kFloorStep / 2; z < hi.y; z += kFloorStep)
        for (int x = lo.x + kFloorStep / 2; x < hi.x; x += kFloorStep) {
          // The point keeps the upper height so that Walkable looks for collisions there and not
          // on the ground.
          const glm::vec3 p(x, kUpperFloorY, z);
          if (!world::isPointInRectangle({p.x, 0.0f, p.z}, c(0), c(1), c(2), c(3))) continue;
          if (!walkable(p) || shown(p, 1)) continue;
          if (!first) first = p;
          ++count;
        }
    }
    report(1, first, count);
  }

  // A room counts as reached when a door in some other room leads to it. Doors back into the same
  // room don't count, and no path is followed from the start: two rooms joined only to each other
  // both count as reached.
  void checkReached() {
    std::set<std::string> reached = {key(kStartStage, kStartRoom)};
    for (const Room& r : rooms_)
      for (const Door& d : r.zones)
        if (d.kind == 1 && key(d.stage, d.room) != key(r.desc.stage, r.desc.room)) reached.insert(key(d.stage, d.room));
    for (const Room& r : rooms_) {
      // A room whose scripts did not assemble may hold the door that reaches another; say nothing
      // of reach until they do.
      if (!r.scriptsOk) return;
    }
    for (const Room& r : rooms_)
      if (!reached.count(key(r.desc.stage, r.desc.room)) && !misnamed_.count(key(r.desc.stage, r.desc.room)))
        warning(r.file, lineOfKey(r.desc, "room"),
                fmt::format("no door leads to room {}: the game never reaches it", key(r.desc.stage, r.desc.room)));
  }

  std::string content_;
  std::vector<Finding> findings_;
  std::vector<Room> rooms_;
  // Key to index in rooms_, for the rooms that were accepted.
  std::map<std::string, size_t> byKey_;
  std::set<std::string> unreadable_;  // rooms whose description has a mistake reported already
  std::set<std::string> misnamed_;    // rooms described under another room's file name
  // Item types of items.json; empty when the table could not be read, which switches the type
  // check off.
  std::set<int> itemTypes_;
  // Each picked flag (bit of array 8) an item zone sets, and where it is first set.
  std::map<int, ContentZone> picked_;
};

}  // namespace

// Here a ramp or climb box counts as not walkable, unlike in checkDoors, so floor under one is not
// asked to have a camera. The room's floor rectangle is not tested; callers pass points already
// inside the floor.
bool ContentRoom::Walkable(glm::vec3 p) const { return !world::CheckCollision(shapes, p).has_value(); }

bool ContentRoom::Shown(glm::vec3 p, int floor) const {
  for (const RoomCamera& cam : desc.cameras)
    for (const CameraRegion& reg : cam.regions) {
      // A region marked 255 serves every level; others serve only their own.
      if (reg.floor != floor && reg.floor != 255) continue;
      const auto c = [&](int k) { return glm::vec3(reg.quad[k].x, 0.0f, reg.quad[k].y); };
      if (world::isPointInRectangle({p.x, 0.0f, p.z}, c(0), c(1), c(2), c(3))) return true;
    }
  return false;
}

// The pointer leads into this model's rooms, so it holds only while the model lives and that
// vector is unchanged. It is null when no loaded room has these numbers.
const ContentRoom* ContentModel::Find(int stage, int room) const {
  for (const ContentRoom& r : rooms)
    if (r.desc.stage == stage && r.desc.room == room) return &r;
  return nullptr;
}

// Returns a model even when there are errors; callers must look at the findings, since refused
// rooms are absent and a room with failed scripts has no zones.
ContentModel LoadContent(const std::string& contentDir) { return Checker(contentDir).Run(); }

std::vector<Finding> CheckContent(const std::string& contentDir) { return LoadContent(contentDir).findings; }

// Warnings alone give false, and so does an empty list.
bool HasErrors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}

// Findings go to standard output and the usage message to standard error. The status is 1 for a
// wrong number of arguments or at least one error; content with warnings only is printed and
// returns 0.
int CheckCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "duskhaven-forge: check: expected CONTENT (see check --help)\n");
    return 1;
  }
  const std::vector<Finding> findings = CheckContent(args[0]);
  for (const Finding& f : findings) std::printf("%s\n", f.text.c_str());
  return HasErrors(findings) ? 1 : 0;
}

}  // namespace dh::forge
