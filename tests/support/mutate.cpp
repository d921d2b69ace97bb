/*
 * Feeds a callback every proper prefix of a valid input, then seeded random edits of it; the
 * unchanged input is not passed on purpose.
 */
#include "support/mutate.hpp"

#include <random>

namespace dh::test {

void ForEachDamagedCopy(const std::vector<uint8_t>& valid, uint32_t seed, int mutations,
                        const std::function<void(const std::vector<uint8_t>&)>& fn) {
  for (size_t n = 0; n < valid.size(); ++n) fn(std::vector<uint8_t>(valid.begin(), valid.begin() + n));
  std::mt19937 rng(seed);
  for (int m = 0; m < mutations; ++m) {
    std::vector<uint8_t> b = valid;
    int edits = 1 + static_cast<int>(rng() % 8);
    // An empty input gets no edits, which also keeps the modulo by b.size() below from dividing by
    // zero.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      size_t at = rng() % b.size();
      switch (rng() % 5) {
        case 0: b[at] = static_cast<uint8_t>(rng()); break;              // random byte
        case 1: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;  // one bit
        case 2: b[at] = 0xFF; break;
        case 3: b[at] = 0x00; break;
        case 4: {                                                         // a run of 0xFF (huge counts)
          size_t len = 1 + rng() % 4;
          for (size_t i = at; i < b.size() && i < at + len; ++i) b[i] = 0xFF;
          break;
        }
      }
    }
    // About one copy in four is cut to 0 up to its full size; it never grows.
    if (rng() % 4 == 0) b.resize(rng() % (b.size() + 1));
    fn(b);
  }
}

}  // namespace dh::test
