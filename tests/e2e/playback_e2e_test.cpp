// The real program's command line, screenshots, full screen, and recording and replaying play,
// over the forged demo data.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demodata.hpp"
#include "demogame.hpp"
#include "display.hpp"
#include "formats/png_io.hpp"
#include "program.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::Program;
using test::ReadFileText;
using test::Shell;

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Polls until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

// The lines of `text` that match `re`, each reduced to its first capture group.
std::vector<std::string> matches(const std::string& text, const std::string& re) {
  std::vector<std::string> out;
  const std::regex r(re);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), r); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1]);
  }
  return out;
}

bool isBlack(const forge::RGBAImage& img, int x, int y) {
  const uint8_t* p = &img.Pixels[(size_t(y) * img.Width + x) * 4];
  return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// Share of pixels in a column range that are not black.
double litShare(const forge::RGBAImage& img, int x0, int x1) {
  int lit = 0;
  for (int y = 0; y < img.Height; ++y)
    for (int x = x0; x < x1; ++x) lit += !isBlack(img, x, y);
  return double(lit) / (double(img.Height) * (x1 - x0));
}

TEST(e2e_Options, HelpVersionAndBadOptions) {
  test::TempDir dir("e2e_options");
  {
    Program p(dir.path(), {"--help"});
    ASSERT_EQ(p.Wait(20s), 0);
    EXPECT_EQ(p.Stdout().rfind("Usage: duskhaven [--data DIR]", 0), 0u) << p.Stdout();
    EXPECT_EQ(p.Stderr(), "");
  }
  {
    Program p(dir.path(), {"--version"});
    ASSERT_EQ(p.Wait(20s), 0);
    EXPECT_TRUE(std::regex_match(p.Stdout(), std::regex("duskhaven \\S+\n"))) << p.Stdout();
  }
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--max-fps", "fast"}, "duskhaven: --max-fps: \"fast\" is not a whole number"},
      {{"--windowed"}, "duskhaven: unknown option --windowed"},
      {{"--data", (dir.path() / "nowhere").string()}, "duskhaven: --data: cannot use the folder"},
  };
  for (const auto& [args, message] : bad) {
    Program p(dir.path(), args);
    ASSERT_EQ(p.Wait(20s), 2) << args[0];
    EXPECT_EQ(p.Stdout(), "");
    const std::string err = p.Stderr();
    EXPECT_EQ(err.rfind(message, 0), 0u) << err;
    EXPECT_NE(err.find("\nUsage: duskhaven"), std::string::npos) << err;
  }
}

// A damaged recording stops the program before anything else happens, naming the file and line.
TEST(e2e_Options, DamagedReplayNamesFileAndLine) {
  test::TempDir dir("e2e_badreplay");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"duskhaven-replay 1\n0\n0.016 jump\n", "bad.replay:3: unknown action \"jump\""},
      {"duskhaven-replay 1\n0\n0.016 forw", "bad.replay:3: the line is cut off"},
      {"\x89PNG\r\n\x1a\n", "bad.replay:1: not a recording"},
  };
  for (const auto& [text, message] : cases) {
    writeText(dir.path() / "bad.replay", text);
    Program p(dir.path(), {"--replay", "bad.replay"});
    ASSERT_EQ(p.Wait(20s), 1) << message;
    EXPECT_EQ(p.Stdout(), "");
    const std::string err = p.Stderr();
    EXPECT_TRUE(std::regex_match(err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} .*\n)"))) << err;
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
}

class e2e_Playback : public test::DemoGameTest {
 protected:

  // A running program's window, with keys going to it.
  static void hold(const std::string& keys) { Shell("xdotool mousemove 512 384 " + keys); }

  // Presses `key` until `seen` holds (a press can fall between two frames on a busy machine).
  static bool pressUntil(const std::string& key, const std::function<bool()>& seen) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::this_thread::sleep_for(300ms);  // past the menu delay of the previous key
      test::HoldKey(key);
      if (waitUntil(seen, 3s)) return true;
    }
    return false;
  }

};

