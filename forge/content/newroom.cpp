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
#include "content/characters.hpp"
#include "content/check.hpp"
#include "game/gamemain.hpp"
#include "world/aot.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

// The new room lies around the origin: the engine starts a room it has no start position for
// (--start-room without --at) at (0, 0, 0), which is then free floor in the middle of it.
constexpr int kHalfWidth = 4000;  // x -4000..4000
constexpr int kHalfDepth = 3000;  // z -3000..3000
// Where the door from the other room puts the player: in front of the west door, facing in.
constexpr int kArrivalX = -2600;
// The door zone in the other room, and how far into that room its arrival point lies.
constexpr int kDoorSize = 800;
constexpr int kArrivalDistance = 1300;
constexpr int kSearchStep = 100;
// Where --character puts its character: on free floor east of the middle, away from the door,
// facing west towards whoever comes in.
constexpr int kCharacterX = 2000;
constexpr int kCharacterZ = -1200;
constexpr int kFacingWest = 2048;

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

std::string roomJson(const NewRoomOptions& o) {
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
    {{"pos": [0, -2600, 0], "color": [1.0, 0.9, 0.7], "range": 9000}}
  ],
  "shapes": [
    {{"name": "south wall", "shape": 0, "x": {wx0}, "z": {z1}, "w": {ww}, "d": 600, "floors": [0, 1], "look": "wall"}},
    {{"name": "north wall", "shape": 0, "x": {wx0}, "z": {wz0}, "w": {ww}, "d": 600, "floors": [0, 1], "look": "wall"}},
    {{"name": "west wall", "shape": 0, "x": {wx0}, "z": {wz0}, "w": 600, "d": {wd}, "floors": [0, 1], "look": "wall"}},
    {{"name": "east wall", "shape": 0, "x": {x1}, "z": {wz0}, "w": 600, "d": {wd}, "floors": [0, 1], "look": "wall"}}
  ],
  "scenery": [
    {{"name": "west door", "kind": "box", "lo": [{doorx0}, -2700, -500], "hi": [{doorx1}, 0, 500], "material": "door"}},
    {{"name": "empty frame", "kind": "quad", "points": [[-800, -2200, {framez}], [800, -2200, {framez}], [800, -1000, {framez}], [-800, -1000, {framez}]], "material": "frame"}}
  ],
  "cameras": [
    {{"name": "whole room", "from": [3700, -2800, 2700], "to": [-1500, 0, -1000], "distance": 16000,
     "regions": [{{"floor": 0, "quad": [[{x0}, {z0}], [{x1}, {z0}], [{x1}, {z1}], [{x0}, {z1}]]}}]}}
  ],
  "itemModels": ["key", "book"],
  "messages": [
    "An empty frame hangs on the wall. Something belongs here."
  ],
  "sound": {{"steps": ["stone"]}},
  "floorSounds": [
    {{"x": {x0}, "y": {z0}, "width": {w}, "depth": {d}, "sound": "stone", "height": 0}}
  ],
  "scripts": {{"init": "{init}", "main": "{main}"}}{characters}
}}
)",
                     fmt::arg("name", quoted(o.name)), fmt::arg("stage", o.stage), fmt::arg("room", o.room),
                     fmt::arg("x0", -kHalfWidth), fmt::arg("z0", -kHalfDepth), fmt::arg("x1", kHalfWidth),
                     fmt::arg("z1", kHalfDepth), fmt::arg("w", 2 * kHalfWidth), fmt::arg("d", 2 * kHalfDepth),
                     fmt::arg("wx0", -kHalfWidth - 600), fmt::arg("wz0", -kHalfDepth - 600),
                     fmt::arg("ww", 2 * kHalfWidth + 1200), fmt::arg("wd", 2 * kHalfDepth + 1200),
                     fmt::arg("doorx0", -kHalfWidth - 10), fmt::arg("doorx1", -kHalfWidth + 60),
                     fmt::arg("framez", -kHalfDepth + 10), fmt::arg("init", RoomScriptFileName(o.stage, o.room, "init")),
                     fmt::arg("main", RoomScriptFileName(o.stage, o.room, "main")),
                     fmt::arg("characters", o.character ? fmt::format(R"(,
  "characters": [
    {{"name": {}, "id": 0, "model": {}, "pos": [{}, 0, {}], "dir": {}, "behaviour": "stand"}}
  ])",
                                                                      quoted(*o.character), quoted(*o.character),
                                                                      kCharacterX, kCharacterZ, kFacingWest)
                                                        : std::string()));
}

std::string initScript(const NewRoomOptions& o, const std::string& doorBack) {
  return fmt::format(R"(; {name}, set up once when the room loads.
func init
{door}  ; Something to look at (Enter): room message 0, the empty frame on the north wall.
  AotSet Aot=1 Id=4 X=-1000 Z={fz} Width=2000 Depth=800 Data=0,0,0,0,0,0
  ; Item models keep their place from room to room until a room places them again: both slots
  ; wait behind the camera until this room has items of its own.
  ObjModelSet ObjectIndex=0 Position=6300,-4000,4550
  ObjModelSet ObjectIndex=1 Position=6300,-4000,4550
  EvtEnd
)",
                     fmt::arg("name", o.name), fmt::arg("door", doorBack), fmt::arg("fz", -kHalfDepth));
}

