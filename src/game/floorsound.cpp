#include "game/floorsound.hpp"

#include "game/player.hpp"
#include "geometry/floor.hpp"

namespace dh::game {

bool FloorSoundContains(const fileio::FLRSound& area, glm::vec3 position) {
  if (geometry::FloorNumber(position.y) != geometry::FloorNumber(-static_cast<float>(area.Height))) return false;
  // In double: X + Width reaches past what an int16 holds.
  const double x = position.x, z = position.z;
  const double x0 = area.X, z0 = area.Y;
  return x >= x0 && x < x0 + area.Width && z >= z0 && z < z0 + area.Depth;
}

const fileio::FLRSound* FindFloorSound(const std::vector<fileio::FLRSound>& areas, glm::vec3 position) {
  for (const fileio::FLRSound& area : areas) {
    if (FloorSoundContains(area, position)) return &area;
  }
  return nullptr;
}

bool FootstepClock::Advance(int64_t pose, double frameSeconds) {
  if (pose != kPoseWalkForward && pose != kPoseWalkBackward) {
    walking_ = false;
    return false;
  }
  if (!walking_) {
    walking_ = true;
    sinceStep_ = stepSeconds_ / 2.0;
    return false;
  }
  sinceStep_ += frameSeconds > 0.0 ? frameSeconds : 0.0;
  if (sinceStep_ < stepSeconds_) return false;
  sinceStep_ -= stepSeconds_;
  // A long frame (a hitch, a slow machine) gives one step, not a burst of them.
  if (sinceStep_ >= stepSeconds_) sinceStep_ = 0.0;
  return true;
}

double StepSecondsForWalkCycle(int cycleFrames, double frameSeconds) {
  if (cycleFrames <= 0 || frameSeconds <= 0.0) return 0.18;
  return cycleFrames * frameSeconds / 2.0;
}

}  // namespace dh::game
