/*
 * Writes a snapshot of the room, its trigger zones and the player to a JSON file named after the
 * local date. The to_json overloads sit in the namespaces of the types they convert, because the
 * JSON library finds them by argument-dependent lookup, and they nest: converting a room converts
 * its switch handler and collision shapes in turn. The text is built completely before the file is
 * opened, so a failed encoding leaves an earlier file of the same name alone.
 */
#include "program/debugdump.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "game/player.hpp"
#include "world/aot.hpp"
#include "world/gameworld.hpp"

namespace dh {

// Single-precision numbers stay single precision in the text (0.3, not 0.30000001192092896).
using DumpJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                      std::uint64_t, float>;

namespace fileio {
inline void to_json(DumpJson& j, const ScriptInstrSceEsprOn& s) {
  // A braced list of pairs that each begin with a string becomes a JSON object. The ordered map
  // behind DumpJson keeps the pairs as listed, so moving one here moves the field in the file.
  j = DumpJson{{"Opcode", s.Opcode}, {"Dummy", s.Dummy}, {"Id", s.Id},   {"Type", s.Type}, {"Work", s.Work},
               {"Unknown1", s.Unknown1}, {"X", s.X}, {"Y", s.Y},     {"Z", s.Z},       {"DirY", s.DirY}};
}
inline void to_json(DumpJson& j, const CameraInfo& c) {
  j = DumpJson{{"CameraFrom", c.CameraFrom}, {"CameraTo", c.CameraTo}, {"CameraFov", c.CameraFov}};
}
inline void to_json(DumpJson& j, const RVDHeader& h) {
  j = DumpJson{{"Flag", h.Flag}, {"Floor", h.Floor}, {"Cam0", h.Cam0}, {"Cam1", h.Cam1},
               {"X1", h.X1},     {"Z1", h.Z1},       {"X2", h.X2},     {"Z2", h.Z2},
               {"X3", h.X3},     {"Z3", h.Z3},       {"X4", h.X4},     {"Z4", h.Z4}};
}
inline void to_json(DumpJson& j, const CollisionEntity& e) {
  j = DumpJson{{"ScaIndex", e.ScaIndex},       {"X", e.X},
               {"Z", e.Z},                     {"Width", e.Width},
               {"Density", e.Density},         {"Shape", e.Shape},
               {"SlopeHeight", e.SlopeHeight}, {"SlopeType", e.SlopeType},
               {"RampBottom", e.RampBottom},   {"FloorCheck", e.FloorCheck}};
}
}  // namespace fileio

namespace geometry {
inline void to_json(DumpJson& j, const Quad& q) {
  DumpJson vertices = DumpJson::array();
  // No string leads the inner list, so a corner becomes a plain array: (1, 2, 3) turns into 1.0,
  // 2.0, 3.0.
  for (const glm::vec3& v : q.Vertices) vertices.push_back({v.x, v.y, v.z});
  j = DumpJson{{"Vertices", vertices}, {"VertexBuffer", q.VertexBuffer}};
}
}  // namespace geometry

namespace game {
inline void to_json(DumpJson& j, const Player& p) {
  j = DumpJson{{"Position", {p.Position.x, p.Position.y, p.Position.z}},
               {"RotationAngle", p.RotationAngle},
               {"PoseNumber", p.PoseNumber}};
}
}  // namespace game

namespace world {
inline void to_json(DumpJson& j, const AotHeader& h) {
  j = DumpJson{{"Aot", h.Aot}, {"Id", h.Id}, {"Type", h.Type}, {"Floor", h.Floor}, {"Super", h.Super}};
}
inline void to_json(DumpJson& j, const AotDoor& d) {
  j = DumpJson{{"Header", d.Header},       {"Bounds", d.Bounds},   {"NextX", d.NextX},
               {"NextY", d.NextY},         {"NextZ", d.NextZ},     {"NextDir", d.NextDir},
               {"Stage", d.Stage},         {"Room", d.Room},       {"Camera", d.Camera},
               {"NextFloor", d.NextFloor}, {"TextureType", d.TextureType}, {"DoorType", d.DoorType},
               {"KnockType", d.KnockType}, {"KeyId", d.KeyId},     {"KeyType", d.KeyType},
               {"Free", d.Free}};
}
inline void to_json(DumpJson& j, const AotItem& i) {
  j = DumpJson{{"Header", i.Header},     {"Bounds", i.Bounds},
               {"ItemId", i.ItemId},     {"Amount", i.Amount},
               {"ItemPickedIndex", i.ItemPickedIndex}, {"Md1ModelId", i.Md1ModelId},
               {"Act", i.Act}};
}
inline void to_json(DumpJson& j, const AotObject& o) {
  j = DumpJson{{"Header", o.Header}, {"Bounds", o.Bounds}, {"Data", o.Data}};
}
inline void to_json(DumpJson& j, const AotManager& m) {
  j = DumpJson{{"Doors", m.Doors}, {"Items", m.Items}, {"Sprites", m.Sprites}, {"AotTriggers", m.AotTriggers}};
}
inline void to_json(DumpJson& j, const CameraSwitchHandler& h) {
  // Keyed by the camera id as text, in text order (so camera 10 comes before camera 2).
  std::vector<std::pair<std::string, const std::vector<int64_t>*>> keyed;
  // The pointers refer to the lists inside h, so no list is copied for the sort. The loop has to
  // bind by reference; with a copied pair the pointer would dangle.
  for (const auto& [camera, zones] : h.CameraSwitchTransitions) keyed.emplace_back(std::to_string(camera), &zones);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Starting from an explicit object makes a handler without transitions write an empty object
  // instead of null.
  DumpJson transitions = DumpJson::object();
  for (const auto& [key, zones] : keyed) transitions[key] = *zones;
  j = DumpJson{{"CameraSwitches", h.CameraSwitches}, {"CameraSwitchTransitions", transitions}};
}
inline void to_json(DumpJson& j, const Room& r) {
  // A missing switch handler is written as null, so the key stays in the file either way.
  j = DumpJson{{"CameraPositionData", r.CameraPositionData},
               {"CameraSwitchHandler", r.CameraSwitchHandler ? DumpJson(*r.CameraSwitchHandler) : DumpJson()},
               {"CollisionEntities", r.CollisionEntities},
               {"MaxCamerasInRoom", r.MaxCamerasInRoom}};
}
}  // namespace world

}  // namespace dh