std::string mainScript(const NewRoomOptions& o) {
  return fmt::format(R"(; {name}, running while the player is in the room.
func main
  Sleep Count=30
  EvtEnd
)",
                     fmt::arg("name", o.name));
}

}  // namespace

std::string RoomDescFileName(int stage, int room) { return fmt::format("room{}{:02x}0.json", stage, room); }

std::string RoomScriptFileName(int stage, int room, const char* part) {
  return fmt::format("room{}{:02x}0_{}.s", stage, room, part);
}

base::Result<std::vector<std::string>> CreateRoom(const NewRoomOptions& o) {
  const fs::path content(o.contentDir);
  if (o.stage < 1 || o.stage > 9 || o.room < 0 || o.room > 255)
    return base::Error(fmt::format("new-room: stage must be 1-9 and room 0-255, not {}:{}", o.stage, o.room));
  if (o.name.empty()) return base::Error("new-room: --name NAME is required");
  if (o.character && !CharacterModelTypeByName(*o.character)) {
    std::string known;
    for (const CharacterModelInfo& m : CharacterModelCatalogue()) known += std::string(known.empty() ? "" : ", ") + m.name;
    return base::Error(fmt::format("new-room: --character {}: the forge makes no such model ({})", *o.character, known));
  }
  const std::string descRel = "rooms/" + RoomDescFileName(o.stage, o.room);
  const std::string initRel = "scripts/" + RoomScriptFileName(o.stage, o.room, "init");
  const std::string mainRel = "scripts/" + RoomScriptFileName(o.stage, o.room, "main");
  for (const std::string& rel : {descRel, initRel, mainRel})
    if (fs::exists(content / rel)) return base::Error(fmt::format("new-room: {} is already there", (content / rel).string()));

  const ContentModel model = LoadContent(o.contentDir);
  if (model.Find(o.stage, o.room))
    return base::Error(fmt::format("new-room: room {}:{} is already described by {}", o.stage, o.room,
                                   model.Find(o.stage, o.room)->file));
  std::vector<std::string> written;
  std::string doorBack;
  if (o.doorFrom) {
    const auto [fs_, fr] = *o.doorFrom;
    const ContentRoom* from = model.Find(fs_, fr);
    if (!from) return base::Error(fmt::format("new-room: --door-from {}:{}: no such room in {}", fs_, fr, (content / "rooms").string()));
    if (!from->scriptsOk) return base::Error(fmt::format("new-room: the scripts of {} do not assemble; run check", from->file));
    const std::optional<DoorSpot> spot = findDoorSpot(model, *from);
    if (!spot) return base::Error(fmt::format("new-room: {} has no free place against a wall for a door", from->file));

    // The door in the other room, in its init script.
    const fs::path fromInit = content / "scripts" / from->desc.initScript;
    const fs::path fromMain = content / "scripts" / from->desc.mainScript;
    const std::string initText = readText(fromInit);
    const int aot = std::max(nextAot(initText), nextAot(readText(fromMain)));
    const std::string doorLine = fmt::format(
        "  ; The door to {}.\n  DoorAotSet Aot={} Id=1 X={} Z={} Width={} Depth={} NextX={} NextY=0 NextZ=0 Stage={} Room={} Camera=0",
        o.name, aot, spot->x, spot->z, kDoorSize, kDoorSize, kArrivalX, o.stage - 1, o.room);
    const std::optional<std::string> newInit = insertIntoFirstFunction(initText, doorLine);
    if (!newInit) return base::Error(fmt::format("new-room: {} has no EvtEnd in its first function", fromInit.string()));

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

    doorBack = fmt::format(
        "  ; The door back to {}.\n  DoorAotSet Aot=0 Id=1 X={} Z=-500 Width=700 Depth=1000 NextX={} NextY=0 NextZ={} Stage={} Room={} Camera={}\n",
        from->desc.name, -kHalfWidth, spot->arrival.x, spot->arrival.y, fs_ - 1, fr, spot->camera);
    DH_TRY(writeText(fromInit, *newInit));
    written.push_back("scripts/" + from->desc.initScript);
    DH_TRY(writeText(from->desc.path, *withDoor));
    written.push_back(fs::relative(from->desc.path, content).string());
  }
  DH_TRY(writeText(content / descRel, roomJson(o)));
  DH_TRY(writeText(content / initRel, initScript(o, doorBack)));
  DH_TRY(writeText(content / mainRel, mainScript(o)));
  written.insert(written.end(), {descRel, initRel, mainRel});
  return written;
}

int NewRoomCommand(const NewRoomOptions& options) {
  auto written = CreateRoom(options);
  if (!written) {
    std::fprintf(stderr, "duskhaven-forge: %s\n", written.error().message.c_str());
    return 1;
  }
  for (const std::string& rel : *written) std::printf("wrote %s\n", (fs::path(options.contentDir) / rel).string().c_str());
  return 0;
}

}  // namespace dh::forge
