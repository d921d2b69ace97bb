#pragma once
// The player character: where it stands, which way it faces, which movement pose it is in, and
// tank-control movement against the room's collision shapes.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "fileio/rdt_sca.hpp"

namespace dh::game {

inline constexpr float kPlayerForwardSpeed = 4000.0f;   // world units per second
inline constexpr float kPlayerBackwardSpeed = 1000.0f;  // world units per second
inline constexpr float kPlayerTurnSpeed = 100.0f;       // degrees per second
inline constexpr float kUpperFloorY = -1800.0f;
// The world's coordinates are 16-bit numbers: its edge stops the player as a wall does, so that
// the player is always somewhere a save can name (outside a room's walls too, after a load).
inline constexpr float kWorldMin = -32768.0f;
inline constexpr float kWorldMax = 32767.0f;

// Movement poses; the renderer plays the animation with this number.
inline constexpr int64_t kPoseStanding = -1;
inline constexpr int64_t kPoseWalkForward = 0;
inline constexpr int64_t kPoseWalkBackward = 1;

struct Player {
  glm::vec3 Position{0.0f};     // feet, world units
  float RotationAngle = 180.0f;  // degrees; 0 faces +X, facing vector (cos a, 0, -sin a)
  int64_t PoseNumber = kPoseStanding;

  // Translation to Position times the rotation about Y by RotationAngle.
  glm::mat4 GetModelMatrix() const;

  // Turning in place; the angle wraps into [0, 360] (exactly 0 and exactly 360 stay).
  void RotatePlayerLeft(double timeSeconds);
  void RotatePlayerRight(double timeSeconds);

  // One step with collision response: free ground moves, a ramp moves along the slope, a
  // climbable box lifts or lowers the player in place (forward only), anything else stops.
  void HandlePlayerInputForward(const std::vector<fileio::CollisionEntity>& entities, double timeSeconds);
  void HandlePlayerInputBackward(const std::vector<fileio::CollisionEntity>& entities, double timeSeconds);

  // Positions after a free step (Position itself is unchanged).
  glm::vec3 PredictPositionForward(double timeSeconds) const;
  glm::vec3 PredictPositionBackward(double timeSeconds) const;
  glm::vec3 PredictPositionForwardSlope(const fileio::CollisionEntity& ramp, double timeSeconds) const;
  glm::vec3 PredictPositionBackwardSlope(const fileio::CollisionEntity& ramp, double timeSeconds) const;
  // The point with its height taken from the ramp: SlopeHeight times the distance from the
  // ramp's bottom edge over the ramp's length.
  glm::vec3 PredictPositionSlope(const fileio::CollisionEntity& ramp, glm::vec3 point) const;
  // Floor 0 -> Y = -1800, floor 1 -> Y = 0, any other floor unchanged; X and Z stay.
  glm::vec3 PredictPositionClimbBox() const;
};

// The held state of the four movement keys. The game loop fills it from its input source, which
// keeps this module free of any window or keyboard library.
struct MovementInput {
  bool Forward = false;
  bool Backward = false;
  bool RotateLeft = false;
  bool RotateRight = false;
};

// One frame of tank controls: a forward step, then a backward step from its result (both when
// both keys are held), standing when neither is held; then turning left, then right (both held
// cancel out). Movement and turning scale with the frame time.
void ApplyMovementInput(Player& player, const std::vector<fileio::CollisionEntity>& entities,
                        const MovementInput& input, double timeSeconds);

// The point with its height taken from the ramp, as walking up and down it gives it: SlopeHeight
// times the distance from the ramp's bottom edge over the ramp's length. Characters walk ramps by
// the same rule as the player.
glm::vec3 PositionOnRamp(const fileio::CollisionEntity& ramp, glm::vec3 point);

// At the given position, facing 180 degrees, standing.
Player NewPlayer(glm::vec3 startPosition);

// The rotation about Y for a facing in degrees: columns (cos a, 0, -sin a, 0), (0, 1, 0, 0),
// (sin a, 0, cos a, 0), (0, 0, 0, 1).
glm::mat4 FacingMatrix(float degrees);

}  // namespace dh::game
