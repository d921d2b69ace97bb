/*
 * Builds the room model from parsed room data and puts it into the world. A room's switch handler
 * is built for the same camera count that later limits camera ids.
 */
#include "world/gameworld.hpp"

#include "base/log.hpp"

namespace dh::world {

int64_t Room::ClampNewCameraId(int64_t id) const {
  if (id >= MaxCamerasInRoom) id = MaxCamerasInRoom - 1;
  // The lower limit comes second so that a room with no cameras still gives 0: id 3 first becomes
  // -1, then 0.
  if (id < 0) id = 0;
  return id;
}

std::shared_ptr<Room> NewRoom(int64_t numCameras, std::vector<fileio::CameraInfo> cameras,
                              const std::vector<fileio::RVDHeader>& cameraSwitches,
                              std::vector<fileio::CollisionEntity> collisionEntities) {
  base::Printf(base::Channel::Room, base::Level::Debug, "Max cameras in room =  {}", numCameras);
  auto room = std::make_shared<Room>();
  room->CameraSwitchHandler = std::make_shared<CameraSwitchHandler>(NewCameraSwitchHandler(cameraSwitches, numCameras));
  room->CameraPositionData = std::move(cameras);
  room->CollisionEntities = std::move(collisionEntities);
  room->MaxCamerasInRoom = numCameras;
  return room;
}

std::shared_ptr<Room> NewRoom(const fileio::RDTOutput& rdt) {
  return NewRoom(rdt.Header.NumCameras, rdt.RIDOutput.CameraPositions, rdt.CameraSwitchData.CameraSwitches,
                 rdt.CollisionData.CollisionEntities);
}

// Only the room is replaced; AotManager keeps its zones. Anyone still holding the old room's
// pointer keeps that room alive.
void GameWorld::LoadNewRoom(const fileio::RDTOutput& rdt) { GameRoom = NewRoom(rdt); }

std::shared_ptr<GameWorld> NewGameWorld() {
  auto w = std::make_shared<GameWorld>();
  w->AotManager = std::make_shared<world::AotManager>(NewAotManager());
  return w;
}

}  // namespace dh::world
