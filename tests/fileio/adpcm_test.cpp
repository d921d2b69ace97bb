#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/adpcm.hpp"

namespace dh::fileio {
namespace {

// A block of the given header and flag bytes whose 28 nibbles are `nibbles` (low nibble first),
// padded with zero nibbles.
std::vector<uint8_t> block(uint8_t shiftFilter, uint8_t flags, const std::vector<int>& nibbles) {
  std::vector<uint8_t> b(16, 0);
  b[0] = shiftFilter;
  b[1] = flags;
  for (size_t i = 0; i < nibbles.size(); ++i) b[2 + i / 2] |= static_cast<uint8_t>((nibbles[i] & 0xF) << (i % 2 ? 4 : 0));
  return b;
}

std::vector<uint8_t> join(std::vector<std::vector<uint8_t>> blocks) {
  std::vector<uint8_t> out;
  for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
  return out;
}

TEST(fileio_ADPCM, FiltersAndShiftsDecodeKnownBlocks) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> expected;  // samples from index `at` on
    size_t at = 0;
  };
  const std::vector<Case> cases = {
      // Nibbles are the top four bits of a signed 16-bit value: 1, 2, -1, -8, 7.
      {"shift 0, no prediction", block(0x00, 0, {1, 2, 0xF, 8, 7}), {4096, 8192, -4096, -32768, 28672}},
      {"shift 12 keeps the nibble's own value", block(0x0C, 0, {7, 8, 1}), {7, -8, 1}},
      {"shifts above 12 act as 9", block(0x0D, 0, {1, 0xF}), {8, -8}},
      {"shift 4", block(0x04, 0, {1, 0xF}), {256, -256}},
      // s = nibble + (s1 * 60 + 32) >> 6: 4096, then 3840 (3840.5 rounded down), 3600.
      {"filter 1", block(0x10, 0, {1, 0, 0}), {4096, 3840, 3600}},
      // Negative history rounds down as well: -4096, -3840.
      {"filter 1 below zero", block(0x10, 0, {0xF, 0}), {-4096, -3840}},
      // s = nibble + (s1 * 115 - s2 * 52 + 32) >> 6: 4096, 7360, 9897.
      {"filter 2", block(0x20, 0, {1, 0, 0}), {4096, 7360, 9897}},
      // (98, -55): 4096, 6272, (6272 * 98 - 4096 * 55 + 32) >> 6 = 6084.
      {"filter 3", block(0x30, 0, {1, 0, 0}), {4096, 6272, 6084}},
      // (122, -60): 28672 + 54656 clamps to 32767.
      {"filter 4 clamps", block(0x40, 0, {7, 7}), {28672, 32767}},
      // Filters above 4 use filter 4.
      {"filter 7 acts as 4", block(0x70, 0, {7, 7}), {28672, 32767}},
      // The history carries across blocks: the second block predicts from the first's last sample.
      {"history across blocks",
       join({block(0x00, 0, std::vector<int>(28, 1)), block(0x10, kADPCMFlagEnd, {0})}),
       {4096, 3840},
       27},
  };
  for (const Case& c : cases) {
    const ADPCMSample s = DecodeSPUADPCM(c.bytes);
    ASSERT_GE(s.Samples.size(), c.at + c.expected.size()) << c.name;
    const auto from = s.Samples.begin() + static_cast<long>(c.at);
    EXPECT_EQ(std::vector<int16_t>(from, from + static_cast<long>(c.expected.size())), c.expected) << c.name;
  }
}

TEST(fileio_ADPCM, FlagsEndTheSampleAndMarkItsLoop) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t samples;
    int64_t loopStart;
    bool repeats;
  };
  const auto b = [](uint8_t flags) { return block(0x00, flags, {1}); };
  const std::vector<Case> cases = {
      {"end on the first block: the rest is not part of it", join({b(kADPCMFlagEnd), b(0), b(0)}), 28, -1, false},
      {"no end flag: every whole block, a cut-off tail ignored",
       [&] {
         auto v = join({b(0), b(0)});
         v.resize(v.size() + 9, 0x11);
         return v;
       }(),
       56, -1, false},
      {"loop start on block 1, end with repeat on block 2",
       join({b(0), b(kADPCMFlagLoopStart), b(kADPCMFlagEnd | kADPCMFlagRepeat), b(0)}), 84, 28, true},
      {"end without repeat is a one-shot even after a loop start",
       join({b(kADPCMFlagLoopStart), b(kADPCMFlagEnd)}), 56, 0, false},
      {"nothing at all", {}, 0, -1, false},
  };
  for (const Case& c : cases) {
    const ADPCMSample s = DecodeSPUADPCM(c.bytes);
    EXPECT_EQ(s.Samples.size(), c.samples) << c.name;
    EXPECT_EQ(s.LoopStart, c.loopStart) << c.name;
    EXPECT_EQ(s.Repeats, c.repeats) << c.name;
  }
}

}  // namespace
}  // namespace dh::fileio
