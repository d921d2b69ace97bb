// The sound output on OpenAL Soft's file-writing backend: what mute does to steps that sound and
// steps asked for while muted.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "audio/soundoutput.hpp"

namespace dh::audio {
namespace {

namespace fs = std::filesystem;

// A step long enough to still be sounding while the test looks at it.
StepSound longStep() {
  StepSound s;
  s.Samples.assign(static_cast<size_t>(s.SampleRate) * 3, 0);
  for (size_t i = 0; i < s.Samples.size(); ++i) s.Samples[i] = static_cast<int16_t>((i % 64) * 400 - 12800);
  return s;
}

TEST(audio_SoundOutput, MutingCutsSoundingStepsAndStartsNoNewOnes) {
  const fs::path dir = fs::temp_directory_path() / ("dh_soundoutput_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path conf = dir / "alsoft.conf";
  std::ofstream(conf) << "[general]\nchannels = mono\nfrequency = 22050\n[wave]\nfile = " << (dir / "out.wav").string()
                      << "\n";
  setenv("ALSOFT_DRIVERS", "wave", 1);
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  auto opened = SoundOutput::Open(1.0f, false);
  if (!opened) GTEST_SKIP() << "OpenAL Soft's wave backend is not available: " << opened.error().message;
  SoundOutput& out = **opened;
  out.SetRoomSounds({{3, longStep()}});
  out.SetListener({0, 0, 0}, {0, 0, -1});

  out.PlayStep(3, {0, 0, -1000});
  EXPECT_EQ(out.Playing(), 1);
  out.PlayStep(7, {0, 0, -1000});  // no such sound in the room
  EXPECT_EQ(out.Playing(), 1);

  out.SetMuted(true);
  EXPECT_EQ(out.Playing(), 0) << "the step sounding when muted must stop, not go on unheard";
  out.PlayStep(3, {0, 0, -1000});
  EXPECT_EQ(out.Playing(), 0) << "a step asked for while muted must not start";
  out.SetMuted(false);
  EXPECT_EQ(out.Playing(), 0) << "unmuting brings nothing back";
  out.PlayStep(3, {0, 0, -1000});
  EXPECT_EQ(out.Playing(), 1);

  opened->reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dh::audio
