// What SeOn and SceBgmControl ask the sound output for, read from their operands.
#include <gtest/gtest.h>

#include <vector>

#include "audio/soundcommands.hpp"

namespace dh::audio {
namespace {

// Coordinates are signed 16-bit numbers with the low byte first, and the volume is a fraction of
// 127.
TEST(audio_SoundCommands, SeOnNamesProgramVolumeAndPosition) {
  // Program 3, volume 64, X = -2, Y = -1800 (up is negative), Z = 12345; bytes 3, 10, 11 unused.
  const std::vector<uint8_t> bytes = {0x36, 3, 64, 0xAA, 0xFE, 0xFF, 0xF8, 0xF8, 0x39, 0x30, 0xBB, 0xCC};
  const auto r = ReadSeOn(bytes);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Program, 3);
  EXPECT_FLOAT_EQ(r->Volume, 64.0f / 127.0f);
  EXPECT_EQ(r->Position, glm::vec3(-2.0f, -1800.0f, 12345.0f));

  struct Case {
    uint8_t volume;
    float expected;
  };
  // Zero means full volume here, not silence, and anything above 127 is held to 1. The smallest
  // volume that can be asked for is therefore 1/127.
  for (const Case& c : std::vector<Case>{{0, 1.0f}, {127, 1.0f}, {255, 1.0f}, {1, 1.0f / 127.0f}}) {
    std::vector<uint8_t> b = bytes;
    b[2] = c.volume;
    EXPECT_FLOAT_EQ(ReadSeOn(b)->Volume, c.expected) << int(c.volume);
  }
  // One byte short is refused, although the missing byte is an unused one.
  EXPECT_FALSE(ReadSeOn(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 11)).has_value());
}

TEST(audio_SoundCommands, SceBgmControlStopsStartsOrSetsTheVolume) {
  struct Case {
    uint8_t operation, left, right;
    AmbienceOperation expected;
    float volume;
  };
  // The louder side decides: 40 and 100 give 100/127, 90 and 30 give 90/127. Zero on both sides
  // depends on the operation, full volume for a start but silence for a volume change. An unknown
  // operation becomes None.
  const std::vector<Case> cases = {
      {0, 0, 0, AmbienceOperation::Stop, 0.0f},
      {1, 0, 0, AmbienceOperation::Start, 1.0f},  // no volume when starting is full volume
      {1, 40, 100, AmbienceOperation::Start, 100.0f / 127.0f},
      {2, 90, 30, AmbienceOperation::SetVolume, 90.0f / 127.0f},
      {2, 0, 0, AmbienceOperation::SetVolume, 0.0f},  // turning it right down is allowed
      {7, 127, 127, AmbienceOperation::None, 1.0f},
  };
  for (const Case& c : cases) {
    fileio::ScriptInstrSceBgmControl instr;
    instr.Opcode = 0x51;
    instr.Id = 5;
    instr.Operation = c.operation;
    instr.Type = 9;
    instr.LeftVolume = c.left;
    instr.RightVolume = c.right;
    const AmbienceRequest r = ReadSceBgmControl(instr);
    EXPECT_EQ(r.Operation, c.expected) << int(c.operation);
    // The program comes from Id, whatever the operation.
    EXPECT_EQ(r.Program, 5);
    EXPECT_FLOAT_EQ(r.Volume, c.volume) << int(c.operation) << " " << int(c.left) << " " << int(c.right);
  }
}

}  // namespace
}  // namespace dh::audio
