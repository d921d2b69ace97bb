// Sound in the real program, recorded through OpenAL Soft's file-writing backend: footsteps while
// the player walks, silence while it stands, a brighter step on the hall's stone than on its
// carpet runner; and a machine without an audio device still plays the game, silently.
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

// A stretch of recording with sound in it.
struct Burst {
  size_t Begin = 0, End = 0;  // in samples
};

// Splits the recording into 10 ms windows and returns the runs of windows louder than
// `threshold` (RMS), joined across gaps shorter than 20 ms.
std::vector<Burst> Bursts(const Recording& r, float threshold) {
  const size_t window = static_cast<size_t>(r.Rate / 100);
  std::vector<Burst> out;
  for (size_t w = 0; w + window <= r.Samples.size(); w += window) {
    double sum = 0;
    for (size_t i = w; i < w + window; ++i) sum += double(r.Samples[i]) * r.Samples[i];
    if (std::sqrt(sum / double(window)) < threshold) continue;
    if (!out.empty() && w - out.back().End <= 2 * window) {
      out.back().End = w + window;
    } else {
      out.push_back({w, w + window});
    }
  }
  return out;
}

// "begin+length" of each burst in seconds, for messages.
std::string Describe(const Recording& r, const std::vector<Burst>& bursts) {
  std::string out;
  for (const Burst& b : bursts) {
    out += std::to_string(double(b.Begin) / r.Rate).substr(0, 5) + "+" +
           std::to_string(double(b.End - b.Begin) / r.Rate).substr(0, 4) + " ";
  }
  return out;
}

// Sign changes per sample inside the bursts: higher for a brighter sound.
double Brightness(const Recording& r, const std::vector<Burst>& bursts) {
  size_t changes = 0, samples = 0;
  for (const Burst& b : bursts) {
    for (size_t i = b.Begin + 1; i < b.End; ++i) changes += (r.Samples[i - 1] < 0) != (r.Samples[i] < 0);
    samples += b.End - b.Begin;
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

TEST_F(e2e_Sound, StepsWhileWalkingSilenceWhileStandingAndEachFloorItsOwnSound) {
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
  // From the start (18800, 0, -3160), facing west along the hall's carpet runner: walk on it, stand,
  // turn to face south, walk off the runner onto the stone floor, stand.
  std::this_thread::sleep_for(1s);
  Hold("w", 1.2);
  std::this_thread::sleep_for(2s);
  Hold("d", 0.9);
  Hold("w", 1.2);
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

  // Steps are bursts of sound; the two walks are groups of them, apart by the standing and
  // turning (about 3 s) and by nothing else: no sound outside the walks.
  const std::vector<Burst> bursts = Bursts(rec, 0.02f * peak);
  const std::string seen = "bursts (seconds+length): " + Describe(rec, bursts);
  std::vector<std::vector<Burst>> walks;
  for (const Burst& b : bursts) {
    if (walks.empty() || b.Begin - walks.back().back().End > size_t(rec.Rate) * 3 / 2) walks.emplace_back();
    walks.back().push_back(b);
  }
  ASSERT_EQ(walks.size(), 2u) << seen;
  for (const auto& walk : walks) {
    // A foot every fifth of a second or so: a walk of a second or more has several separate steps.
    EXPECT_GE(walk.size(), 3u) << seen;
    const double seconds = double(walk.back().End - walk.front().Begin) / rec.Rate;
    EXPECT_GT(seconds, 0.5) << seen;
    EXPECT_LT(seconds, 3.0) << seen;
  }
  // Standing still is silence, not merely quieter.
  const size_t quietFrom = walks[0].back().End, quietTo = walks[1].front().Begin;
  EXPECT_GT(double(quietTo - quietFrom) / rec.Rate, 2.0) << seen;
  float loudestWhileStill = 0;
  for (size_t i = quietFrom + size_t(rec.Rate) / 5; i < quietTo; ++i)
    loudestWhileStill = std::max(loudestWhileStill, std::abs(rec.Samples[i]));
  EXPECT_LT(loudestWhileStill, 0.01f * peak) << seen;
  // The stone steps are much brighter than the carpet's (about ten times as many sign changes).
  const double carpet = Brightness(rec, walks[0]), stone = Brightness(rec, walks[1]);
  EXPECT_GT(stone, 3 * carpet) << "carpet " << carpet << ", stone " << stone;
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
