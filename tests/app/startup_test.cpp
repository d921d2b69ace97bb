/*
 * Runs the startup path from arguments and a settings file to the options in effect, and back to
 * the changes worth saving. The command line is read first, since it can name another file or make
 * reading one pointless; the file's values then fill in what it left open. Standard error is
 * captured around these calls because bad settings are reported there and do not fail the start.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/startup.hpp"

namespace dh::app {
namespace {

namespace fs = std::filesystem;

class app_Startup : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          fmt::format("dh_app_startup_{}_{}", ::getpid(), testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Returns only after the temporary stream has closed, so the file is complete when a test reads
  // it.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  fs::path dir;
};

TEST_F(app_Startup, TheCommandLineWinsOverTheFileAndABadKeyKeepsItsDefault) {
  const fs::path file = write("settings.toml",
                              "volume = 30\nmute = true\nmax-fps = 500\noverlays = false\ntext-speed = \"instant\"\n"
                              "vsync = 3\n[keys]\nforward = [\"I\"]\n");
  testing::internal::CaptureStderr();
  auto start = ReadStartOptions({"--volume", "70", "--max-fps=0"}, file);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(start.ok()) << start.error().message;
  const ProgramOptions& o = start->Options;
  EXPECT_EQ(start->SettingsFile, file);
  EXPECT_EQ(o.Volume, 70);
  EXPECT_EQ(o.MaxFps, 0);
  EXPECT_TRUE(o.Mute);
  EXPECT_FALSE(o.Overlays);
  EXPECT_TRUE(o.TextSpeed.Instant);
  // The refused vsync = 3 leaves the default, on.
  EXPECT_TRUE(o.Vsync);
  EXPECT_EQ(o.Bindings.Keys.at(client::ActionPlayerForward), std::vector<int>{*client::KeyFromName("I")});
  EXPECT_THAT(err, testing::EndsWith(" " + file.string() + ":6: vsync = 3 is not true or false; vsync keeps its default\n"));
  // One line in all: values overridden by the command line cause no message.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

  // What --print-settings shows: the file's values under the command line's.
  const Settings shown = SettingsInEffect(o);
  EXPECT_EQ(shown.Volume, 70);
  EXPECT_TRUE(shown.Mute);
  EXPECT_EQ(shown.TextSpeed, kTextSpeedInstant);
  EXPECT_THAT(PrintSettings(shown), testing::HasSubstr("\nvolume = 70\nmute = true\n"));
}

TEST_F(app_Startup, ConfigNamesTheFileAndAMissingOneIsQuiet) {
  const fs::path other = write("other.toml", "fullscreen = true\n");
  // The second argument is only the default path; --config replaces it.
  auto start = ReadStartOptions({"--config", other.string()}, dir / "default.toml");
  ASSERT_TRUE(start.ok());
  EXPECT_EQ(start->SettingsFile, other);
  EXPECT_TRUE(start->Options.Fullscreen);

  testing::internal::CaptureStderr();
  auto missing = ReadStartOptions({}, dir / "none" / "settings.toml");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->SettingsFile, dir / "none" / "settings.toml");
  EXPECT_FALSE(missing->Options.Fullscreen);
}

TEST_F(app_Startup, ABadCommandLineOrHelpReadsNoFile) {
  // A key without a value is a syntax error, so the silence below shows that the file was not
  // opened for reading its settings.
  const fs::path file = write("settings.toml", "volume = \n");
  testing::internal::CaptureStderr();
  auto bad = ReadStartOptions({"--volume", "loud"}, file);
  auto help = ReadStartOptions({"--help"}, file);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "--volume: \"loud\" is not a whole number from 0 to 100");
  ASSERT_TRUE(help.ok());
  EXPECT_TRUE(help->Options.Help);
}

TEST(app_StartupChanges, OnlyWhatThePlayerChangedGoesBack) {
  ProgramOptions atStart;
  atStart.Fullscreen = true;  // --fullscreen for this run
  atStart.Volume = 40;
  // The values are full screen, mute and volume as the game ends. They equal those at the start,
  // so even the --fullscreen of this run is not saved.
  const SettingsChanges none = ChangesMadeInGame(atStart, {true, false, 40});
  EXPECT_FALSE(AnyChanges(none));
  const SettingsChanges changed = ChangesMadeInGame(atStart, {false, true, 40});
  EXPECT_TRUE(AnyChanges(changed));
  // An optional holding false means switched off by the player; an empty one means untouched.
  EXPECT_EQ(changed.Fullscreen, std::optional<bool>(false));
  EXPECT_EQ(changed.Mute, std::optional<bool>(true));
  EXPECT_FALSE(changed.Volume.has_value());
  EXPECT_EQ(ChangesMadeInGame(atStart, {true, false, 55}).Volume, std::optional<int>(55));
}

}  // namespace
}  // namespace dh::app
