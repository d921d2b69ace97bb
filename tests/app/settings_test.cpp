/*
 * Checks how the settings file is read, printed and rewritten. Tests that need only text pass a
 * string to ParseSettings and compare values and warnings, or pass it to ApplySettingsChanges and
 * compare the resulting text. Tests on the app_SettingsFiles fixture go through ReadSettings,
 * LoadSettings and SaveSettingsChanges with real files in a folder of their own. The table of good
 * and damaged texts starts from a default Settings and alters what the text sets, so those
 * expectations follow the defaults, which one test spells out.
 */
#include <sys/stat.h>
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
using client::ActionConfirm;
using client::ActionPlayerForward;
using client::ActionPlayerRotateLeft;
using client::ActionQuit;
using testing::ElementsAre;
using testing::IsEmpty;

// Opens in binary so line breaks and multi-byte letters come back exactly as stored. A file that
// cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream is closed at the end of the statement, so the text is on disk before the next
// call reads it. An existing file is replaced whole.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Gives each test a fresh folder named after the process and the test, so tests running at the
// same time do not see each other's files. The counts of directory entries in the tests below rely
// on it starting empty.
class app_SettingsFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          fmt::format("dh_app_settings_{}_{}", ::getpid(), testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended early may have left a folder of the same name. Its files would upset the
    // tests that expect no settings file or count entries.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // Cleanup uses the overloads that report through ec, so a failure here does not throw out of
    // TearDown.
    std::error_code ec;
    // A folder can only be emptied by someone who may write to it and search it, so the owner's
    // rights are restored before the removal.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST(app_Settings, DefaultsAreTheEnginesDefaults) {
  // The values are written out as literals on purpose: comparing against another Settings() would
  // pass whatever the defaults were.
  const Settings s;
  EXPECT_FALSE(s.Fullscreen);
  EXPECT_TRUE(s.Vsync);
  EXPECT_EQ(s.MaxFps, 120);
  EXPECT_EQ(s.Volume, 100);
  EXPECT_FALSE(s.Mute);
  EXPECT_EQ(s.TextSpeed, 40);
  EXPECT_TRUE(s.Overlays);
  EXPECT_TRUE(s.Autosave);
  EXPECT_EQ(s.Bindings, client::DefaultBindings());
}

