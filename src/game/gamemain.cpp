/*
 * Moves the game between rooms and cameras by rewriting the stage, room and camera numbers and
 * setting StateStatus, so a change is requested first and carried out by a later loading step.
 * StateStatus holds a single step, so the last request made wins. Doors, room stepping and reloads
 * ask for LoadRoom and swap in a fresh AotManager, while camera changes ask for LoadCamera.
 * GameDef::LoadRoom then installs the parsed room and checks the camera number against it.
 */
#include "game/gamemain.hpp"

#include <fmt/format.h>

#include "base/log.hpp"
#include "fileio/datatree.hpp"

namespace dh::game {

const std::map<RoomMapKey, glm::vec3>& StartPositions() {
  static const std::map<RoomMapKey, glm::vec3> table = {
      {{1, 0}, {18800, 0, -3160}},   {{1, 1}, {-15047, 0, -11799}}, {{1, 2}, {-25059, 0, 20944}},
      {{1, 24}, {-9212, 0, 2520}},   {{1, 25}, {-6168, 0, -15445}}, {{1, 26}, {-7250, 0, -550}},
      {{1, 27}, {-8353, 0, -20638}},
  };
  return table;
}

glm::vec3 GetStartPosition(RoomMapKey key) {
  const auto& table = StartPositions();
  const auto it = table.find(key);
  return it == table.end() ? glm::vec3(0.0f) : it->second;
}

GameDef NewGame() {
  GameDef g;
  g.StageId = 1;
  g.RoomId = 0;
  g.CameraId = 0;
  g.StateStatus = RoomLoadStep::LoadRoom;
  g.GameWorld = world::NewGameWorld();
  return g;
}

std::string FormatFloatShortest(float value) { return fmt::format("{}", value); }

std::string GameDef::GetRoomFilename() const {
  return fileio::datatree::RoomFile(StageId, RoomId);
}

// Each stage spans 512 numbers, 16 to a room: stage 2, room 3, camera 4 gives 512 + 48 + 4 = 564.
int64_t GameDef::GetBackgroundImageNumber() const { return (StageId - 1) * 512 + RoomId * 16 + CameraId; }

void GameDef::ChangeCamera(int64_t cameraId) {
  StateStatus = RoomLoadStep::LoadCamera;
  // Before any room is loaded there are no cameras to choose from; camera 0 is the only safe id.
  CameraId = (GameWorld && GameWorld->GameRoom) ? GameWorld->GameRoom->ClampNewCameraId(cameraId) : 0;
}

void GameDef::HandleCameraSwitch(glm::vec3 position) {
  if (!GameWorld || !GameWorld->GameRoom || !GameWorld->GameRoom->CameraSwitchHandler) return;
  const auto zone = GameWorld->GameRoom->CameraSwitchHandler->GetCameraSwitchNewRegion(CameraId, position);
  if (zone) ChangeCamera(zone->Cam1);
}

void GameDef::HandleRoomSwitch(glm::vec3 position) {
  if (!GameWorld || !GameWorld->AotManager) return;
  const auto door = GameWorld->AotManager->GetDoorNearPlayer(position);
  if (!door) return;
  StageId = static_cast<int64_t>(door->Stage) + 1;  // doors store stages 0-based
  RoomId = door->Room;
  // Not limited here: the destination room is not loaded yet (LoadRoom limits it).
  CameraId = door->Camera;
  const glm::vec3 next(static_cast<float>(door->NextX), static_cast<float>(door->NextY),
                       static_cast<float>(door->NextZ));
  if (Player) Player->Position = next;
  base::Printf(base::Channel::Room, base::Level::Debug, "New player position =  [{} {} {}]",
               FormatFloatShortest(next.x), FormatFloatShortest(next.y), FormatFloatShortest(next.z));
  StateStatus = RoomLoadStep::LoadRoom;
  // Drops the old room's doors at once, so a call made before the new room is loaded cannot match
  // the new position against them.
  GameWorld->AotManager = std::make_shared<world::AotManager>(world::NewAotManager());
}

void GameDef::LoadRoom(fileio::RDTOutput&& rdt) {
  if (!GameWorld) GameWorld = world::NewGameWorld();
  GameWorld->LoadNewRoom(rdt);
  Characters.Clear();
  // Comes after LoadNewRoom has read rdt, because the move gives its contents away.
  RoomScript = NewRoomScript(std::move(rdt));
  // The limit must come from the new room, so this waits until LoadNewRoom has run.
  const int64_t clamped = GameWorld->GameRoom->ClampNewCameraId(CameraId);
  if (clamped != CameraId) {
    base::WarnStdoutf(base::Channel::Room, "camera {} is not in room {}; using camera {}", CameraId, GetRoomFilename(),
                      clamped);
    CameraId = clamped;
  }
}

namespace {

// A C++ remainder keeps the sign of a negative number, hence the added 256: stepping back from
// room 0 gives 255, and forward from 255 gives 0.
void stepRoom(GameDef& g, int64_t delta) {
  // Like walking through a door: the old room's zones go, the next frame loads the room. Room
  // numbers wrap within the two hex digits of the file name.
  g.RoomId = ((g.RoomId + delta) % 256 + 256) % 256;
  g.CameraId = 0;
  g.StateStatus = RoomLoadStep::LoadRoom;
  if (g.GameWorld) g.GameWorld->AotManager = std::make_shared<world::AotManager>(world::NewAotManager());
  const auto& table = StartPositions();
  // A room missing from the table leaves the player at its old coordinates, unlike
  // GetStartPosition, which answers the origin.
  if (const auto it = table.find({g.StageId, g.RoomId}); it != table.end() && g.Player) g.Player->Position = it->second;
}

}  // namespace

void GameDef::ReloadRoom() {
  StateStatus = RoomLoadStep::LoadRoom;
  if (GameWorld) GameWorld->AotManager = std::make_shared<world::AotManager>(world::NewAotManager());
}

void GameDef::NextRoom() { stepRoom(*this, 1); }

void GameDef::PrevRoom() { stepRoom(*this, -1); }

}  // namespace dh::game
