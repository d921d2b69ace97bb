/*
 * Holds the settings table and what is built on it to one meaning in the usage text, the settings
 * file and the command line. Table rows are written as file text, parsed back and turned into
 * program options, so a value altered on the way shows up. Log levels are checked first through
 * the parsers alone and then through ReadStartOptions, which lays the command line over the file
 * and puts the result in force. Those levels belong to the whole process, so the tests that go
 * through startup share a fixture that scopes them and gives each test its own directory.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/options.hpp"
#include "app/settings.hpp"
#include "app/settingstable.hpp"
#include "app/startup.hpp"
#include "base/log.hpp"

namespace dh::app {
namespace {

namespace fs = std::filesystem;
using base::Channel;
using base::Level;
using testing::IsEmpty;

// The usage text as it was written by hand before the table made it, with --log added at the end:
// every option's line must come out of the table byte for byte.
TEST(app_SettingsTable, UsageTextIsTheHandWrittenText) {
  // Descriptions begin at column 24. "--log CHANNEL=LEVEL" with its indent ends at 21 and leaves a
  // gap of three, while "--text-speed N|instant" ends at 24 and leaves none, so its description
  // moves to the next line.
  const std::string expected =
      "Usage: duskhaven [--data DIR] [--fullscreen] [--vsync on|off] [--max-fps N]\n"
      "                 [--mute] [--volume 0..100] [--ambience-volume 0..100]\n"
      "                 [--text-speed N|instant] [--overlays on|off] [--render-scale window|native]\n"
      "                 [--start-room STAGE:ROOM[:CAMERA] [--at X,Y,Z[,ANGLE]]] [--save-dir DIR]\n"
      "                 [--load auto|SLOT] [--no-autosave]\n"
      "                 [--record FILE] [--replay FILE] [--screenshot-at FRAME:FILE.png]...\n"
      "                 [--exit-after-replay] [--config FILE] [--print-settings] [--help]\n"
      "                 [--version]\n"
      "                 [--log CHANNEL=LEVEL]...\n"
      "\n"
      "  --data DIR            play the game whose data/ folder is in DIR (default: the working\n"
      "                        directory); the shaders are taken from DIR/render when there,\n"
      "                        else from where the engine was built or installed\n"
      "  --fullscreen          start in full screen (Alt+Enter or F11 switch while playing)\n"
      "  --vsync on|off        present at most once per display refresh (default: on)\n"
      "  --max-fps N           at most N frames per second, 0 for no cap (default: 120)\n"
      "  --mute                start with the sound off (M switches it on and off in the game)\n"
      "  --volume N            sound loudness from 0 to 100 percent (default: 100)\n"
      "  --ambience-volume N   the rooms' ambience loudness from 0 to 100 percent of the\n"
      "                        other sounds (default: 100)\n"
      "  --text-speed N|instant\n"
      "                        characters a second a message box reveals, or instant\n"
      "                        (default: 40); Enter shows the rest at once\n"
      "  --overlays on|off     start the game with its debug overlays shown or hidden\n"
      "                        (default: on; F3 switches them while playing)\n"
      "  --render-scale window|native\n"
      "                        draw the game at the window's size, or at the backgrounds' own\n"
      "                        320 x 240 shown magnified by a whole number, centred, in sharp\n"
      "                        pixels (default: window)\n"
      "  --start-room STAGE:ROOM[:CAMERA]\n"
      "                        skip the title and start a new game in that room, numbered as in\n"
      "                        its file name (1:2 is ROOM1020.RDT; camera 0 when not given), at\n"
      "                        the room's start position\n"
      "  --at X,Y,Z[,ANGLE]    with --start-room: start there instead, facing ANGLE degrees\n"
      "  --save-dir DIR        keep saved games in DIR instead of the user's data folder\n"
      "  --load auto|SLOT      skip the title and go on with the autosave or the save in SLOT\n"
      "                        (1 to 10)\n"
      "  --no-autosave         do not write the autosave when a room is entered\n"
      "  --record FILE         write every frame's time and held actions to FILE\n"
      "  --replay FILE         play a recording back, with its frame times, then hand over to\n"
      "                        the keyboard; prints the game state when it ends\n"
      "  --screenshot-at FRAME:FILE.png\n"
      "                        save frame FRAME (1 is the first) as a PNG; may be repeated\n"
      "  --exit-after-replay   end the program when the replay ends\n"
      "  --config FILE         read the settings from FILE instead of\n"
      "                        $XDG_CONFIG_HOME/duskhaven/settings.toml (~/.config when unset);\n"
      "                        the options given here win over it\n"
      "  --print-settings      print the settings in effect, in the file's syntax, and stop\n"
      "  --help                print this text\n"
      "  --version             print the version\n"
      "  --log CHANNEL=LEVEL   show a channel's lines up to LEVEL: quiet, error, warn, info,\n"
      "                        debug (the default) or trace; CHANNEL is all or one of general,\n"
      "                        files, room, zones, script, sound, render, save, input, settings;\n"
      "                        may be repeated or given as a list (all=info,script=trace)\n";
  EXPECT_EQ(UsageText(), expected);
}

// Every single value the file keeps reads back from the text the table writes for it, at both
// ends of its range and for each of its words; and an options screen finds what it needs.
TEST(app_SettingsTable, EveryFileValueReadsBackAsWritten) {
  for (const SettingRow& row : SettingsTable()) {
    // Checked before the skip below, so rows that are not kept in the file need a display name
    // too.
    EXPECT_FALSE(row.DisplayName.empty()) << row.Name;
    if (!row.InFile() || !row.IsScalar()) continue;
    // The default is tried for every kind. A switch replaces the list by its only two values, and
    // a whole number adds both ends of its range: with 0 to 100 and a default of 100 that gives
    // 100, 0, 100, where the repeat does no harm. Words are added whatever the kind, so a row
    // taking numbers and words has both covered.
    std::vector<int64_t> values = {row.Default()};
    if (row.Kind == SettingKind::Switch) values = {0, 1};
    if (row.Kind == SettingKind::Whole) values.insert(values.end(), {row.Min, row.Max});
    for (const SettingWord& w : row.Words) values.push_back(w.Value);
    for (int64_t v : values) {
      const std::string text = fmt::format("{} = {}\n", row.Name, row.FileText(v));
      const SettingsRead r = ParseSettings(text, "s.toml");
      // A refused value falls back to its default with a warning, so when v is the default the
      // comparison below would pass even for text the parser rejected. The empty warning list
      // rules that out.
      EXPECT_THAT(r.Warnings, IsEmpty()) << text;
      // Goes on through OptionsFromSettings because the row reads its value from the program's
      // options, which also tests the step from file settings to options.
      EXPECT_EQ(row.Get(OptionsFromSettings(r.Values)), v) << text;
    }
  }
  // Fatal on failure, since the next lines dereference the result; an unknown name gives a null
  // pointer, as the last check shows.
  ASSERT_NE(FindSetting("render-scale"), nullptr);
  EXPECT_EQ(FindSetting("render-scale")->Kind, SettingKind::Choice);
  EXPECT_EQ(FindSetting("render-scale")->WordsText(false), "window or native");
  EXPECT_EQ(FindSetting("volume")->Default(), 100);
  EXPECT_EQ(FindSetting("text-speed")->Default(), 40);
  EXPECT_EQ(FindSetting("bogus"), nullptr);
}

// Items are applied from left to right, each over the result of those before it, whether they come
// in one comma-separated list or in several --log options.
TEST(app_LogOption, CommandLineLevelsAddUpInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<Channel, Level>> differs;  // from the defaults (every channel at debug)
  };
  // In the last case script=trace comes first and all=warn then overwrites it, so Script ends at
  // Warn; room=info comes after all and survives. "--log=script=trace" shows that only the first
  // equals sign ends the option's name.
  const std::vector<Case> cases = {
      {{}, {}},
      {{"--log", "zones=quiet"}, {{Channel::Zones, Level::Quiet}}},
      {{"--log=script=trace"}, {{Channel::Script, Level::Trace}}},
      {{"--log", "zones=quiet,script=trace"}, {{Channel::Zones, Level::Quiet}, {Channel::Script, Level::Trace}}},
      {{"--log", "script=trace", "--log", "all=warn", "--log=room=info"},
       {{Channel::General, Level::Warn},
        {Channel::Files, Level::Warn},
        {Channel::Room, Level::Info},
        {Channel::Zones, Level::Warn},
        {Channel::Script, Level::Warn},
        {Channel::Sound, Level::Warn},
        {Channel::Render, Level::Warn},
        {Channel::Save, Level::Warn},
        {Channel::Input, Level::Warn},
        {Channel::Settings, Level::Warn}}},
  };
  for (const Case& c : cases) {
    auto o = ParseOptions(c.args);
    ASSERT_TRUE(o.ok()) << fmt::format("{}", fmt::join(c.args, " ")) << ": " << o.error().message;
    base::LogLevels expected;
    // Every channel is set by hand instead of trusting a fresh LogLevels, so the case without
    // arguments also proves that the defaults are debug throughout.
    for (Level& l : expected.Of) l = Level::Debug;
    for (const auto& [channel, level] : c.differs) expected[channel] = level;
    EXPECT_EQ(o->Log, expected) << fmt::format("{}", fmt::join(c.args, " "));
  }

  const std::string syntax =
      "CHANNEL=LEVEL, separated by commas (channels: all, general, files, room, zones, script, sound, render, save, "
      "input, settings; levels: quiet, error, warn, info, debug, trace)";
  // An empty value after "--log=" is still a value and is refused for its syntax, whereas a bare
  // "--log" at the end has none and gets the other message.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--log", "zones=loud"}, "--log: \"zones=loud\" is not " + syntax},
      {{"--log", "noise=quiet"}, "--log: \"noise=quiet\" is not " + syntax},
      {{"--log="}, "--log: \"\" is not " + syntax},
      {{"--log"}, "--log needs a value"},
  };
  for (const auto& [args, message] : bad) {
    auto o = ParseOptions(args);
    ASSERT_FALSE(o.ok()) << args[0];
    EXPECT_EQ(o.error().message, message);
  }
}

TEST(app_LogOption, TheFileSetsLevelsAndPrintsThemOnlyWhenSet) {
  // A space after the comma is accepted here; the printed form further down has none, so text may
  // change in printing while the levels stay equal.
  const SettingsRead r = ParseSettings("log = \"zones=quiet, script=trace\"\n", "s.toml");
  EXPECT_THAT(r.Warnings, IsEmpty());
  base::LogLevels expected;
  expected[Channel::Zones] = Level::Quiet;
  expected[Channel::Script] = Level::Trace;
  EXPECT_EQ(r.Values.Log, expected);
  const std::string printed = PrintSettings(r.Values);
  // The neighbours are part of the match because place matters: in TOML a key after the [keys]
  // header would belong to that table, so log has to be printed before it.
  EXPECT_THAT(printed, testing::HasSubstr("\nautosave = true\nlog = \"zones=quiet,script=trace\"\n\n[keys]\n"));
  EXPECT_EQ(ParseSettings(printed, "p.toml").Values, r.Values);
  // Levels left at their defaults print no log line at all.
  EXPECT_THAT(PrintSettings(Settings()), testing::Not(testing::HasSubstr("log =")));

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"log = \"zones=loud\"\n", "s.toml:1: log = \"zones=loud\" is not CHANNEL=LEVEL, separated by commas"},
      {"volume = 3\nlog = 1\n", "s.toml:2: log = 1 is not CHANNEL=LEVEL, separated by commas"},
  };
  for (const auto& [text, start] : bad) {
    const SettingsRead damaged = ParseSettings(text, "s.toml");
    // One warning exactly, and fatal otherwise, since the first element is read next. Only its
    // start and end are compared, which leaves the list of channels and levels in between to the
    // command-line test.
    ASSERT_EQ(damaged.Warnings.size(), 1u) << text;
    EXPECT_THAT(damaged.Warnings[0], testing::StartsWith(start));
    EXPECT_THAT(damaged.Warnings[0], testing::EndsWith("; log keeps its default"));
    EXPECT_EQ(damaged.Values.Log, base::LogLevels{}) << text;
  }
}

// Gives each test an empty directory named after the process and the test, so that runs side by
// side do not meet.
class app_LogStartup : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / fmt::format("dh_app_log_{}_{}", ::getpid(),
                                                  testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process number may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path settingsFile(const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(dir / "settings.toml", std::ios::binary) << text;
    return dir / "settings.toml";
  }
  fs::path dir;
  // ReadStartOptions changes the levels of the whole process. The guard lives as long as the
  // fixture object, which is made anew for each test, so one test's levels do not reach the next.
  base::ScopedLogLevels restore{base::LogLevels{}};
};

TEST_F(app_LogStartup, TheCommandLineGoesOverTheFileAndTheLevelsAreInForce) {
  const fs::path file = settingsFile("log = \"all=warn,zones=quiet\"\n");
  // The file gives warn everywhere and quiet for zones; the command line then raises zones to
  // debug and save to info, and leaves the other channels at the file's warn.
  auto start = ReadStartOptions({"--log", "zones=debug", "--log", "save=info"}, file);
  ASSERT_TRUE(start.ok()) << start.error().message;
  base::LogLevels expected;
  expected.Of.fill(Level::Warn);
  expected[Channel::Zones] = Level::Debug;
  expected[Channel::Save] = Level::Info;
  EXPECT_EQ(start->Options.Log, expected);
  EXPECT_EQ(base::CurrentLogLevels(), expected);
  // A line exactly at the channel's level is shown, while info on a channel held at warn is one
  // step too far.
  EXPECT_TRUE(base::Shows(Channel::Zones, Level::Debug));
  EXPECT_FALSE(base::Shows(Channel::Room, Level::Info));
}

TEST_F(app_LogStartup, TheFilesWarningsObeyTheCommandLine) {
  // The unknown key stands before the log key that silences the settings channel, and its warning
  // is expected all the same.
  const fs::path file = settingsFile("volume = 40\ncolour = 1\nlog = \"settings=quiet\"\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ReadStartOptions({}, file).ok());
  // The file's own log key is read with the rest of it: its warnings have already been said.
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::EndsWith(":2: unknown setting \"colour\" is ignored\n"));
  EXPECT_EQ(base::CurrentLogLevels()[Channel::Settings], Level::Quiet);

  // The first call left the settings channel quiet, which would keep the second capture empty
  // whatever the command line did. Going back to the defaults makes that check mean something.
  base::SetLogLevels({});
  testing::internal::CaptureStderr();
  // Warnings lie beyond the error level, so silence here shows that the command line's levels were
  // in force before the file's warnings were written.
  ASSERT_TRUE(ReadStartOptions({"--log", "settings=error"}, file).ok());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace dh::app