TEST(app_Settings, GoodAndDamagedFiles) {
  // One text with everything it should lead to. The expect function edits a default Settings, and
  // the whole struct is compared, so a setting that changes without being asked for fails the case
  // too.
  struct Case {
    const char* what;
    std::string text;
    std::function<void(Settings&)> expect;  // what differs from the defaults
    // Compared as a whole list, so the wording, the number of warnings and their order all count.
    std::vector<std::string> warnings;
  };
  // One bad name rejects its whole list: forward = ["UP", "WW"] keeps the default keys, while
  // backward on a later line still applies. A clash resets both actions: with W on forward and
  // turn-left, forward loses its UP as well, yet turn-right keeps RIGHT. A clash can also be with
  // a default, as when the pad's inventory takes A, which confirm already has.
  const std::vector<Case> cases = {
      {"empty", "", [](Settings&) {}, {}},
      {"only comments", "# nothing set yet\n\n", [](Settings&) {}, {}},
      {"every setting",
       "fullscreen = true\nvsync = false\nmax-fps = 0\nvolume = 35\nmute = true\ntext-speed = 90\n"
       "overlays = false\nrender-scale = \"native\"\nautosave = false\n",
       [](Settings& s) {
         s.Fullscreen = true;
         s.Vsync = false;
         // Zero is a valid value meaning no cap, which is why the range in the warning for max-fps
         // starts at 0 and -1 is refused.
         s.MaxFps = 0;
         s.Volume = 35;
         s.Mute = true;
         s.TextSpeed = 90;
         s.Overlays = false;
         s.NativeRenderScale = true;
         s.Autosave = false;
       },
       {}},
      {"text shown at once", "text-speed = \"instant\"  # no typing\n",
       [](Settings& s) { s.TextSpeed = kTextSpeedInstant; }, {}},
      {"keys and pad rebound",
       "[keys]\nforward = [\"UP\", \"kp_8\"]\nconfirm = \"SPACE\"\ndebug-dump = []\n"
       "[pad]\nconfirm = [\"cross\"]\nquit = [\"GUIDE\"]\n",
       [](Settings& s) {
         // The text says "kp_8" in small letters, so key names are matched without regard to case.
         // The list keeps the order of the file. The pad's confirm is not altered here although
         // the text sets it, because "cross" must give the same binding as the default.
         s.Bindings.Keys[ActionPlayerForward] = {client::KeyUp, 328};
         s.Bindings.Keys[ActionConfirm] = {32};
         // An empty list is a valid way to leave an action without keys. Quit is the exception:
         // the case with quit = [] expects a warning and the default keys.
         s.Bindings.Keys[client::ActionDebugDump] = {};
         s.Bindings.Pad[ActionQuit] = {client::PadChord{{client::PadGuide}}};
       },
       {}},
      {"the README's example: arrows walk too, the keypad's Enter confirms, I opens the inventory",
       "volume = 60\n\n[keys]\nforward = [\"W\", \"UP\"]\nbackward = [\"S\", \"DOWN\"]\nturn-left = [\"A\", \"LEFT\"]\n"
       "turn-right = [\"D\", \"RIGHT\"]\nconfirm = [\"ENTER\", \"KP_ENTER\"]\ninventory = [\"TAB\", \"I\"]\n\n"
       "[pad]\ninventory = [\"Y\"]\nquit = [\"BACK+START\", \"GUIDE\"]\n",
       [](Settings& s) {
         s.Volume = 60;
         auto& k = s.Bindings.Keys;
         k[ActionPlayerForward] = {client::KeyW, client::KeyUp};
         k[client::ActionPlayerBackward] = {client::KeyS, client::KeyDown};
         k[ActionPlayerRotateLeft] = {client::KeyA, client::KeyLeft};
         k[client::ActionPlayerRotateRight] = {client::KeyD, client::KeyRight};
         k[ActionConfirm] = {client::KeyEnter, *client::KeyFromName("KP_ENTER")};
         k[client::ActionInventory] = {client::KeyTab, *client::KeyFromName("I")};
         s.Bindings.Pad[client::ActionInventory] = {client::PadChord{{client::PadY}}};
         // The outer list holds alternatives and each PadChord holds buttons pressed together.
         // "BACK+START" is therefore one chord of two buttons, and "GUIDE" a second chord that
         // quits by itself.
         s.Bindings.Pad[ActionQuit] = {client::PadChord{{client::PadBack, client::PadStart}},
                                       client::PadChord{{client::PadGuide}}};
       },
       {}},
      {"unknown keys are skipped, the rest applies",
       "volume = 20\ncolour = \"blue\"\n[keys]\njump = [\"SPACE\"]\n[graphics]\nx = 1\n",
       [](Settings& s) { s.Volume = 20; },
       {"s.toml:2: unknown setting \"colour\" is ignored", "s.toml:4: unknown setting \"keys.jump\" is ignored",
        "s.toml:5: unknown setting \"graphics\" is ignored"}},
      {"bad values keep their defaults, one warning each",
       "volume = 150\nmax-fps = -1\nvsync = \"off\"\nfullscreen = 1\nmute = true\ntext-speed = 0\noverlays = [\n  1,\n]\n"
       "render-scale = \"huge\"\n",
       [](Settings& s) { s.Mute = true; },
       {"s.toml:1: volume = 150 is not a whole number from 0 to 100; volume keeps its default",
        "s.toml:2: max-fps = -1 is not a whole number from 0 (no cap) to 10000; max-fps keeps its default",
        "s.toml:3: vsync = \"off\" is not true or false; vsync keeps its default",
        "s.toml:4: fullscreen = 1 is not true or false; fullscreen keeps its default",
        "s.toml:6: text-speed = 0 is not a whole number of characters a second from 1 to 1000, or \"instant\"; "
        "text-speed keeps its default",
        "s.toml:7: overlays = [... is not true or false; overlays keeps its default",
        "s.toml:10: render-scale = \"huge\" is not \"window\" or \"native\"; render-scale keeps its default"}},
      {"a fractional volume", "volume = 50.0\n", [](Settings&) {},
       {"s.toml:1: volume = 50.0 is not a whole number from 0 to 100; volume keeps its default"}},
      {"bad key names",
       "[keys]\nforward = [\"UP\", \"WW\"]\nconfirm = [\"F11\"]\nturn-left = [1]\nquit = []\nbackward = [\"DOWN\"]\n",
       [](Settings& s) { s.Bindings.Keys[client::ActionPlayerBackward] = {client::KeyDown}; },
       {"s.toml:2: keys.forward: \"WW\" is not a key name; forward keeps its default keys",
        "s.toml:3: keys.confirm: F11 switches full screen and cannot be bound; confirm keeps its default keys",
        "s.toml:4: keys.turn-left = [1] is not a list of key names; turn-left keeps its default keys",
        "s.toml:5: keys.quit: quitting needs at least one key; quit keeps its default keys"}},
      {"bad pad names", "[pad]\nconfirm = [\"Z\"]\ninventory = [\"BACK+\"]\nquit = {a = 1}\n", [](Settings&) {},
       {"s.toml:2: pad.confirm: \"Z\" is not a gamepad button; confirm keeps its default buttons",
        "s.toml:3: pad.inventory: \"BACK+\" is not a gamepad button; inventory keeps its default buttons",
        "s.toml:4: pad.quit = {a = 1} is not a list of gamepad button names; quit keeps its default buttons"}},
      {"keys not a table", "keys = \"WASD\"\nvolume = 1\n", [](Settings& s) { s.Volume = 1; },
       {"s.toml:1: keys = \"WASD\" is not a table of actions; keys keeps its default"}},
      {"a key on two actions of one screen",
       "[keys]\nforward = [\"W\", \"UP\"]\nturn-left = [\"W\"]\nturn-right = [\"RIGHT\"]\n",
       [](Settings& s) { s.Bindings.Keys[client::ActionPlayerRotateRight] = {client::KeyRight}; },
       {"s.toml:3: keys: W is bound to both forward and turn-left, which are both read in the game; both keep their "
        "default keys"}},
      {"a pad button on two actions of one screen", "[pad]\ninventory = [\"A\"]\n", [](Settings&) {},
       {"s.toml:2: pad: A is bound to both confirm and inventory, which are both read in the inventory; both keep "
        "their default buttons"}},
  };
  for (const Case& c : cases) {
    const SettingsRead r = ParseSettings(c.text, "s.toml");
    Settings expected;
    c.expect(expected);
    // Found is true even for the empty text, since a text was given. Only a file that does not
    // exist clears it.
    EXPECT_TRUE(r.Found) << c.what;
    // Unknown names and bad values give warnings but do not count as damage. Damaged is for a file
    // that could not be used at all.
    EXPECT_FALSE(r.Damaged) << c.what;
    EXPECT_EQ(r.Values, expected) << c.what << "\n" << PrintSettings(r.Values);
    EXPECT_EQ(r.Warnings, c.warnings) << c.what;
  }
}

