// The rooms' ambience loops and the gate's effect: encoded for the sound banks, each loop decodes
// in the engine as a whole-block sample that repeats from its start, and its end runs into its
// start as smoothly as its neighbouring samples run into each other.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "content/ambience.hpp"
#include "fileio/adpcm.hpp"
#include "formats/vab_writer.hpp"

namespace dh::forge {
namespace {

double meanStep(const std::vector<int16_t>& v) {
  double sum = 0;
  for (size_t i = 1; i < v.size(); ++i) sum += std::abs(v[i] - v[i - 1]);
  return sum / double(v.size() - 1);
}

double rms(const std::vector<int16_t>& v) {
  double sum = 0;
  for (int16_t s : v) sum += double(s) * s;
  return std::sqrt(sum / double(v.size()));
}

TEST(forge_Ambience, LoopsRepeatFromTheirStartWithoutASeam) {
  for (const std::string& name : AmbienceNames()) {
    SCOPED_TRACE(name);
    const std::vector<int16_t> pcm = SynthesiseAmbience(name);
    ASSERT_FALSE(pcm.empty());
    EXPECT_EQ(pcm.size() % 28, 0u) << "padding after the last sample would be heard at every turn";
    EXPECT_GE(pcm.size(), 2u * 22050) << "a few seconds, so the repetition is not obvious";
    const fileio::ADPCMSample s = fileio::DecodeSPUADPCM(EncodeSPUADPCM(pcm, true));
    ASSERT_EQ(s.Samples.size(), pcm.size());
    EXPECT_EQ(s.LoopStart, 0);
    EXPECT_TRUE(s.Repeats);
    EXPECT_GT(rms(s.Samples), 100.0) << "audible";
    // The jump from the last sample back to the first is no bigger than a typical step.
    const double seam = std::abs(s.Samples.back() - s.Samples.front());
    EXPECT_LE(seam, 3.0 * meanStep(s.Samples)) << "seam " << seam << ", mean step " << meanStep(s.Samples);
    // The same loop every run.
    EXPECT_EQ(SynthesiseAmbience(name), pcm);
  }
  EXPECT_TRUE(SynthesiseAmbience("rain").empty());
}

TEST(forge_Ambience, RoomsSoundDifferentAndTheGatePlaysOnce) {
  std::set<std::vector<int16_t>> loops;
  for (const std::string& name : AmbienceNames()) loops.insert(SynthesiseAmbience(name));
  EXPECT_EQ(loops.size(), AmbienceNames().size());
  const std::vector<int16_t> gate = SynthesiseEffect("gate");
  ASSERT_FALSE(gate.empty());
  const fileio::ADPCMSample s = fileio::DecodeSPUADPCM(EncodeSPUADPCM(gate));
  EXPECT_FALSE(s.Repeats);
  EXPECT_EQ(s.LoopStart, -1);
  EXPECT_GT(rms(s.Samples), 1000.0);
  // A grind first, and a clunk after it: both halves carry sound.
  const std::vector<int16_t> first(s.Samples.begin(), s.Samples.begin() + 22050 / 2),
      clunk(s.Samples.begin() + 22050 * 115 / 100, s.Samples.begin() + 22050 * 130 / 100);
  EXPECT_GT(rms(first), 500.0);
  EXPECT_GT(rms(clunk), 500.0);
  EXPECT_TRUE(SynthesiseEffect("bell").empty());
}

// The characters' sounds: a chime struck twice that rings out, and a short swing, both heard.
TEST(forge_Ambience, CharacterSoundsAreHeard) {
  const std::vector<int16_t> chime = SynthesiseEffect("chime");
  const std::vector<int16_t> swing = SynthesiseEffect("swing");
  ASSERT_EQ(chime.size(), 22050u * 12 / 10);
  ASSERT_EQ(swing.size(), static_cast<size_t>(0.45 * 22050));
  // Loudest at the strikes, fading: the second half is quieter than the first tenth.
  const std::vector<int16_t> strike(chime.begin(), chime.begin() + 2205), tail(chime.begin() + 13230, chime.end());
  EXPECT_GT(rms(strike), 2.0 * rms(tail));
  EXPECT_GT(rms(tail), 100.0) << "it rings on";
  // The swing rises and falls: its middle is louder than its ends.
  const size_t third = swing.size() / 3;
  const std::vector<int16_t> start(swing.begin(), swing.begin() + static_cast<std::ptrdiff_t>(third / 2)),
      middle(swing.begin() + static_cast<std::ptrdiff_t>(third), swing.begin() + static_cast<std::ptrdiff_t>(2 * third));
  EXPECT_GT(rms(middle), 2.0 * rms(start));
}

// A footstep keeps its one-shot flags: the encoder's loop flags are only for the ambience.
TEST(forge_Ambience, OneShotSamplesEndWithoutRepeating) {
  const std::vector<int16_t> pcm(100, 1000);
  const std::vector<uint8_t> once = EncodeSPUADPCM(pcm), loop = EncodeSPUADPCM(pcm, true);
  ASSERT_EQ(once.size(), loop.size());
  const size_t last = once.size() - 16;
  EXPECT_EQ(once[1], 0x00);
  EXPECT_EQ(once[last + 1], fileio::kADPCMFlagEnd);
  EXPECT_EQ(loop[1], fileio::kADPCMFlagLoopStart);
  EXPECT_EQ(loop[last + 1], fileio::kADPCMFlagEnd | fileio::kADPCMFlagRepeat);
}

}  // namespace
}  // namespace dh::forge
