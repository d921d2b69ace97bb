// The sound output on OpenAL Soft's file-writing backend: what mute does to steps that sound and
// steps asked for while muted, and the room's ambience looping and fading out.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/soundoutput.hpp"

namespace dh::audio {
namespace {

namespace fs = std::filesystem;

// OpenAL Soft reads its configuration once, when the first device opens: every test of this
// program records through the same settings into the same file, which each opening starts anew.
struct Recorder {
  fs::path Dir = fs::temp_directory_path() / ("dh_soundoutput_" + std::to_string(::getpid()));
  fs::path Wav = Dir / "out.wav";
  Recorder() {
    fs::create_directories(Dir);
    const fs::path conf = Dir / "alsoft.conf";
    std::ofstream(conf) << "[general]\nchannels = mono\nfrequency = 22050\n[wave]\nfile = " << Wav.string() << "\n";
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
  }
  ~Recorder() {
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
  }
};

const Recorder& recorder() {
  static const Recorder r;
  return r;
}

// A step long enough to still be sounding while the test looks at it.
StepSound longStep() {
  StepSound s;
  s.Samples.assign(static_cast<size_t>(s.SampleRate) * 3, 0);
  for (size_t i = 0; i < s.Samples.size(); ++i) s.Samples[i] = static_cast<int16_t>((i % 64) * 400 - 12800);
  return s;
}

TEST(audio_SoundOutput, MutingCutsSoundingStepsAndStartsNoNewOnes) {
  (void)recorder();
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
}

// The recording's loudness in 10 ms windows (root mean square, 0..1). The backend writes 16-bit
// or float samples; the test asks for one channel.
std::vector<float> envelopeOf(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
    return v;
  };
  std::vector<float> samples;
  int rate = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    size_t size = le(at + 4, 4);
    if (id == "fmt ") {
      rate = static_cast<int>(le(at + 12, 4));
      bits = static_cast<int>(le(at + 22, 2));
    }
    if (id == "data") {
      // A size never filled in runs to the end of the file.
      size = std::min(size == 0 ? b.size() : size, b.size() - (at + 8));
      for (size_t s = at + 8; s + static_cast<size_t>(bits / 8) <= at + 8 + size; s += static_cast<size_t>(bits / 8)) {
        if (bits == 16) samples.push_back(static_cast<int16_t>(le(s, 2)) / 32768.0f);
        if (bits == 32) {
          const uint32_t u = le(s, 4);
          float v;
          std::memcpy(&v, &u, 4);
          samples.push_back(v);
        }
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  std::vector<float> out;
  const size_t window = static_cast<size_t>(std::max(rate / 100, 1));
  for (size_t w = 0; w + window <= samples.size(); w += window) {
    double sum = 0;
    for (size_t i = w; i < w + window; ++i) sum += double(samples[i]) * samples[i];
    out.push_back(static_cast<float>(std::sqrt(sum / double(window))));
  }
  return out;
}

TEST(audio_SoundOutput, AmbienceLoopsAtTheListenerAndFadesToSilenceWhenTheRoomChanges) {
  using namespace std::chrono_literals;
  const fs::path wav = recorder().Wav;
  auto opened = SoundOutput::Open(1.0f, false);
  if (!opened) GTEST_SKIP() << "OpenAL Soft's wave backend is not available: " << opened.error().message;
  SoundOutput& out = **opened;

  // A tenth of a second of a square wave: heard for longer only if it loops.
  StepSound hum;
  hum.Samples.resize(static_cast<size_t>(hum.SampleRate / 10));
  for (size_t i = 0; i < hum.Samples.size(); ++i) hum.Samples[i] = (i / 25) % 2 ? 12000 : -12000;
  out.SetRoomSounds({{4, hum}});
  // The listener far from the origin: the ambience is heard at the listener, not placed anywhere.
  out.SetListener({40000, 0, 40000}, {40000, 0, 0});

  out.StartAmbience(9, 1.0f);
  EXPECT_EQ(out.AmbienceProgram(), -1) << "the room has no program 9";
  out.StartAmbience(4, 0.5f);
  EXPECT_EQ(out.AmbienceProgram(), 4);
  EXPECT_FLOAT_EQ(out.AmbienceGain(), 0.5f);
  out.StartAmbience(4, 1.0f);  // the same program again only changes the volume
  EXPECT_FLOAT_EQ(out.AmbienceGain(), 1.0f);
  std::this_thread::sleep_for(600ms);
  // The player's ambience level scales what the scripts ask, and gives it back unchanged (after
  // the stretch of the recording judged below).
  out.SetAmbienceLevel(0.25f);
  EXPECT_FLOAT_EQ(out.AmbienceGain(), 0.25f);
  out.SetAmbienceLevel(1.0f);
  EXPECT_FLOAT_EQ(out.AmbienceGain(), 1.0f);

  // The room changes: its sounds go, the ambience fades on its own copy.
  out.FadeOutAmbience();
  out.SetRoomSounds({});
  EXPECT_EQ(out.AmbienceProgram(), -1);
  EXPECT_TRUE(out.AmbienceFading());
  float lastGain = out.FadingGain();
  EXPECT_FLOAT_EQ(lastGain, 1.0f);
  for (int i = 0; i < 12; ++i) {
    std::this_thread::sleep_for(50ms);
    out.Update(0.05);
    if (out.AmbienceFading()) {
      EXPECT_LT(out.FadingGain(), lastGain) << "step " << i;
      lastGain = out.FadingGain();
    }
  }
  EXPECT_FALSE(out.AmbienceFading()) << "half a second of updates ends the fade";
  EXPECT_EQ(out.FadingGain(), 0.0f);
  std::this_thread::sleep_for(300ms);
  opened->reset();  // closes the recording

  const std::vector<float> env = envelopeOf(wav);
  ASSERT_GT(env.size(), 100u) << "the recording is too short to judge";
  const auto first = std::find_if(env.begin(), env.end(), [](float v) { return v > 0.05f; });
  ASSERT_NE(first, env.end()) << "the ambience was never heard";
  const size_t start = static_cast<size_t>(first - env.begin());
  // Loud without a gap for 0.4 s (four times the sample's length): it loops. The first windows
  // may still hold the start at half volume, raised at once.
  ASSERT_LT(start + 40, env.size());
  const float steady = env[start + 20];
  for (size_t w = start + 5; w < start + 40; ++w) EXPECT_GT(env[w], 0.5f * steady) << "window " << w;
  // It fades rather than stopping: levels between full and silence, then silence at the end.
  const size_t between = static_cast<size_t>(
      std::count_if(env.begin() + static_cast<std::ptrdiff_t>(start), env.end(),
                    [&](float v) { return v > 0.15f * steady && v < 0.85f * steady; }));
  EXPECT_GE(between, 10u) << "a fade of half a second passes through many levels";
  for (size_t w = env.size() - 15; w < env.size(); ++w) EXPECT_LT(env[w], 0.01f) << "window " << w;
}

TEST(audio_SoundOutput, MutingLeavesTheAmbienceSetForWhenSoundComesBack) {
  (void)recorder();
  auto opened = SoundOutput::Open(1.0f, true);
  if (!opened) GTEST_SKIP() << "OpenAL Soft's wave backend is not available: " << opened.error().message;
  SoundOutput& out = **opened;
  out.SetRoomSounds({{2, longStep()}});
  out.StartAmbience(2, 1.0f);
  EXPECT_EQ(out.AmbienceProgram(), 2);
  out.PlayEffect(2, {0, 0, 0}, 1.0f);
  EXPECT_EQ(out.Playing(), 0) << "no effect starts while muted";
  out.SetMuted(false);
  EXPECT_EQ(out.AmbienceProgram(), 2);
  out.PlayEffect(2, {0, 0, 0}, 0.5f);
  EXPECT_EQ(out.Playing(), 1);
  out.StopAmbience();
  EXPECT_EQ(out.AmbienceProgram(), -1);
}

}  // namespace
}  // namespace dh::audio
