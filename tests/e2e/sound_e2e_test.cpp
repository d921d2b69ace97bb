// Sound in the real program, recorded through OpenAL Soft's file-writing backend: footsteps while
// the player walks, silence while it stands or the sound is muted, a brighter step on the hall's
// stone than on its carpet runner; and a machine without an audio device still plays the game,
// silently.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demodata.hpp"
#include "display.hpp"
#include "program.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The recording as mono samples in -1..1.
struct Recording {
  int Rate = 0;
  std::vector<float> Samples;
};

uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// Reads 16-bit or float WAV data of any channel count, mixed down to mono. A data chunk whose
// size was never filled in (the writer did not get to close the file) runs to the end of the file.
Recording ReadWav(const fs::path& path) {
  const std::string b = test::ReadFileText(path);
  Recording r;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return r;
  int format = 0, channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    size_t size = le(b, at + 4, 4);
    if (id == "fmt " && at + 24 <= b.size()) {
      format = static_cast<int>(le(b, at + 8, 2));
      channels = static_cast<int>(le(b, at + 10, 2));
      r.Rate = static_cast<int>(le(b, at + 12, 4));
      bits = static_cast<int>(le(b, at + 22, 2));
      if (format == 0xFFFE && at + 34 <= b.size()) format = static_cast<int>(le(b, at + 32, 2));  // extensible
    }
    if (id == "data") {
      size = std::min(size == 0 ? b.size() : size, b.size() - (at + 8));
      const size_t frame = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
      if (frame == 0) return r;
      for (size_t f = at + 8; f + frame <= at + 8 + size; f += frame) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
          const size_t s = f + static_cast<size_t>(c * bits / 8);
          if (format == 1 && bits == 16) sum += static_cast<int16_t>(le(b, s, 2)) / 32768.0f;
          if (format == 3 && bits == 32) {
            const uint32_t u = le(b, s, 4);
            float v;
            std::memcpy(&v, &u, 4);
            sum += v;
          }
        }
        r.Samples.push_back(sum / static_cast<float>(channels));
      }
      return r;
    }
    at += 8 + size + (size & 1);
  }
  return r;
}

// The recording in 10 ms windows.
constexpr int kWindowsPerSecond = 100;

std::vector<float> Envelope(const Recording& r) {
  const size_t window = static_cast<size_t>(r.Rate / kWindowsPerSecond);
  std::vector<float> out;
  for (size_t w = 0; w + window <= r.Samples.size(); w += window) {
    double sum = 0;
    for (size_t i = w; i < w + window; ++i) sum += double(r.Samples[i]) * r.Samples[i];
    out.push_back(static_cast<float>(std::sqrt(sum / double(window))));
  }
  return out;
}

// Windows where a step begins: louder than `threshold` and at least four times the window before
// (a footstep's attack is a few milliseconds), at least 60 ms after the last one.
std::vector<size_t> Onsets(const std::vector<float>& envelope, float threshold) {
  std::vector<size_t> out;
  for (size_t w = 1; w < envelope.size(); ++w) {
    if (envelope[w] < threshold || envelope[w] < 4 * envelope[w - 1]) continue;
    if (!out.empty() && w - out.back() < 6) continue;
    out.push_back(w);
  }
  return out;
}

std::string Describe(const std::vector<size_t>& onsets) {
  std::string out;
  for (size_t w : onsets) out += std::to_string(double(w) / kWindowsPerSecond).substr(0, 5) + " ";
  return out;
}

// Sign changes per sample in the windows from `first` to `last` louder than `threshold`: higher
// for a brighter sound.
double Brightness(const Recording& r, const std::vector<float>& envelope, size_t first, size_t last,
                  float threshold) {
  const size_t window = static_cast<size_t>(r.Rate / kWindowsPerSecond);
  size_t changes = 0, samples = 0;
  for (size_t w = first; w <= last && w < envelope.size(); ++w) {
    if (envelope[w] < threshold) continue;
    for (size_t i = w * window + 1; i < (w + 1) * window; ++i) changes += (r.Samples[i - 1] < 0) != (r.Samples[i] < 0);
    samples += window;
  }
  return samples == 0 ? 0.0 : double(changes) / double(samples);
}

void Hold(const std::string& key, double seconds) {
  test::Shell("xdotool mousemove 512 384 keydown " + key + " sleep " + std::to_string(seconds) + " keyup " + key);
}

