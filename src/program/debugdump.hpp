#pragma once
// The debug dump: the current room's world model (trigger zones, cameras, switch zones, collision
// shapes) written as JSON when the dump key is held, in builds made with the dump switched on.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace dh::game {
struct Player;
}  // namespace dh::game

namespace dh::world {
class AotManager;
struct Room;
}  // namespace dh::world

namespace dh::program {

#ifdef DUSKHAVEN_DEBUG_DUMP
inline constexpr bool debugDumpEnabled = true;
#else
inline constexpr bool debugDumpEnabled = false;
#endif

struct DebugDumpJson {
  int64_t StageId = 0;
  int64_t RoomId = 0;
  std::shared_ptr<const world::AotManager> AotManager;
  std::shared_ptr<const world::Room> GameRoom;
  // Beyond the world model: where the player stands, faces and which pose it is in.
  std::shared_ptr<const game::Player> Player;
};

// "debugdump-" + month-day-year of the given local date + ".json".
std::string debugDumpFileName(const std::tm& localDate);
// The dump as indented JSON, one space per level, fields by name in declaration order.
std::string encodeDebugDump(const DebugDumpJson& dump);
// Writes the dump to today's file in the working directory (replacing it) and prints
// "Dumped debug data to <file>". An encoding or write failure ends the program.
void writeDebugDump(const DebugDumpJson& dump);

}  // namespace dh::program
