// The forge's ADPCM encoder against the engine's decoder, and the synthesised footsteps the demo's
// banks carry.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "content/footsteps.hpp"
#include "fileio/adpcm.hpp"
#include "formats/vab_writer.hpp"

namespace dh::forge {
namespace {

double rms(const std::vector<int16_t>& v) {
  double sum = 0;
  for (int16_t s : v) sum += double(s) * s;
  return v.empty() ? 0.0 : std::sqrt(sum / double(v.size()));
}

// Share of sign changes between neighbouring samples: a rough measure of how bright a sound is.
double crossings(const std::vector<int16_t>& v) {
  int n = 0;
  for (size_t i = 1; i < v.size(); ++i) n += (v[i - 1] < 0) != (v[i] < 0);
  return double(n) / double(v.size());
}

TEST(forge_Footsteps, EncodedSamplesDecodeInTheEngineWithinASmallError) {
  // A tone sweeping up, then a decaying noise burst: smooth and rough input in one sample.
  std::vector<int16_t> pcm;
  uint32_t x = 12345;
  for (int i = 0; i < 4000; ++i) {
    const double t = i / 22050.0;
    pcm.push_back(static_cast<int16_t>(20000 * std::sin(2 * M_PI * (200 + 3000 * t) * t)));
  }
  for (int i = 0; i < 3000; ++i) {
    x = x * 1664525u + 1013904223u;
    pcm.push_back(static_cast<int16_t>(((int32_t(x >> 16) & 0xFFFF) - 32768) * std::exp(-i / 600.0)));
  }
  // Four bits a sample with a scale per block of 28: a smooth sound keeps most of its detail,
  // white noise (the worst case) keeps a tenth of its level as error.
  struct Case {
    const char* name;
    std::vector<int16_t> input;
    double bound;  // error RMS over signal RMS
  };
  const std::vector<Case> cases = {
      {"sweep and noise", pcm, 0.12},
      {"stone step", SynthesiseFootstep("stone"), 0.12},
      {"carpet step", SynthesiseFootstep("carpet"), 0.05},
  };
  for (const auto& [name, input, bound] : cases) {
    const std::vector<uint8_t> adpcm = EncodeSPUADPCM(input);
    const fileio::ADPCMSample decoded = fileio::DecodeSPUADPCM(adpcm);
    // Whole blocks: the input padded with silence to 28 samples a block; the last block ends it.
    ASSERT_EQ(decoded.Samples.size(), (input.size() + 27) / 28 * 28) << name;
    EXPECT_FALSE(decoded.Repeats);
    // The forge's own preview decoder and the engine's agree sample for sample.
    EXPECT_EQ(decoded.Samples, DecodeSPUADPCM(adpcm));
    std::vector<int16_t> error;
    for (size_t i = 0; i < input.size(); ++i) error.push_back(static_cast<int16_t>(decoded.Samples[i] - input[i]));
    EXPECT_LT(rms(error), bound * rms(input)) << name << ": error " << rms(error) << " of " << rms(input);
  }
}

TEST(forge_Footsteps, SurfacesSoundDifferentAndTheSameEveryRun) {
  std::vector<std::vector<int16_t>> steps;
  for (const std::string& surface : FootstepSurfaces()) {
    steps.push_back(SynthesiseFootstep(surface));
    EXPECT_EQ(SynthesiseFootstep(surface), steps.back()) << surface;
    const auto& s = steps.back();
    ASSERT_GT(s.size(), 2000u) << surface;
    // A step: loud at the start, dying away by the end (not a held tone).
    const size_t q = s.size() / 4;
    const double head = rms({s.begin(), s.begin() + static_cast<long>(q)});
    const double tail = rms({s.end() - static_cast<long>(q), s.end()});
    EXPECT_GT(head, 1000) << surface;
    EXPECT_LT(tail, head / 10) << surface;
  }
  EXPECT_TRUE(SynthesiseFootstep("gravel").empty());
  // Stone is the brightest, carpet the dullest, wood between them.
  const double stone = crossings(steps[0]), wood = crossings(steps[1]), carpet = crossings(steps[2]);
  EXPECT_GT(stone, 1.5 * wood);
  EXPECT_GT(wood, 1.5 * carpet);
}

}  // namespace
}  // namespace dh::forge
