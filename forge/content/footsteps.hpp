#pragma once
// Synthesised footsteps for the rooms' sound banks: short noisy transients, filtered and shaped
// differently per surface, as 16-bit PCM at 22050 samples a second.
#include <cstdint>
#include <string>
#include <vector>

namespace dh::forge {

inline constexpr int kFootstepSampleRate = 22050;

// The surfaces there are footsteps for: "stone", "wood", "carpet".
const std::vector<std::string>& FootstepSurfaces();

// One step (heel, then a lighter toe) on the surface; empty for an unknown surface. The same
// surface gives the same samples on every run.
std::vector<int16_t> SynthesiseFootstep(const std::string& surface);

}  // namespace dh::forge