TEST_F(e2e_Playback, F12SavesTheWindowAndAFailedSaveIsReported) {
  Program program(game);
  ASSERT_FALSE(test::FindProgramWindow().empty()) << program.Stderr();
  std::this_thread::sleep_for(1s);  // the title page is up

  std::vector<std::string> saved;
  ASSERT_TRUE(pressUntil("F12", [&] {
    saved = matches(program.Stdout(), "Saved screenshot (screenshots/duskhaven-\\d{8}-\\d{6}-\\d{3}\\.png)\n");
    return !saved.empty();
  })) << program.Stdout() << program.Stderr();
  auto png = forge::LoadPNG((game / saved[0]).string());
  ASSERT_TRUE(png.ok()) << png.error().message;
  ASSERT_EQ(png->Width, 1024);
  ASSERT_EQ(png->Height, 768);
  // The same picture the X server shows, the right way up.
  Shell("import -window root -crop 1024x768+0+0 '" + (dir->path() / "x.png").string() + "' 2>/dev/null");
  auto shown = forge::LoadPNG((dir->path() / "x.png").string());
  ASSERT_TRUE(shown.ok()) << shown.error().message;
  ASSERT_EQ(shown->Pixels.size(), png->Pixels.size());
  size_t differ = 0;
  for (size_t i = 0; i < png->Pixels.size(); i += 4) differ += !std::equal(&png->Pixels[i], &png->Pixels[i] + 3, &shown->Pixels[i]);
  EXPECT_LT(differ, png->Pixels.size() / 4 / 100) << "pixels unlike the window";
  EXPECT_GT(litShare(*png, 0, 1024), 0.5) << "the screenshot is mostly black";
  EXPECT_FALSE(fs::exists(game / "data" / "screenshots"));

  // A file where the folder should be: one line says why, and the game goes on.
  fs::remove_all(game / "screenshots");
  writeText(game / "screenshots", "");
  std::string err;
  ASSERT_TRUE(pressUntil("F12", [&] {
    err = program.Stderr();
    return err.find("Could not save screenshot screenshots/duskhaven-") != std::string::npos;
  })) << err;
  EXPECT_TRUE(std::regex_search(err, std::regex(R"(\d{2}:\d{2}:\d{2} Could not save screenshot screenshots/duskhaven-\S+\.png: cannot create the folder screenshots: .+\n)"))) << err;
  ASSERT_TRUE(program.Running());
  test::HoldKey("Escape");
  EXPECT_EQ(program.Wait(20s), 0);
}

TEST_F(e2e_Playback, FullScreenKeepsTheShapeBetweenBlackBars) {
  // A 16:10 screen: the 4:3 picture leaves bars left and right.
  test::XvfbServer wide("1280x800x24");
  if (wide.Display().empty()) GTEST_SKIP() << "no Xvfb for a second screen";
  test::ScopedDisplay onWide(wide.Display());
  Program program(game, {"--fullscreen"});
  ASSERT_FALSE(test::FindProgramWindow().empty()) << program.Stderr();
  std::this_thread::sleep_for(1s);

  auto shoot = [&](int expectWidth) {
    const size_t before = matches(program.Stdout(), "Saved screenshot (\\S+)\n").size();
    std::vector<std::string> saved;
    EXPECT_TRUE(pressUntil("F12", [&] {
      saved = matches(program.Stdout(), "Saved screenshot (\\S+)\n");
      return saved.size() > before;
    })) << program.Stderr();
    auto png = saved.size() > before ? forge::LoadPNG((game / saved.back()).string())
                                     : base::Result<forge::RGBAImage>(base::Error("none"));
    EXPECT_TRUE(png.ok() && png->Width == expectWidth) << (png.ok() ? png->Width : -1);
    return png.ok() ? *png : forge::RGBAImage{};
  };

  const forge::RGBAImage full = shoot(1280);
  ASSERT_EQ(full.Height, 800);
  // 800 * 4 / 3 = 1066 wide, centred: columns 0-106 and 1173-1279 are bars.
  EXPECT_EQ(litShare(full, 0, 107), 0.0);
  EXPECT_EQ(litShare(full, 1173, 1280), 0.0);
  EXPECT_GT(litShare(full, 107, 117), 0.2) << "the picture does not start right after the left bar";
  EXPECT_GT(litShare(full, 1163, 1173), 0.2) << "the picture does not reach the right bar";

  // Alt+Enter: back to the 1024 x 768 window, and the title menu did not take it as Enter.
  hold("keydown alt keydown Return sleep 0.12 keyup Return keyup alt");
  ASSERT_TRUE(waitUntil([] { return !Shell("xdotool search --name '^Duskhaven$' getwindowgeometry | grep 1024x768").empty(); }, 5s));
  const forge::RGBAImage windowed = shoot(1024);
  EXPECT_EQ(windowed.Height, 768);
  EXPECT_GT(litShare(windowed, 0, 10), 0.2) << "a windowed picture has no bars";

  // F11: full screen again, showing exactly what it showed before.
  hold("keydown F11 sleep 0.12 keyup F11");
  ASSERT_TRUE(waitUntil([] { return !Shell("xdotool search --name '^Duskhaven$' getwindowgeometry | grep 1280x800").empty(); }, 5s));
  const forge::RGBAImage again = shoot(1280);
  EXPECT_TRUE(again.Pixels == full.Pixels) << "full screen shows something else the second time";
  test::HoldKey("Escape");
  EXPECT_EQ(program.Wait(20s), 0);
}

