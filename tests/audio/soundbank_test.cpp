#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/soundbank.hpp"
#include "fileio/adpcm.hpp"

namespace dh::audio {
namespace {

// One block whose first sample is `first` * 4096 and which ends the sample.
std::vector<uint8_t> oneBlock(int first) {
  std::vector<uint8_t> b(16, 0);
  b[1] = fileio::kADPCMFlagEnd;
  b[2] = static_cast<uint8_t>(first & 0xF);
  return b;
}

// Programs: 0 plays sample 2 (the second body: entry 1 of the size table is empty), 1 has no
// tones, 2 names an empty table entry, 3 names an entry past the table. The bank says it has
// four programs with tones.
fileio::VABOutput bank() {
  fileio::VABOutput b;
  b.Header.Header.ProgramCount = 4;
  b.Header.Header.MasterVolume = 127;
  b.Header.Programs.resize(fileio::kVABProgramSlots);
  b.Header.Tones.resize(4 * fileio::kVABTonesPerProgram);
  const std::vector<std::pair<int, int>> programTones = {{1, 3}, {0, 1}, {1, 1}, {1, 40}};  // tones, first tone's Vag
  for (size_t p = 0; p < programTones.size(); ++p) {
    b.Header.Programs[p].Tones = static_cast<uint8_t>(programTones[p].first);
    b.Header.Programs[p].Volume = 127;
    b.Header.Tones[p * 16].Vag = static_cast<int16_t>(programTones[p].second);
    b.Header.Tones[p * 16].Volume = 127;
  }
  b.Header.Tones[0].Volume = 64;
  b.Header.Programs[0].Volume = 100;
  // Size table: the leading zero, an empty entry, two one-block samples.
  b.Header.AudioSizes = {0, 0, 2, 2};
  b.Data.RawADPCMData = {oneBlock(1), oneBlock(2)};
  return b;
}

TEST(audio_SoundBank, SoundEffectIsAProgramWhoseFirstToneNamesTheSample) {
  auto sound = ResolveSoundEffect(bank(), 0);
  ASSERT_TRUE(sound.ok()) << sound.error().message;
  // Vag 3 is the third table entry, the second body (the empty entry has none).
  ASSERT_EQ(sound->Samples.size(), 28u);
  EXPECT_EQ(sound->Samples[0], 2 * 4096);
  EXPECT_EQ(sound->SampleRate, kBankSampleRate);
  EXPECT_NEAR(sound->Gain, 100.0 / 127 * 64.0 / 127, 1e-6);
}

TEST(audio_SoundBank, UnresolvableSoundEffectsSayWhyAndAreListedOncePerRoom) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "program 1 has no tones"},
      {2, "names sample 1, which the bank does not hold"},
      {3, "names sample 40, which the bank does not hold"},
      {4, "the bank has no program 4 (it has 4)"},
      {200, "the bank has no program 200"},
  };
  for (const auto& [effect, message] : cases) {
    auto sound = ResolveSoundEffect(bank(), effect);
    ASSERT_FALSE(sound.ok()) << effect;
    EXPECT_NE(sound.error().message.find(message), std::string::npos) << sound.error().message;
  }
  // Areas sharing a sound resolve it once; each failing number is reported once.
  const std::vector<fileio::FLRSound> areas = {
      {0, 0, 10, 10, 0, 0}, {0, 0, 10, 10, 1, 0}, {0, 0, 10, 10, 0, 0}, {0, 0, 10, 10, 1, 0}, {0, 0, 10, 10, 9, 0}};
  const RoomStepSounds room = ResolveRoomStepSounds(bank(), areas);
  EXPECT_EQ(room.Sounds.size(), 1u);
  EXPECT_EQ(room.Sounds.count(0), 1u);
  ASSERT_EQ(room.Problems.size(), 2u);
  EXPECT_EQ(room.Problems[0], "floor sound 1 plays nothing: program 1 has no tones");
  EXPECT_EQ(room.Problems[1].rfind("floor sound 9 plays nothing: ", 0), 0u);
  // The same lines from a bank resolved once for the whole room.
  EXPECT_EQ(StepSoundProblems(bank(), areas, ResolveBankSounds(bank())), room.Problems);
}

// The characters' bank joins the room's sounds at 1000 + its program numbers; the room's own
// programs stay as they were, and an empty bank adds nothing.
TEST(audio_SoundBank, CharacterSoundsJoinTheRoomsAboveThem) {
  const std::map<int, StepSound> room = ResolveBankSounds(bank());
  ASSERT_EQ(room.size(), 1u);
  const std::map<int, StepSound> both = WithCharacterSounds(room, bank());
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both.count(0), 1u);
  ASSERT_EQ(both.count(1000), 1u);
  EXPECT_EQ(both.at(1000).Samples, room.at(0).Samples);
  EXPECT_EQ(WithCharacterSounds(room, fileio::VABOutput{}).size(), 1u);
}

}  // namespace
}  // namespace dh::audio
