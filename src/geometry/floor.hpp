#pragma once
// Floor numbers. Heights grow downwards: floor level is Y = 0 and the upper level Y = -1800, so
// a position's floor is the nearest integer to Y / -1800 (halves away from zero). Collision
// shapes, camera zones and box climbing all gate on this one rule.
#include <cstdint>

namespace dh::geometry {

inline constexpr float kFloorHeight = 1800.0f;

// Computed in double precision. Heights that are not numbers, or so far off that their floor
// would not fit an int, give INT32_MIN/INT32_MAX: no real floor matches them either way.
int FloorNumber(float y);

}  // namespace dh::geometry
