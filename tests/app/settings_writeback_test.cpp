/*
 * Checks that changes written into an existing settings text land on the right bytes. The texts go
 * through ApplySettingsChanges, are compared in full with the expected text, and in most cases are
 * then parsed again to see that the values are what was asked for. The last test takes the same
 * path through SaveSettingsChanges and ReadSettings with a file on disk. Many texts begin with a
 * byte-order mark, which has to stay first and must not shift the edits.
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

#include "app/settings.hpp"

namespace dh::app {
namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;

// These three bytes come before the first key, so a position counted without them would fall three
// bytes short.
const std::string kMark = "\xEF\xBB\xBF";

// Files as editors write them: a byte-order mark, Windows line ends, tabs, comments with letters
// of more than one byte, keys in any order, comments right after a value. Each change lands on
// its value, the rest of the file stays byte for byte, and the file reads back with every value.
TEST(app_SettingsWriteBack, EveryReplacementLandsOnItsValue) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    std::function<void(Settings&)> values;  // what the file then holds, over the defaults
  };
  // The same three changes serve all cases. Keys missing from a text are added in the order
  // fullscreen, mute, volume, whatever order the existing ones have.
  SettingsChanges changes;
  changes.Fullscreen = true;
  changes.Mute = true;
  changes.Volume = 35;
  // The part of the expected values that is common to all cases. Cases whose text sets something
  // more call it and then add their own.
  const auto changed = [](Settings& s) {
    s.Fullscreen = true;
    s.Mute = true;
    s.Volume = 35;
  };
  // In the first case fullscreen and volume are replaced where they stand and mute follows volume,
  // the last value. Added lines do not copy the tabs of their neighbours. A value is replaced
  // whole whatever its form: 0x50 becomes 35, and mute = 0, which is no true or false, becomes
  // true.
  const std::vector<Case> cases = {
      {"a mark before the first value", kMark + "fullscreen = false\nvsync = true\nvolume = 80\n",
       kMark + "fullscreen = true\nvsync = true\nvolume = 35\nmute = true\n",
       [&](Settings& s) {
         changed(s);
         // This is the default already. It is set because the text says so, and keeps the case
         // right if the default changes.
         s.Vsync = true;
       }},
      {"a mark and Windows line ends", kMark + "fullscreen = false\r\nvolume = 80\r\n",
       kMark + "fullscreen = true\r\nvolume = 35\r\nmute = true\r\n", changed},
      {"tabs around the values", "\tvolume\t=\t80\t# loud\n\tmute=false\n",
       "\tvolume\t=\t35\t# loud\n\tmute=true\nfullscreen = true\n", changed},
      {"comments in other alphabets, keys in another order",
       "# réglages — é\nvolume = 80 # é, fort\n# 音\nmute = false#no space\nfullscreen = false # big\n",
       "# réglages — é\nvolume = 35 # é, fort\n# 音\nmute = true#no space\nfullscreen = true # big\n", changed},
      {"a mark and only a table", kMark + "[keys]\nforward = [\"UP\"]\n",
       kMark + "fullscreen = true\nmute = true\nvolume = 35\n\n[keys]\nforward = [\"UP\"]\n",
       [&](Settings& s) {
         changed(s);
         s.Bindings.Keys[client::ActionPlayerForward] = {client::KeyUp};
       }},
      {"a mark and a comment before the table", kMark + "# keys\n[keys]\n",
       kMark + "fullscreen = true\nmute = true\nvolume = 35\n\n# keys\n[keys]\n", changed},
      {"nothing but a mark", kMark, kMark + "fullscreen = true\nmute = true\nvolume = 35\n", changed},
      {"a mark before a quoted key", kMark + "\"volume\" = 80\n",
       kMark + "\"volume\" = 35\nfullscreen = true\nmute = true\n", changed},
      {"a mark and no line end", kMark + "volume = 80", kMark + "volume = 35\nfullscreen = true\nmute = true\n",
       changed},
      {"values written in other bases", "volume = 0x50\nmute = false\nfullscreen = false\n",
       "volume = 35\nmute = true\nfullscreen = true\n", changed},
      {"values already as changed stay as written", kMark + "fullscreen = true # already\r\nvolume = 35\r\nmute = 0\r\n",
       kMark + "fullscreen = true # already\r\nvolume = 35\r\nmute = true\r\n", changed},
  };
  for (const Case& c : cases) {
    auto edited = ApplySettingsChanges(c.before, "s.toml", changes);
    ASSERT_TRUE(edited.ok()) << c.what << ": " << edited.error().message;
    EXPECT_EQ(*edited, c.after) << c.what;
    // Equal text is not enough by itself: reading it back shows that the mark, the tabs and the
    // added lines are accepted without a warning.
    const SettingsRead r = ParseSettings(*edited, "s.toml");
    EXPECT_FALSE(r.Damaged) << c.what;
    EXPECT_THAT(r.Warnings, IsEmpty()) << c.what;
    Settings expected;
    c.values(expected);
    EXPECT_EQ(r.Values, expected) << c.what << "\n" << PrintSettings(r.Values);
  }
}

// Any single value of the file can be written back (what an options screen needs), in the
// file's own words; a key the file cannot keep is refused and the text stays as it was.
TEST(app_SettingsWriteBack, AnyValueOfTheFileInItsOwnWords) {
  const std::string before = kMark + "text-speed = 40\r\nrender-scale = \"window\" # sharp?\r\n";
  // Changes can also be given as names with whole numbers. The number is turned into the file's
  // wording: 0 for vsync is written as false, 1 for render-scale as "native", and
  // kTextSpeedInstant as "instant". The two missing keys are added in the order of this list,
  // vsync before max-fps.
  const std::vector<SettingChange> changes = {
      {"text-speed", kTextSpeedInstant}, {"render-scale", 1}, {"vsync", 0}, {"max-fps", 0}};
  auto edited = ApplySettingsChanges(before, "s.toml", changes);
  ASSERT_TRUE(edited.ok()) << edited.error().message;
  EXPECT_EQ(*edited, kMark + "text-speed = \"instant\"\r\nrender-scale = \"native\" # sharp?\r\nvsync = false\r\n"
                             "max-fps = 0\r\n");
  const SettingsRead r = ParseSettings(*edited, "s.toml");
  EXPECT_THAT(r.Warnings, IsEmpty());
  Settings expected;
  expected.TextSpeed = kTextSpeedInstant;
  expected.NativeRenderScale = true;
  expected.Vsync = false;
  expected.MaxFps = 0;
  EXPECT_EQ(r.Values, expected);

  // A name must stand for a single value of the file. That excludes keys, which is a table, as
  // well as names like colour that the file does not know.
  for (const char* name : {"data", "keys", "log", "start-room", "colour"}) {
    auto refused = ApplySettingsChanges(before, "s.toml", {{name, 1}});
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.error().message, fmt::format("s.toml: {} is not a value the settings file keeps", name));
  }
}

TEST(app_SettingsWriteBack, AFileWithAMarkKeepsItAndEveryValueAcrossStarts) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("dh_app_writeback_{}", ::getpid());
  // A failed ASSERT leaves the test before the removal at its end, so a folder from such a run may
  // still be here.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "settings.toml";
  std::ofstream(file, std::ios::binary) << kMark << "fullscreen = false\nvsync = true\nvolume = 80\n";
  SettingsChanges changes;
  changes.Fullscreen = true;
  // Only fullscreen is set, so vsync and volume must come back as first written, with the mark
  // still in front.
  ASSERT_TRUE(SaveSettingsChanges(file, changes).ok());
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), kMark + "fullscreen = true\nvsync = true\nvolume = 80\n");
  const SettingsRead next = ReadSettings(file);
  EXPECT_THAT(next.Warnings, IsEmpty());
  EXPECT_TRUE(next.Values.Fullscreen);
  EXPECT_TRUE(next.Values.Vsync);
  EXPECT_EQ(next.Values.Volume, 80);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dh::app
