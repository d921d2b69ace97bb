/*
 * Moves and turns the player from the held keys, one frame at a time. ApplyMovementInput calls the
 * forward and backward handlers; each predicts a point from the current facing, asks for a
 * collision shape there and then settles Position and PoseNumber. The Predict methods only
 * compute, so a refused step leaves the player where it stood. FacingMatrix supplies the direction
 * for both the steps and the model matrix, which keeps the drawn and the walked facing the same.
 */
#include "game/player.hpp"

#include <cmath>

#include "geometry/floor.hpp"
#include "world/collision.hpp"

namespace dh::game {

namespace {

constexpr float kPi = 3.1415927f;

float radians(float degrees) { return degrees * kPi / 180.0f; }

// Position plus the facing direction scaled by distance (negative: backwards).
glm::vec3 step(const Player& p, float distance) {
  // Multiplying by (distance, 0, 0, 0) picks out the matrix's first column, the facing, at that
  // length. At 180 degrees a distance of 100 moves X by -100 and leaves Y alone.
  const glm::vec4 d = FacingMatrix(p.RotationAngle) * glm::vec4(distance, 0.0f, 0.0f, 0.0f);
  return p.Position + glm::vec3(d);
}

bool inWorld(glm::vec3 p) {
  // Both edges are inclusive, and a NaN coordinate fails the comparisons, so it counts as outside.
  auto in = [](float v) { return v >= kWorldMin && v <= kWorldMax; };
  return in(p.x) && in(p.y) && in(p.z);
}

}  // namespace

Player NewPlayer(glm::vec3 startPosition) {
  Player p;
  p.Position = startPosition;
  p.RotationAngle = 180.0f;
  p.PoseNumber = kPoseStanding;
  return p;
}

glm::mat4 FacingMatrix(float degrees) {
  // The angle stays in single precision; the trigonometry runs in double and is narrowed, so
  // the result does not depend on the C library's float sine and cosine.
  const double a = static_cast<double>(radians(degrees));
  const float c = static_cast<float>(std::cos(a));
  const float s = static_cast<float>(std::sin(a));
  return glm::mat4(glm::vec4(c, 0.0f, -s, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                   glm::vec4(s, 0.0f, c, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

glm::mat4 Player::GetModelMatrix() const {
  glm::mat4 translation(1.0f);
  translation[3] = glm::vec4(Position, 1.0f);
  // The rotation is applied first, about the model's own origin; the other order would swing the
  // player around the world's origin.
  return translation * FacingMatrix(RotationAngle);
}

void Player::RotatePlayerLeft(double timeSeconds) {
  RotationAngle -= kPlayerTurnSpeed * static_cast<float>(timeSeconds);
  // One correction is enough as long as a single turn is at most 360 degrees, which is 3.6 seconds
  // at the turn speed. From 1 degree, 0.05 seconds gives -4, then 356.
  if (RotationAngle < 0.0f) RotationAngle += 360.0f;
}

void Player::RotatePlayerRight(double timeSeconds) {
  RotationAngle += kPlayerTurnSpeed * static_cast<float>(timeSeconds);
  if (RotationAngle > 360.0f) RotationAngle -= 360.0f;
}

glm::vec3 Player::PredictPositionForward(double timeSeconds) const {
  return step(*this, kPlayerForwardSpeed * static_cast<float>(timeSeconds));
}

glm::vec3 Player::PredictPositionBackward(double timeSeconds) const {
  return step(*this, -kPlayerBackwardSpeed * static_cast<float>(timeSeconds));
}

glm::vec3 Player::PredictPositionForwardSlope(const fileio::CollisionEntity& ramp, double timeSeconds) const {
  // The free step is computed again from the unchanged Position, so X and Z equal the point the
  // handler tested and only the height differs.
  return PredictPositionSlope(ramp, PredictPositionForward(timeSeconds));
}

glm::vec3 Player::PredictPositionBackwardSlope(const fileio::CollisionEntity& ramp, double timeSeconds) const {
  return PredictPositionSlope(ramp, PredictPositionBackward(timeSeconds));
}

glm::vec3 Player::PredictPositionSlope(const fileio::CollisionEntity& ramp, glm::vec3 point) const {
  return PositionOnRamp(ramp, point);
}

// The incoming height is ignored and the result is measured from Y = 0, so repeated steps on a
// ramp do not build up height error. A slope type outside 0 to 3 keeps the ratio at 0 and gives Y
// = 0.
glm::vec3 PositionOnRamp(const fileio::CollisionEntity& ramp, glm::vec3 point) {
  // Nothing clamps the ratio: the ramp's collision footprint is what keeps the point on it.
  double ratio = 0.0;
  switch (ramp.SlopeType) {
    case 0:
    case 1:
      // The absolute value lets one formula serve ramps rising towards either end of the axis.
      // With RampBottom 1000, Width 3600 and SlopeHeight -1800, X = 1900 gives 900 / 3600 = 0.25
      // and a height of -450.
      ratio = std::fabs(static_cast<double>(point.x - ramp.RampBottom)) / static_cast<double>(ramp.Width);
      break;
    case 2:
    case 3:
      ratio = std::fabs(static_cast<double>(point.z - ramp.RampBottom)) / static_cast<double>(ramp.Density);
      break;
    default:
      break;
  }
  const double y = static_cast<double>(ramp.SlopeHeight) * ratio;
  return glm::vec3(point.x, static_cast<float>(y), point.z);
}

glm::vec3 Player::PredictPositionClimbBox() const {
  // The nearest floor decides, not the exact height: Y = -800 still counts as floor 0 and goes up
  // to -1800.
  switch (geometry::FloorNumber(Position.y)) {
    case 0:
      return glm::vec3(Position.x, kUpperFloorY, Position.z);
    case 1:
      return glm::vec3(Position.x, 0.0f, Position.z);
    default:
      return Position;
  }
}

void Player::HandlePlayerInputForward(const std::vector<fileio::CollisionEntity>& entities, double timeSeconds) {
  const glm::vec3 predicted = PredictPositionForward(timeSeconds);
  const auto hit = world::CheckCollision(entities, predicted);
  // The world's edge is tested before the hit, so even a ramp or a climbable box cannot take the
  // player past it. The branches below may dereference the hit only because the empty case is
  // handled ahead of them.
  if (!inWorld(predicted)) {
    PoseNumber = kPoseStanding;
  } else if (!hit) {
    Position = predicted;
    PoseNumber = kPoseWalkForward;
  } else if (world::CheckRamp(*hit)) {
    Position = PredictPositionForwardSlope(*hit, timeSeconds);
    PoseNumber = kPoseWalkForward;
  } else if (world::CheckClimbBox(*hit)) {
    // Climbing happens in place and keeps the current pose; the next step goes on from the new
    // height.
    Position = PredictPositionClimbBox();
  } else {
    PoseNumber = kPoseStanding;
  }
}

void Player::HandlePlayerInputBackward(const std::vector<fileio::CollisionEntity>& entities, double timeSeconds) {
  const glm::vec3 predicted = PredictPositionBackward(timeSeconds);
  const auto hit = world::CheckCollision(entities, predicted);
  if (!inWorld(predicted)) {
    PoseNumber = kPoseStanding;
  } else if (!hit) {
    Position = predicted;
    PoseNumber = kPoseWalkBackward;
  } else if (world::CheckRamp(*hit)) {
    // The slope variant must match the walking direction, since it predicts the step again with
    // the backward speed.
    Position = PredictPositionBackwardSlope(*hit, timeSeconds);
    PoseNumber = kPoseWalkBackward;
  } else {
    // Boxes are climbed only walking forwards; backwards they just stop the player.
    PoseNumber = kPoseStanding;
  }
}

void ApplyMovementInput(Player& player, const std::vector<fileio::CollisionEntity>& entities,
                        const MovementInput& input, double timeSeconds) {
  if (input.Forward) player.HandlePlayerInputForward(entities, timeSeconds);
  // With both keys held the backward handler writes last, so its pose is the one that stays. On
  // free ground the net movement is 3000 units per second forwards.
  if (input.Backward) player.HandlePlayerInputBackward(entities, timeSeconds);
  if (!input.Forward && !input.Backward) player.PoseNumber = kPoseStanding;
  // Turning comes after moving, so this frame's step used the old facing and the new angle first
  // counts in the next step.
  if (input.RotateLeft) player.RotatePlayerLeft(timeSeconds);
  if (input.RotateRight) player.RotatePlayerRight(timeSeconds);
}

}  // namespace dh::game
