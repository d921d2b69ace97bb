#pragma once
// Which floor area the player stands on, and when the walking player puts a foot down: the two
// game rules behind footstep sounds.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "fileio/rdt_flr.hpp"

namespace dh::game {

// An area covers X <= x < X + Width and Y <= z < Y + Depth on the floor plan (its Y field is the
// plan's Z), so two areas that share an edge never both claim a point on it. Its Height is how
// far above floor level it lies, in world units (Y grows downwards, so the area's level is
// Y = -Height), and it matches a position whose floor number is that level's floor number: Height
// 0 is the ground floor, 1800 the upper level, and a player half-way up a ramp hears the floor
// it is nearer to.
bool FloorSoundContains(const fileio::FLRSound& area, glm::vec3 position);

// The first area in file order that contains the position, or null. Listing a rug before the
// floor it lies on makes the rug win where both cover the spot.
const fileio::FLRSound* FindFloorSound(const std::vector<fileio::FLRSound>& areas, glm::vec3 position);

// Foot contacts while walking: one every StepSeconds of walking, the first half a step after
// walking starts (a walk loop that starts with the feet together puts the first foot down a
// quarter of the way in), at most one a frame however long the frame was. Standing (any pose
// but walking forwards or backwards) stops the count.
class FootstepClock {
 public:
  explicit FootstepClock(double stepSeconds) : stepSeconds_(stepSeconds) {}
  // Advances by a frame in the given pose; true when a foot comes down in it.
  bool Advance(int64_t pose, double frameSeconds);
  double StepSeconds() const { return stepSeconds_; }

 private:
  double stepSeconds_;
  bool walking_ = false;
  double sinceStep_ = 0.0;
};

// Two feet per walk cycle: a cycle of `cycleFrames` animation frames of frameSeconds each puts a
// foot down every half cycle. A cycle with no frames falls back to a brisk 0.18 seconds a step.
double StepSecondsForWalkCycle(int cycleFrames, double frameSeconds);

}  // namespace dh::game