class e2e_Sound : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data to run on";
    if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
    dir = std::make_unique<test::TempDir>("e2e_sound");
    ASSERT_TRUE(test::PrepareGameFolder(dir->path())) << test::ReadFileText(dir->path() / "forge.log");
  }
  // Title, then New Game: Down to the second option and Enter, again if a key was missed.
  bool StartNewGame(test::Program& program) {
    if (test::FindProgramWindow().empty()) return false;
    for (int attempt = 0; attempt < 6 && !Loaded(program); ++attempt) {
      std::this_thread::sleep_for(500ms);
      test::HoldKey("Down");
      std::this_thread::sleep_for(300ms);
      test::HoldKey("Return");
      std::this_thread::sleep_for(1000ms);
    }
    return Loaded(program);
  }
  static bool Loaded(const test::Program& program) {
    return program.Stdout().find("Loaded data/Pl0/RDP/ROOM1000.RDT") != std::string::npos;
  }
  std::unique_ptr<test::TempDir> dir;
};

TEST_F(e2e_Sound, StepsWhileWalkingSilenceWhileStandingOrMutedAndEachFloorItsOwnSound) {
  const fs::path wav = dir->path() / "out.wav";
  const fs::path conf = dir->path() / "alsoft.conf";
  std::ofstream(conf) << "[general]\nchannels = mono\nsample-type = int16\nfrequency = 22050\n"
                      << "[wave]\nfile = " << wav.string() << "\n";
  // The hall's draught would fill the silences this test listens for: it plays unheard.
  test::Program program(dir->path(), {"--ambience-volume", "0"}, DH_BINARY_DIR "/duskhaven",
                        {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", conf.string()}});
  ASSERT_TRUE(StartNewGame(program)) << program.Stdout() << program.Stderr();
  if (program.Stdout().find("Sound disabled: ") != std::string::npos) {
    GTEST_SKIP() << "OpenAL Soft's wave backend is not available here: " << program.Stdout();
  }
  // From the start (18800, 0, -3160), facing west along the hall's carpet runner: walk on it, stand,
  // turn to face south, walk off the runner onto the stone floor, stand, walk back on the stone.
  std::this_thread::sleep_for(1s);
  Hold("w", 1.2);
  std::this_thread::sleep_for(2s);
  Hold("d", 0.9);
  Hold("w", 1.2);
  std::this_thread::sleep_for(1s);
  // M mutes: walking back north is silent; M again and the steps are heard again.
  test::HoldKey("m");
  Hold("s", 1.0);
  test::HoldKey("m");
  Hold("s", 1.2);
  std::this_thread::sleep_for(1s);
  // Escape ends the program, which closes the recording properly.
  test::Shell("xdotool mousemove 512 384 keydown Escape sleep 0.3 keyup Escape");
  ASSERT_EQ(program.Wait(20s), 0) << program.Stderr();
  EXPECT_EQ(program.Stdout().find("Sound disabled"), std::string::npos) << program.Stdout();

  const Recording rec = ReadWav(wav);
  ASSERT_GT(rec.Rate, 0) << "no readable recording in " << wav;
  ASSERT_GT(rec.Samples.size(), size_t(rec.Rate) * 5) << "the recording is shorter than the run";
  float peak = 0;
  for (float s : rec.Samples) peak = std::max(peak, std::abs(s));
  ASSERT_GT(peak, 0.01f) << "the recording is silent";

  // Steps begin sharply; the three walks that are heard are groups of them, apart by the
  // standing, turning and muted walking (2 s or more each) and by nothing else.
  const std::vector<float> envelope = Envelope(rec);
  // Low enough that a step far from the camera still counts as one: the quiet between walks is
  // digital silence, so anything above it is a step.
  const float threshold = 0.005f * peak;
  const std::vector<size_t> onsets = Onsets(envelope, threshold);
  const std::string seen = "steps at (s): " + Describe(onsets);
  std::vector<std::vector<size_t>> walks;
  for (size_t w : onsets) {
    if (walks.empty() || w - walks.back().back() > kWindowsPerSecond * 3 / 2) walks.emplace_back();
    walks.back().push_back(w);
  }
  ASSERT_EQ(walks.size(), 3u) << seen;
  for (const auto& walk : walks) {
    // A foot every fifth of a second or so: a walk of a second has several steps.
    EXPECT_GE(walk.size(), 3u) << seen;
    EXPECT_LT(double(walk.back() - walk.front()) / kWindowsPerSecond, 3.0) << seen;
  }
  // Standing still, and walking muted, is silence, not merely quieter: nothing from 0.3 s after a
  // walk's last step to its next walk's first.
  for (size_t k = 0; k + 1 < walks.size(); ++k) {
    const size_t quietFrom = walks[k].back() + 30, quietTo = walks[k + 1].front();
    EXPECT_GT(double(quietTo - walks[k].back()) / kWindowsPerSecond, 1.8) << seen;
    float loudest = 0;
    size_t at = quietFrom;
    for (size_t w = quietFrom; w < quietTo; ++w) {
      if (envelope[w] > loudest) loudest = envelope[w], at = w;
    }
    EXPECT_LT(loudest, threshold) << "at " << double(at) / kWindowsPerSecond << " s; " << seen;
  }
  // The stone steps are much brighter than the carpet's (about ten times as many sign changes).
  const double carpet = Brightness(rec, envelope, walks[0].front(), walks[0].back() + 20, threshold);
  const double stone = Brightness(rec, envelope, walks[1].front(), walks[1].back() + 20, threshold);
  EXPECT_GT(stone, 3 * carpet) << "carpet " << carpet << ", stone " << stone;
}

// The hall's script starts its ambience, a draught that loops for as long as the player stands in
// the hall; M silences it with everything else.
TEST_F(e2e_Sound, TheHallsAmbienceLoopsWhileThePlayerStandsAndMuteSilencesIt) {
  const fs::path wav = dir->path() / "out.wav";
  const fs::path conf = dir->path() / "alsoft.conf";
  std::ofstream(conf) << "[general]\nchannels = mono\nsample-type = int16\nfrequency = 22050\n"
                      << "[wave]\nfile = " << wav.string() << "\n";
  test::Program program(dir->path(), {}, DH_BINARY_DIR "/duskhaven",
                        {{"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", conf.string()}});
  ASSERT_TRUE(StartNewGame(program)) << program.Stdout() << program.Stderr();
  if (program.Stdout().find("Sound disabled: ") != std::string::npos) {
    GTEST_SKIP() << "OpenAL Soft's wave backend is not available here: " << program.Stdout();
  }
  std::this_thread::sleep_for(3s);
  test::HoldKey("m");
  std::this_thread::sleep_for(1500ms);
  test::Shell("xdotool mousemove 512 384 keydown Escape sleep 0.3 keyup Escape");
  ASSERT_EQ(program.Wait(20s), 0) << program.Stderr();

  const Recording rec = ReadWav(wav);
  ASSERT_GT(rec.Rate, 0) << "no readable recording in " << wav;
  const std::vector<float> envelope = Envelope(rec);
  ASSERT_GT(envelope.size(), size_t(kWindowsPerSecond) * 4) << "the recording is shorter than the run";
  // After the first window the draught is clearly heard in (about -40 dB: a low wind, but far
  // above a mixer's rounding), it never stops until the mute, a second and a half later or more.
  const auto first = std::find_if(envelope.begin(), envelope.end(), [](float v) { return v > 0.01f; });
  ASSERT_NE(first, envelope.end()) << "the ambience was never heard";
  const size_t start = static_cast<size_t>(first - envelope.begin());
  const size_t mutedFrom = envelope.size() - kWindowsPerSecond;
  ASSERT_LT(start + 3 * kWindowsPerSecond / 2, mutedFrom) << "heard too late to judge";
  float quietest = 1.0f, loudest = 0.0f;
  for (size_t w = start + 10; w < start + 3 * kWindowsPerSecond / 2; ++w) {
    quietest = std::min(quietest, envelope[w]);
    loudest = std::max(loudest, envelope[w]);
  }
  EXPECT_GT(quietest, 0.0f) << "the ambience has a gap: it does not loop";
  // The last second is muted: at most a trace of the gain's ramp down, far below the draught.
  float mutedPeak = 0;
  for (size_t w = mutedFrom; w < envelope.size(); ++w) mutedPeak = std::max(mutedPeak, envelope[w]);
  EXPECT_LT(mutedPeak, 0.01f * loudest) << "muted, nothing is heard (the draught peaks at " << loudest << ")";
}

TEST_F(e2e_Sound, WithoutAnAudioDeviceTheGameSaysSoOnceAndPlays) {
  // An unknown backend opens nothing; the null backend opens a device that plays nothing.
  for (const char* drivers : {"no-such-backend", "null"}) {
    test::Program program(dir->path(), {}, DH_BINARY_DIR "/duskhaven", {{"ALSOFT_DRIVERS", drivers}});
    ASSERT_TRUE(StartNewGame(program)) << drivers << ": " << program.Stdout() << program.Stderr();
    const std::string out = program.Stdout();
    const size_t line = out.find("Sound disabled: ");
    ASSERT_NE(line, std::string::npos) << drivers << ": " << out;
    EXPECT_EQ(out.find("Sound disabled: ", line + 1), std::string::npos) << "said more than once: " << out;
    // The line comes once the window and menus are made, before the first room loads.
    EXPECT_LT(out.find("Validated game folders exist\n"), line);
    EXPECT_LT(line, out.find("Loaded data/Pl0/RDP/ROOM1000.RDT"));
    Hold("w", 0.5);  // walking without sound is no trouble either
    test::Shell("xdotool mousemove 512 384 keydown Escape sleep 0.3 keyup Escape");
    EXPECT_EQ(program.Wait(20s), 0) << drivers << ": " << program.Stderr();
  }
}

}  // namespace
}  // namespace dh
