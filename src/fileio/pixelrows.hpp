#pragma once
// Rows of 16-bit pixels, as the picture readers return them, flattened for texture upload.
#include <cstdint>
#include <vector>

namespace dh::fileio {

// One row after another, each as wide as the first row; a shorter row leaves zeros.
inline std::vector<uint16_t> FlattenPixelRows(const std::vector<std::vector<uint16_t>>& rows) {
  std::vector<uint16_t> out;
  if (rows.empty()) return out;
  const size_t w = rows[0].size();
  out.resize(w * rows.size());
  for (size_t y = 0; y < rows.size(); ++y) {
    const auto& row = rows[y];
    for (size_t x = 0; x < row.size() && x < w; ++x) out[y * w + x] = row[x];
  }
  return out;
}

}  // namespace dh::fileio
