#pragma once
// The game's current situation: stage, room and camera, the main game's loading step, the
// room's scripts, the world model and the player; and the two ways the player changes place
// (camera switch zones and doors), both driven by the player's position every frame.
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "fileio/rdt.hpp"
#include "game/character.hpp"
#include "game/player.hpp"
#include "game/roomscript.hpp"
#include "world/gameworld.hpp"

namespace dh::game {

// Where the main game stands in entering a room (GameDef::StateStatus): each step takes one
// frame, and only the last draws.
enum class RoomLoadStep : int64_t {
  LoadRoom = 0,
  LoadCamera = 1,
  RunGameLoop = 2,
};

struct RoomMapKey {
  int64_t StageId = 0;
  int64_t RoomId = 0;
  auto operator<=>(const RoomMapKey&) const = default;
};

// Where the player starts in each room that has a start position.
const std::map<RoomMapKey, glm::vec3>& StartPositions();
// The room's start position; (0, 0, 0) for a room without one.
glm::vec3 GetStartPosition(RoomMapKey key);

struct GameDef {
  int64_t StageId = 1;  // 1-based
  int64_t RoomId = 0;
  int64_t CameraId = 0;
  RoomLoadStep StateStatus = RoomLoadStep::LoadRoom;
  game::RoomScript RoomScript;
  std::shared_ptr<world::GameWorld> GameWorld;
  std::shared_ptr<game::Player> Player;  // attached after NewGame
  // The characters the room's scripts placed; emptied when a room is loaded.
  RoomCharacters Characters;

  // The room file's name in the data tree (fileio::datatree::RoomFile).
  std::string GetRoomFilename() const;
  // Index of the camera's picture in the room background archive.
  int64_t GetBackgroundImageNumber() const;

  // Switches to the camera (limited to the current room's cameras); the next frame loads it.
  void ChangeCamera(int64_t cameraId);
  // Changes the camera when the position lies in one of the active camera's switch zones.
  void HandleCameraSwitch(glm::vec3 position);
  // Takes the player through the door zone containing the position, if any: new stage, room
  // and camera, the player at the door's destination, a fresh trigger-zone manager, and the
  // next frame loads the room. Prints "New player position =  [x y z]".
  void HandleRoomSwitch(glm::vec3 position);

  // Makes the parsed room the current one: the world's room model and the room's scripts, with
  // nobody in it until its scripts place characters.
  // When the active camera does not exist in it (a door can name a camera the room lacks),
  // the camera is limited to the room's cameras so that camera data can be indexed by it.
  void LoadRoom(fileio::RDTOutput&& rdt);

  // Step to the next / previous room of the stage (a debugging aid, like a door without a
  // zone): camera 0, an empty trigger-zone manager, the player at the room's start position
  // when it has one, and the next frame loads the room. RoomId wraps within 0..255, the two
  // hex digits of the room file name.
  // Loads the current room again from its file, as a door into it would (its zones go, the init
  // script runs again), with the player and the camera where they are.
  void ReloadRoom();
  void NextRoom();
  void PrevRoom();
};

// Stage 1, room 0, camera 0, loading the room, an empty world; no player yet.
GameDef NewGame();

// Shortest decimal text that reads back to exactly this float (-15047 prints as "-15047").
std::string FormatFloatShortest(float value);

}  // namespace dh::game
