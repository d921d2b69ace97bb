/*
 * Finds the camera zone that a position lies in. The builder sorts zone indices by Cam0 into one
 * test list per camera, and the lookup walks the active camera's list, passing over zones on other
 * floors, until an outline contains the point.
 */
#include "world/cameraswitch.hpp"

#include "geometry/floor.hpp"
#include "world/collision.hpp"

namespace dh::world {

CameraSwitchHandler NewCameraSwitchHandler(const std::vector<fileio::RVDHeader>& zones, int64_t cameraCount) {
  CameraSwitchHandler h;
  h.CameraSwitches = zones;
  for (int64_t c = 0; c < cameraCount; ++c) {
    std::vector<int64_t> transitions;
    std::vector<int64_t> backToZero;
    for (size_t i = 0; i < zones.size(); ++i) {
      if (zones[i].Cam0 != c) continue;
      (zones[i].Cam1 != 0 ? transitions : backToZero).push_back(static_cast<int64_t>(i));
    }
    // The zone back to camera 0 is tested last, so any overlapping zone in the list wins over it.
    // If zones 3, 5 and 8 lead from camera 2 to camera 0, only 8 is added.
    if (backToZero.size() >= 2) transitions.push_back(backToZero.back());
    h.CameraSwitchTransitions[c] = std::move(transitions);
  }
  return h;
}

std::optional<fileio::RVDHeader> CameraSwitchHandler::GetCameraSwitchNewRegion(int64_t cameraId,
                                                                              glm::vec3 position) const {
  const auto it = CameraSwitchTransitions.find(cameraId);
  if (it == CameraSwitchTransitions.end()) return std::nullopt;
  const int floor = geometry::FloorNumber(position.y);
  for (int64_t index : it->second) {
    // Indices are built from this same list, but stay checked: the handler is a plain record
    // anyone may fill.
    if (index < 0 || index >= static_cast<int64_t>(CameraSwitches.size())) continue;
    const fileio::RVDHeader& z = CameraSwitches[static_cast<size_t>(index)];
    if (z.Floor != kCameraSwitchAnyFloor && static_cast<int>(z.Floor) != floor) continue;
    // Height 0 does no harm here: the outline test reads only x and z, and the floor check above
    // has dealt with height.
    auto corner = [](int16_t x, int16_t zz) {
      return glm::vec3(static_cast<float>(x), 0.0f, static_cast<float>(zz));
    };
    if (isPointInRectangle(position, corner(z.X1, z.Z1), corner(z.X2, z.Z2), corner(z.X3, z.Z3),
                           corner(z.X4, z.Z4))) {
      return z;
    }
  }
  return std::nullopt;
}

}  // namespace dh::world
