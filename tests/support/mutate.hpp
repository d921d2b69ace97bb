#pragma once
// Robustness inputs for readers: every truncation of a valid fixture, then seeded random
// mutations of it (byte flips, runs of 0x00/0xFF, changed lengths). Deterministic per seed.
#include <cstdint>
#include <functional>
#include <vector>

namespace dh::test {

// Calls fn once per truncation (lengths 0 .. size-1) and then `mutations` times with a mutated
// copy. fn receives the bytes; it should run the reader and must not crash, hang or over-allocate.
void ForEachDamagedCopy(const std::vector<uint8_t>& valid, uint32_t seed, int mutations,
                        const std::function<void(const std::vector<uint8_t>&)>& fn);

}  // namespace dh::test
