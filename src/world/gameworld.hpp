#pragma once
// The world model the game keeps: the trigger zones the room scripts registered and the current
// room (cameras, camera switch zones, collision shapes).
#include <cstdint>
#include <memory>
#include <vector>

#include "fileio/rdt.hpp"
#include "fileio/rdt_rid.hpp"
#include "fileio/rdt_rvd.hpp"
#include "fileio/rdt_sca.hpp"
#include "world/aot.hpp"
#include "world/cameraswitch.hpp"

namespace dh::world {

struct Room {
  std::vector<fileio::CameraInfo> CameraPositionData;  // indexed by camera id
  std::shared_ptr<world::CameraSwitchHandler> CameraSwitchHandler;
  std::vector<fileio::CollisionEntity> CollisionEntities;
  int64_t MaxCamerasInRoom = 0;  // camera count from the room file header

  // The id limited to this room's cameras: at most MaxCamerasInRoom - 1, at least 0.
  int64_t ClampNewCameraId(int64_t id) const;
};

// Prints "Max cameras in room =  <count>" and builds the room from the parsed room file.
std::shared_ptr<Room> NewRoom(const fileio::RDTOutput& rdt);
// The same from the pieces of a room file the model uses.
std::shared_ptr<Room> NewRoom(int64_t numCameras, std::vector<fileio::CameraInfo> cameras,
                              const std::vector<fileio::RVDHeader>& cameraSwitches,
                              std::vector<fileio::CollisionEntity> collisionEntities);

struct GameWorld {
  std::shared_ptr<world::AotManager> AotManager;
  std::shared_ptr<Room> GameRoom;  // null before the first room load

  // Replaces the current room with the one built from the parsed room file.
  void LoadNewRoom(const fileio::RDTOutput& rdt);
};

// An empty trigger-zone manager and no room.
std::shared_ptr<GameWorld> NewGameWorld();

}  // namespace dh::world