namespace dh::program {

std::string debugDumpFileName(const std::tm& localDate) {
  // tm_mon counts from 0 and tm_year from 1900: month 2 prints as 03 and year 124 as 2024.
  return fmt::format("debugdump-{:02}-{:02}-{:04}.json", localDate.tm_mon + 1, localDate.tm_mday,
                     localDate.tm_year + 1900);
}

std::string encodeDebugDump(const DebugDumpJson& dump) {
  // The three pointers may be null, as they are in a default DebugDumpJson; the key is then
  // written with the value null.
  const DumpJson j{{"StageId", dump.StageId},
                   {"RoomId", dump.RoomId},
                   {"AotManager", dump.AotManager ? DumpJson(*dump.AotManager) : DumpJson()},
                   {"GameRoom", dump.GameRoom ? DumpJson(*dump.GameRoom) : DumpJson()},
                   {"Player", dump.Player ? DumpJson(*dump.Player) : DumpJson()}};
  try {
    // dump throws when a string is not valid UTF-8, for example. The library's exception class is
    // shared by its basic_json variants, so the nlohmann::json name in the catch covers DumpJson
    // too.
    return j.dump(1);
  } catch (const nlohmann::json::exception& e) {
    base::Fatal(std::string("Failed to marshal data: ") + e.what());
  }
}

void writeDebugDump(const DebugDumpJson& dump) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string fileName = debugDumpFileName(local);
  // Has to come before the open below, whose O_TRUNC empties a file already there.
  const std::string text = encodeDebugDump(dump);

  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  // write may take fewer bytes than offered, so the loop goes on from what was accepted: if 4096
  // of 10000 bytes go out, the next call offers the remaining 5904. A result of zero or less ends
  // it as a failure.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The descriptor is closed after a failed write as well, and a failing close counts as a failed
  // dump because it can be the first report of a delayed write error.
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) base::Fatal("Error writing to " + fileName);
  base::Printf(base::Channel::General, base::Level::Info, "Dumped debug data to {}", fileName);
  std::fflush(stdout);
}

}  // namespace dh::program
