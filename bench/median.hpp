#pragma once
// The median of a benchmark's per-turn times: the figure the "ratio" counters compare, since a
// shared machine's stray slow turns move a mean but hardly a median.
#include <algorithm>
#include <vector>

namespace dh::bench {

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace dh::bench