TEST(app_Settings, AFileThatIsNotTomlKeepsEveryDefault) {
  // Each text is paired with the line the parser should report. A repeated key is reported at its
  // second appearance, and an unclosed table header at its own line, not at the one after it.
  const std::vector<std::pair<std::string, int>> damaged = {
      {"volume = 10\nmute = \n", 2},
      {"volume = 10\nvolume = 20\n", 2},
      {"fullscreen = true\n[keys\nforward = [\"UP\"]\n", 2},
      {"\xff\xfe = 1\nvolume = 10\n", 1},
  };
  for (const auto& [text, line] : damaged) {
    const SettingsRead r = ParseSettings(text, "s.toml");
    EXPECT_TRUE(r.Damaged) << text;
    EXPECT_EQ(r.Values, Settings()) << text;
    ASSERT_EQ(r.Warnings.size(), 1u) << text;
    // Only the start and the end of the warning are checked. The part in brackets between them is
    // left open, so a change in the parser's wording does not break the test.
    EXPECT_THAT(r.Warnings[0], testing::StartsWith(fmt::format("s.toml:{}: the settings file is not valid TOML (", line)));
    EXPECT_THAT(r.Warnings[0], testing::EndsWith("); every setting keeps its default"));
  }
}

// The first argument is the configuration folder and the second the home folder. An unset, empty
// or relative configuration folder falls back to .config under home, and with no home either the
// result is an empty path, which ReadSettings answers with the defaults.
TEST(app_Settings, WhereTheFileIs) {
  EXPECT_EQ(SettingsPathFor("/cfg", "/home/p"), fs::path("/cfg/duskhaven/settings.toml"));
  EXPECT_EQ(SettingsPathFor(nullptr, "/home/p"), fs::path("/home/p/.config/duskhaven/settings.toml"));
  EXPECT_EQ(SettingsPathFor("", "/home/p"), fs::path("/home/p/.config/duskhaven/settings.toml"));
  EXPECT_EQ(SettingsPathFor("relative/cfg", "/home/p"), fs::path("/home/p/.config/duskhaven/settings.toml"));
  EXPECT_EQ(SettingsPathFor(nullptr, nullptr), fs::path());
  EXPECT_EQ(SettingsPathFor(nullptr, ""), fs::path());
}

