/*
 * Turns a height into a floor number by rounding; -899 gives 0 and -900 gives 1.
 */
#include "geometry/floor.hpp"

#include <cmath>
#include <limits>

namespace dh::geometry {

int FloorNumber(float y) {
  const double f = std::round(static_cast<double>(y) / -1800.0);  // halves away from zero
  // These checks must precede the cast, because converting NaN or an out-of-range double to int is
  // undefined.
  if (std::isnan(f)) return std::numeric_limits<int>::min();
  if (f >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (f <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(f);
}

}  // namespace dh::geometry
