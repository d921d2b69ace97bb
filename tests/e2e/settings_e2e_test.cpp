// The settings file as the real program reads and writes it: under the command line, with its
// warnings, a rebound key walking the player, and full screen kept for the next start.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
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
using test::Program;
using test::ReadFileText;

using test::SettingsFileIn;
using test::WriteSettingsFile;

TEST(e2e_Settings, PrintedSettingsAreTheFileUnderTheCommandLine) {
  test::TempDir dir("e2e_settings_print");
  WriteSettingsFile(dir.path(), "# mine\nvolume = 30\nmute = true\ncolour = 1\n[keys]\nforward = [\"I\"]\n");
  Program p(dir.path(), {"--print-settings", "--volume", "70"});
  ASSERT_EQ(p.Wait(20s), 0) << p.Stderr();
  const std::string out = p.Stdout();
  for (const char* line : {"\nvolume = 70\n", "\nmute = true\n", "\nfullscreen = false\n", "\nforward = [\"I\"]\n",
                           "\nturn-left = [\"A\"]\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << " missing from\n" << out;
  }
  EXPECT_TRUE(std::regex_match(p.Stderr(), std::regex("\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} " +
                                                      SettingsFileIn(dir.path()).string() +
                                                      ":4: unknown setting \"colour\" is ignored\n")))
      << p.Stderr();

  // --config names another file; a missing one is no error.
  Program other(dir.path(), {"--config", "none.toml", "--print-settings"});
  ASSERT_EQ(other.Wait(20s), 0);
  EXPECT_NE(other.Stdout().find("\nvolume = 100\nmute = false\n"), std::string::npos) << other.Stdout();
  EXPECT_EQ(other.Stderr(), "");
}

TEST(e2e_Settings, AReboundKeyWalksAndFullScreenIsKeptForTheNextStart) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data to run on";
  if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  test::TempDir dir("e2e_settings_play");
  const fs::path game = dir.path();
  ASSERT_TRUE(test::ForgeDemo(game)) << ReadFileText(game / "forge.log");
  WriteSettingsFile(game, "# my keys\n[keys]\nforward = [\"I\"]\n");
  {
    Program program(game, {"--record", "play.replay"});
    ASSERT_FALSE(test::FindProgramWindow().empty()) << program.Stderr();
    std::this_thread::sleep_for(1s);
    const auto loaded = [&] { return program.Stdout().find("Loaded data/Pl0/RDP/ROOM1000.RDT") != std::string::npos; };
    for (int attempt = 0; attempt < 5 && !loaded(); ++attempt) {
      test::HoldKey("Down");
      std::this_thread::sleep_for(400ms);
      test::HoldKey("Return");
      for (int wait = 0; wait < 40 && !loaded(); ++wait) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(loaded()) << program.Stdout();
    // W walks no more; I does.
    test::Shell("xdotool mousemove 512 384 keydown w sleep 0.4 keyup w keydown i sleep 0.6 keyup i");
    test::HoldKey("F11");
    std::this_thread::sleep_for(1s);
    test::HoldKey("Escape");
    ASSERT_EQ(program.Wait(20s), 0) << program.Stderr();
  }
  const std::string recording = ReadFileText(game / "play.replay");
  EXPECT_NE(recording.find(" forward\n"), std::string::npos);
  // The player's file, with full screen added before its table and everything else as it was.
  const std::string kept = "fullscreen = true\n\n# my keys\n[keys]\nforward = [\"I\"]\n";
  EXPECT_EQ(ReadFileText(SettingsFileIn(game)), kept);

  // The next start is in full screen; the replay walks where I walked, and writes nothing back.
  Program replay(game, {"--replay", "play.replay", "--exit-after-replay", "--vsync", "off", "--max-fps", "0"});
  ASSERT_EQ(replay.Wait(120s), 0) << replay.Stderr();
  std::smatch m;
  const std::string out = replay.Stdout();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Replay finished frame \\d+ state 1 room data/Pl0/RDP/ROOM1000.RDT "
                                                   "camera \\d+ position (\\S+) 0 (\\S+) angle")))
      << out;
  // Facing west from the start at (18800, 0, -3160).
  EXPECT_LT(std::stod(m[1]), 18800.0 - 500) << "the player did not walk with the rebound key";
  EXPECT_EQ(ReadFileText(SettingsFileIn(game)), kept);
  Program printed(game, {"--print-settings"});
  ASSERT_EQ(printed.Wait(20s), 0);
  EXPECT_NE(printed.Stdout().find("\nfullscreen = true\n"), std::string::npos) << printed.Stdout();
}

}  // namespace
}  // namespace dh