TEST(app_Settings, PrintedSettingsReadBackTheSame) {
  // Sets values that need special spelling or are easily lost: the word "instant", a zero cap, a
  // volume of 0, an action with no keys and a chord of two buttons.
  Settings changed;
  changed.Fullscreen = true;
  changed.Vsync = false;
  changed.MaxFps = 0;
  changed.Volume = 0;
  changed.Mute = true;
  changed.TextSpeed = kTextSpeedInstant;
  changed.Overlays = false;
  changed.NativeRenderScale = true;
  changed.Autosave = false;
  changed.Bindings.Keys[ActionPlayerForward] = {client::KeyUp, *client::KeyFromName("KP_8")};
  changed.Bindings.Keys[client::ActionDebugDump] = {};
  changed.Bindings.Pad[client::ActionToggleMute] = {*client::PadChordFromName("LEFT_BUMPER+RIGHT_BUMPER")};
  // The defaults make the round trip too, so what PrintSettings writes for an untouched setting
  // must also be accepted without a warning.
  for (const Settings& s : {Settings(), changed}) {
    const std::string printed = PrintSettings(s);
    const SettingsRead r = ParseSettings(printed, "printed.toml");
    EXPECT_THAT(r.Warnings, IsEmpty()) << printed;
    EXPECT_EQ(r.Values, s) << printed;
  }
  // The round trip alone would pass with any spelling the parser accepts, so the exact text is
  // pinned here. The leading line break in each pattern makes it match a whole line, not the tail
  // of a longer one.
  const std::string printed = PrintSettings(changed);
  EXPECT_THAT(printed, testing::HasSubstr("\ntext-speed = \"instant\"\n"));
  EXPECT_THAT(printed, testing::HasSubstr("\nrender-scale = \"native\"\n"));
  EXPECT_THAT(printed, testing::HasSubstr("\n[keys]\nconfirm = [\"ENTER\"]\n"));
  EXPECT_THAT(printed, testing::HasSubstr("\nforward = [\"UP\", \"KP_8\"]\n"));
  EXPECT_THAT(printed, testing::HasSubstr("\ndebug-dump = []\n"));
  EXPECT_THAT(printed, testing::HasSubstr("\nquit = [\"BACK+START\"]\n"));
  EXPECT_THAT(printed, testing::HasSubstr("\ntoggle-mute = [\"LEFT_BUMPER+RIGHT_BUMPER\"]\n"));
}

TEST(app_Settings, WriteBackChangesOnlyTheValues) {
  const std::string original =
      "# My settings\n"
      "volume = 80   # loud enough\n"
      "\"mute\" =   false\n"
      "max-fps = 60  # é\n"
      "\n"
      "# How I play\n"
      "[keys]\n"
      "forward = [\"UP\"]   # arrows\n";
  // Fields left unset are not written, so max-fps and the [keys] table must come through
  // unchanged. Fullscreen has no line in the original and has to be added.
  SettingsChanges changes;
  changes.Volume = 35;
  changes.Mute = true;
  changes.Fullscreen = true;
  auto edited = ApplySettingsChanges(original, "s.toml", changes);
  ASSERT_TRUE(edited.ok()) << edited.error().message;
  // The new line goes after the last value ahead of [keys], because below that header it would
  // belong to the table. The quoted "mute" is recognised as the same key and its odd spacing
  // stays. The é takes two bytes, so a position past it counted in letters would be off.
  EXPECT_EQ(*edited,
            "# My settings\n"
            "volume = 35   # loud enough\n"
            "\"mute\" =   true\n"
            "max-fps = 60  # é\n"
            "fullscreen = true\n"
            "\n"
            "# How I play\n"
            "[keys]\n"
            "forward = [\"UP\"]   # arrows\n");
  const SettingsRead r = ParseSettings(*edited, "s.toml");
  EXPECT_THAT(r.Warnings, IsEmpty());
  EXPECT_EQ(r.Values.Volume, 35);
  EXPECT_TRUE(r.Values.Mute && r.Values.Fullscreen);
  EXPECT_EQ(r.Values.MaxFps, 60);
  EXPECT_EQ(r.Values.Bindings.Keys.at(ActionPlayerForward), std::vector<int>{client::KeyUp});

  // Values already as changed: the text comes back as it was.
  auto same = ApplySettingsChanges(*edited, "s.toml", changes);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, *edited);
}

