#pragma once
// Camera switch zones: while camera c is active and the player steps into one of c's zones,
// the view switches to the zone's other camera.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "fileio/rdt_rvd.hpp"

namespace dh::world {

// Zone Floor value that matches every floor.
inline constexpr uint8_t kCameraSwitchAnyFloor = 255;

struct CameraSwitchHandler {
  std::vector<fileio::RVDHeader> CameraSwitches;  // file order
  // Camera id -> indices into CameraSwitches, in test order. Cameras at or above the room's
  // camera count have no entry and so no transitions.
  std::map<int64_t, std::vector<int64_t>> CameraSwitchTransitions;

  // A copy of the first zone in the active camera's transition list whose floor matches and
  // which strictly contains the position (X/Z plane), or nothing.
  std::optional<fileio::RVDHeader> GetCameraSwitchNewRegion(int64_t cameraId, glm::vec3 position) const;
};

// For each camera c below cameraCount: c's zones switching to a camera other than 0, in file
// order, then, only when c has two or more zones back to camera 0, the last of those. (A lone
// zone back to camera 0 is never tested.)
CameraSwitchHandler NewCameraSwitchHandler(const std::vector<fileio::RVDHeader>& zones, int64_t cameraCount);

}  // namespace dh::world