// Live play recorded, then replayed while recording again: the second recording is the first,
// byte for byte, and the replay ends in the game where the player walked.
TEST_F(e2e_Playback, ARecordingReplaysToTheSameFrames) {
  {
    Program program(game, {"--record", "play.replay"});
    ASSERT_FALSE(test::FindProgramWindow().empty()) << program.Stderr();
    std::this_thread::sleep_for(1s);
    // Down to "new game", Enter, until the entrance hall loads.
    const auto loaded = [&] { return program.Stdout().find("Loaded data/Pl0/RDP/ROOM1000.RDT") != std::string::npos; };
    for (int attempt = 0; attempt < 5 && !loaded(); ++attempt) {
      test::HoldKey("Down");
      std::this_thread::sleep_for(400ms);
      test::HoldKey("Return");
      waitUntil(loaded, 2s);
    }
    ASSERT_TRUE(loaded()) << program.Stdout();
    hold("keydown w sleep 0.6 keyup w");
    std::this_thread::sleep_for(300ms);
    test::HoldKey("Escape");
    ASSERT_EQ(program.Wait(20s), 0) << program.Stderr();
  }
  const std::string recording = ReadFileText(game / "play.replay");
  ASSERT_EQ(recording.rfind("duskhaven-replay 1\n", 0), 0u);
  EXPECT_NE(recording.find(" forward\n"), std::string::npos);
  EXPECT_NE(recording.find(" quit\n"), std::string::npos);

  // Replayed from another folder, so the file names are taken from there.
  const fs::path elsewhere = dir->path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::copy_file(game / "play.replay", elsewhere / "play.replay");
  Program replay(elsewhere, {"--data", game.string(), "--replay", "play.replay", "--record", "again.replay",
                             "--exit-after-replay", "--vsync", "off", "--max-fps", "0"});
  ASSERT_EQ(replay.Wait(120s), 0) << replay.Stderr();
  EXPECT_EQ(ReadFileText(elsewhere / "again.replay"), recording);
  std::smatch m;
  const std::string out = replay.Stdout();
  ASSERT_TRUE(std::regex_search(out, m,
                                std::regex("Replay finished frame \\d+ state 1 room data/Pl0/RDP/ROOM1000.RDT camera "
                                           "\\d+ position (\\S+) 0 (\\S+) angle 180 items \\S+\n")))
      << out;
  // Facing west from the start at (18800, 0, -3160).
  EXPECT_LT(std::stod(m[1]), 18800.0 - 1000) << "the replayed player did not walk west";
  EXPECT_NEAR(std::stod(m[2]), -3160, 1);
}

// The demo's route (demo/route.replay) played to the end of the game, replayed twice at
// once: the rooms load in the route's order, the player ends in the study past the gate with the
// key and both emeralds, and both runs print the same final line and save the same pictures.
TEST_F(e2e_Playback, DemoRouteFinishesTheGameTheSameEveryRun) {
  const std::string route = DH_SOURCE_DIR "/demo/route.replay";
  std::vector<fs::path> runs = {dir->path() / "run1", dir->path() / "run2"};
  std::vector<std::unique_ptr<Program>> programs;
  for (const fs::path& run : runs) {
    fs::create_directories(run);
    programs.push_back(std::make_unique<Program>(
        run, std::vector<std::string>{"--data", game.string(), "--replay", route, "--exit-after-replay", "--vsync",
                                      "off", "--max-fps", "0", "--screenshot-at", "820:shots/study.png",
                                      "--screenshot-at", "3860:shots/end.png"}));
  }
  std::vector<std::string> finals;
  for (size_t i = 0; i < runs.size(); ++i) {
    ASSERT_EQ(programs[i]->Wait(1200s), 0) << programs[i]->Stderr();
    const std::string out = programs[i]->Stdout();
    EXPECT_EQ(matches(out, "Loaded data/Pl0/RDP/ROOM(\\d+)\\.RDT\n"),
              (std::vector<std::string>{"1000", "1020", "1000", "1010", "1020"}));
    const auto final = matches(out, "(Replay finished frame .*)\n");
    ASSERT_EQ(final.size(), 1u) << out;
    finals.push_back(final[0]);
    for (const char* shot : {"shots/study.png", "shots/end.png"}) {
      EXPECT_NE(out.find(std::string("Saved screenshot ") + (runs[i] / shot).string() + "\n"), std::string::npos) << out;
    }
  }
  EXPECT_EQ(finals[0], finals[1]);
  // Through the raised gate into the study, arriving at (-25200, 0, 15600), with the starting
  // items, the brass key (type 4) and both emeralds (type 3) in the slots after them.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(finals[0], m,
                               std::regex("Replay finished frame \\d+ state 1 room data/Pl0/RDP/ROOM1020\\.RDT "
                                          "camera \\d+ position (\\S+) (\\S+) (\\S+) angle \\S+ items (\\S+)")))
      << finals[0];
  EXPECT_NEAR(std::stod(m[1]), -25200, 400);
  EXPECT_EQ(std::stod(m[2]), 0);
  EXPECT_NEAR(std::stod(m[3]), 15600, 400);
  EXPECT_EQ(m[4], "2:18,1:1,4:1,3:2,47:1");
  for (const char* shot : {"shots/study.png", "shots/end.png"}) {
    const std::string a = ReadFileText(runs[0] / shot), b = ReadFileText(runs[1] / shot);
    EXPECT_FALSE(a.empty()) << shot;
    EXPECT_TRUE(a == b) << shot << " differs between the runs";
    auto png = forge::LoadPNG((runs[0] / shot).string());
    ASSERT_TRUE(png.ok()) << png.error().message;
    EXPECT_GT(litShare(*png, 0, png->Width), 0.5) << shot << " is mostly black";
  }
}

}  // namespace
}  // namespace dh