TEST(app_Settings, WriteBackAddsMissingKeysWhereTheyBelong) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // Neither change depends on what the file holds, so each case shows for both keys whether they
  // are replaced in place or added. Added keys appear with mute before volume.
  SettingsChanges changes;
  changes.Mute = true;
  changes.Volume = 7;
  // Additions follow the last value outside a table. Without one they go above the first table and
  // its comment, set off by a blank line, or after the text if it has no table. They use the
  // file's own line breaks, and a last line without a break gets one first.
  const std::vector<Case> cases = {
      {"no file yet", "", "mute = true\nvolume = 7\n"},
      {"only a comment, no line break at the end", "# mine", "# mine\nmute = true\nvolume = 7\n"},
      {"a table with its comment first", "# keys I like\n[keys]\nforward = [\"UP\"]\n",
       "mute = true\nvolume = 7\n\n# keys I like\n[keys]\nforward = [\"UP\"]\n"},
      {"the last value runs over lines", "vsync = false\noverlays = false # off\n[pad]\nconfirm = [\n  \"B\",\n]\n",
       "vsync = false\noverlays = false # off\nmute = true\nvolume = 7\n[pad]\nconfirm = [\n  \"B\",\n]\n"},
      {"a value replaced before the addition", "volume = 100\nvsync = true\n[keys]\n",
       "volume = 7\nvsync = true\nmute = true\n[keys]\n"},
      {"Windows line breaks", "vsync = true\r\n# end\r\n", "vsync = true\r\nmute = true\r\nvolume = 7\r\n# end\r\n"},
      {"no line break after the last value", "volume = 3", "volume = 7\nmute = true\n"},
  };
  for (const Case& c : cases) {
    auto edited = ApplySettingsChanges(c.before, "s.toml", changes);
    ASSERT_TRUE(edited.ok()) << c.what << ": " << edited.error().message;
    EXPECT_EQ(*edited, c.after) << c.what;
  }
  // Two texts are refused: one that is not valid TOML, and one where volume is a table, so there
  // is no single value to replace.
  EXPECT_FALSE(ApplySettingsChanges("volume = \n", "s.toml", changes).ok());
  EXPECT_FALSE(ApplySettingsChanges("[volume]\nx = 1\n", "s.toml", changes).ok());
}

TEST_F(app_SettingsFiles, AMissingFileGivesTheDefaultsQuietly) {
  // Neither the file nor its folder exists. That is the normal state before the first save, so it
  // gives no warning.
  const SettingsRead r = ReadSettings(dir / "none" / "settings.toml");
  EXPECT_FALSE(r.Found);
  EXPECT_THAT(r.Warnings, IsEmpty());
  EXPECT_EQ(r.Values, Settings());
  EXPECT_EQ(ReadSettings(fs::path()).Values, Settings());
}

TEST_F(app_SettingsFiles, WarningsGoToTheLogNamingFileAndLine) {
  const fs::path file = dir / "settings.toml";
  writeFile(file, "volume = 40\nvolume-ish = 3\n");
  // LoadSettings returns only the values and sends the warnings to the error stream, so the
  // capture has to start before the call. ReadSettings, used further down, returns the warnings
  // instead.
  testing::internal::CaptureStderr();
  const Settings s = LoadSettings(file);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.Volume, 40);
  EXPECT_THAT(err, testing::ContainsRegex("^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "));
  // The line ends with the full path, the line number and the reason, after the date and time
  // checked above.
  EXPECT_THAT(err, testing::EndsWith(" " + file.string() + ":2: unknown setting \"volume-ish\" is ignored\n"));

  // A folder where the file should be cannot be read: one warning, the defaults.
  const fs::path folder = dir / "folder.toml";
  fs::create_directories(folder);
  const SettingsRead r = ReadSettings(folder);
  EXPECT_TRUE(r.Damaged);
  EXPECT_THAT(r.Warnings, ElementsAre(folder.string() +
                                      ": the settings file cannot be read (it is a folder); every setting keeps its default"));
}

