/*
 * Pairs hex digits into bytes as they are met and appends integers low byte first, so PutLE(out,
 * 0x1234, 2) adds 34 12.
 */
#include "support/bytes.hpp"

#include <stdexcept>

namespace dh::test {

static int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> out;
  int hi = -1;
  for (char c : text) {
    int v = nibble(c);
    if (v < 0) {
      // A separator may not split a pair: "4 1" throws here because hi still holds the 4, while
      // "41,42" passes.
      if (hi >= 0) throw std::invalid_argument("odd hex digit count");
      continue;
    }
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi << 4 | v));
      hi = -1;
    }
  }
  if (hi >= 0) throw std::invalid_argument("odd hex digit count");
  return out;
}

void PutLE(std::vector<uint8_t>& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace dh::test
