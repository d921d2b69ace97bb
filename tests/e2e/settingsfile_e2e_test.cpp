// The settings file as editors write it, kept through a change and a restart; and the log channels
// as a player quiets them, from the command line or from the file.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demogame.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Program;
using test::ReadFileText;

using test::SettingsFileIn;
using test::WriteSettingsFile;

using e2e_SettingsFile = test::DemoGameTest;

// Many editors start a file with a byte-order mark; full screen switched on at the title and
// written back lands on its value, the mark stays, and the next start keeps every value.
TEST_F(e2e_SettingsFile, AFileWithAByteOrderMarkKeepsEveryValue) {
  const std::string mark = "\xEF\xBB\xBF";
  WriteSettingsFile(game, mark + "fullscreen = false\nvsync = true\nvolume = 80\n");
  {
    Program program(game);
    ASSERT_FALSE(test::FindProgramWindow().empty()) << program.Stderr();
    std::this_thread::sleep_for(1s);
    test::HoldKey("F11");
    std::this_thread::sleep_for(1s);
    test::HoldKey("Escape");
    ASSERT_EQ(program.Wait(20s), 0) << program.Stderr();
    EXPECT_EQ(program.Stderr().find("settings not saved"), std::string::npos) << program.Stderr();
  }
  EXPECT_EQ(ReadFileText(SettingsFileIn(game)), mark + "fullscreen = true\nvsync = true\nvolume = 80\n");
  Program next(game, {"--print-settings"});
  ASSERT_EQ(next.Wait(20s), 0);
  EXPECT_EQ(next.Stderr(), "") << "the file the program wrote must read back without a warning";
  EXPECT_NE(next.Stdout().find("\nfullscreen = true\nvsync = true\nmax-fps = 120\nvolume = 80\nmute = false\n"),
            std::string::npos)
      << next.Stdout();
}

// Every line of the replay's standard output, in order.
std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The per-zone and per-bit lines go when their channels are quieted, and nothing else changes:
// the room is loaded and the replay ends on the same line.
TEST_F(e2e_SettingsFile, QuietedChannelsDropOnlyTheirLines) {
  std::string replay = "duskhaven-replay 1\n0\n";
  for (int i = 0; i < 20; ++i) replay += "0.0166667\n";
  std::ofstream(game / "idle.replay") << replay;
  const std::vector<std::string> run = {"--start-room", "1:0", "--replay",  "idle.replay", "--exit-after-replay",
                                        "--max-fps",    "0",   "--vsync",   "off",         "--mute"};
  Program plain(game, run);
  ASSERT_EQ(plain.Wait(60s), 0) << plain.Stderr();
  const std::vector<std::string> all = outputLines(plain.Stdout());
  const std::regex chatty("(AOT index|Create new|Reset aot|No existing aot|Removing collision entity|Initialize bit array|Max cameras).*");
  std::vector<std::string> kept;
  for (const std::string& line : all) {
    if (!std::regex_match(line, chatty)) kept.push_back(line);
  }
  ASSERT_LT(kept.size(), all.size()) << "the demo's first room prints no zone or bit line:\n" << plain.Stdout();
  ASSERT_TRUE(std::find(kept.begin(), kept.end(), "Loaded data/Pl0/RDP/ROOM1000.RDT") != kept.end()) << plain.Stdout();

  std::vector<std::string> quietArgs = run;
  quietArgs.insert(quietArgs.end(), {"--log", "zones=info", "--log", "script=info,room=info"});
  Program quiet(game, quietArgs);
  ASSERT_EQ(quiet.Wait(60s), 0) << quiet.Stderr();
  EXPECT_EQ(outputLines(quiet.Stdout()), kept);

  // The same from the settings file.
  WriteSettingsFile(game, "log = \"zones=info,script=info,room=info\"\n");
  Program fromFile(game, run);
  ASSERT_EQ(fromFile.Wait(60s), 0) << fromFile.Stderr();
  EXPECT_EQ(outputLines(fromFile.Stdout()), kept);
  const std::regex date("\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} ");
  EXPECT_EQ(std::regex_replace(fromFile.Stderr(), date, ""), std::regex_replace(plain.Stderr(), date, ""));
}

}  // namespace
}  // namespace dh