TEST_F(app_SettingsFiles, ASettingIsKeptAcrossStarts) {
  const fs::path file = dir / "config" / "duskhaven" / "settings.toml";
  // First start: no file. The player turns the sound down and goes full screen.
  EXPECT_EQ(LoadSettings(file), Settings());
  SettingsChanges changes;
  changes.Volume = 25;
  changes.Fullscreen = true;
  // The two folders above the file do not exist yet, since SetUp makes only the outer one, so
  // saving has to create them.
  ASSERT_TRUE(SaveSettingsChanges(file, changes).ok());
  // Next start.
  const Settings next = LoadSettings(file);
  EXPECT_EQ(next.Volume, 25);
  EXPECT_TRUE(next.Fullscreen);
  EXPECT_FALSE(next.Mute);
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(app_SettingsFiles, SavingKeepsTheRestOfTheFileAndItsPermissions) {
  const fs::path file = dir / "settings.toml";
  const std::string text = "# mine\nmute = false # shh\n[keys]\nforward = [\"UP\"]\n";
  writeFile(file, text);
  // Sets the rights explicitly to owner only, so a save that put a new file in place with wider
  // rights would be noticed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  SettingsChanges changes;
  changes.Mute = true;
  ASSERT_TRUE(SaveSettingsChanges(file, changes).ok());
  EXPECT_EQ(readFile(file), "# mine\nmute = true # shh\n[keys]\nforward = [\"UP\"]\n");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // Saving what the file already says does not touch it.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_TRUE(SaveSettingsChanges(file, changes).ok());
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // A replacement file would have another inode number, so an equal one shows that the second save
  // did not swap in a new file.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(app_SettingsFiles, ALinkedFileStaysALink) {
  const fs::path real = dir / "dotfiles" / "duskhaven.toml";
  fs::create_directories(real.parent_path());
  writeFile(real, "volume = 90\n");
  // The link and its target lie in different folders. Replacing the path that was passed in would
  // turn the link into a plain file and leave the target at volume = 90.
  const fs::path link = dir / "settings.toml";
  fs::create_symlink(real, link);
  SettingsChanges changes;
  changes.Volume = 10;
  ASSERT_TRUE(SaveSettingsChanges(link, changes).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFile(real), "volume = 10\n");
}

TEST_F(app_SettingsFiles, ADamagedFileIsNeverReplaced) {
  const fs::path file = dir / "settings.toml";
  const std::string text = "volume = 10\n[keys\n";
  writeFile(file, text);
  SettingsChanges changes;
  changes.Volume = 50;
  const base::Status saved = SaveSettingsChanges(file, changes);
  ASSERT_FALSE(saved.ok());
  EXPECT_THAT(saved.error().message, testing::StartsWith("settings not saved: " + file.string() + ":2: not valid TOML ("));
  EXPECT_THAT(saved.error().message, testing::EndsWith("; the file is left as it is"));
  EXPECT_EQ(readFile(file), text);
}

TEST_F(app_SettingsFiles, AFileThePlayerMayNotChangeIsNeverWritten) {
  const fs::path file = dir / "settings.toml";
  const std::string text = "volume = 10\n";
  writeFile(file, text);
  SettingsChanges changes;
  changes.Volume = 50;
  // Permission bits do not stop root, so the read-only case would prove nothing there. Each branch
  // sets up a refusal that holds for its user and expects the message for that reason.
  if (::geteuid() == 0) {
    // Root may write anything, so the owner is what tells: give the file to another user.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    const base::Status saved = SaveSettingsChanges(file, changes);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "settings not saved: " + file.string() + ": the file belongs to another user");
  } else {
    fs::permissions(file, fs::perms::owner_read);
    const base::Status saved = SaveSettingsChanges(file, changes);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message, "settings not saved: " + file.string() + ": the file is not writable");
  }
  EXPECT_EQ(readFile(file), text);
}

TEST_F(app_SettingsFiles, SavingKeepsAnOpenFileOpenAndLeavesNothingBehind) {
  const fs::path file = dir / "settings.toml";
  writeFile(file, "volume = 10\n");
  // Readable by everyone, writable by the owner: the counterpart to the owner-only file above, so
  // a save that forced narrow rights on the file would fail here.
  const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(file, shared);
  SettingsChanges changes;
  changes.Volume = 20;
  ASSERT_TRUE(SaveSettingsChanges(file, changes).ok());
  EXPECT_EQ(readFile(file), "volume = 20\n");
  EXPECT_EQ(fs::status(file).permissions(), shared);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A folder where the file should be: refused, and no temporary file is left beside it.
  fs::create_directories(dir / "taken" / "inside");
  // The folder has something in it, so it could not be replaced by a file in any case. The error
  // must give the reason as not being a regular file.
  const base::Status refused = SaveSettingsChanges(dir / "taken", changes);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "settings not saved: " + (dir / "taken").string() + ": it is not a regular file");
  // The two entries are settings.toml and the folder taken.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace dh::app
