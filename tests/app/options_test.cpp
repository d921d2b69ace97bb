/*
 * Pins down how ParseOptions reads a command line: defaults, ways to spell a value, start room and
 * save slot, help and version, error texts, and layering over values from a settings file. The
 * tests pass argument lists straight in, with no process started. An ASSERT on ok() stops a test
 * before it goes on to read options from a failed parse, and the error cases are tables of
 * arguments with the text they must produce.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/options.hpp"

namespace dh::app {
namespace {

using Args = std::vector<std::string>;

TEST(app_Options, NoOptionsKeepTheDefaults) {
  auto o = ParseOptions({});
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(o->DataDir, "");
  EXPECT_FALSE(o->Fullscreen);
  EXPECT_TRUE(o->Vsync);
  EXPECT_EQ(o->MaxFps, 120);
  EXPECT_TRUE(o->RecordFile.empty() && o->ReplayFile.empty() && o->ScreenshotsAt.empty());
  EXPECT_FALSE(o->ExitAfterReplay || o->Help || o->Version);
  EXPECT_FALSE(o->Mute);
  EXPECT_EQ(o->Volume, 100);
}

TEST(app_Options, EveryOptionInBothSpellings) {
  // Mixes values given as the next argument with values after an equals sign. The zeros for
  // --max-fps and --volume are the lowest accepted values and differ from the defaults of 120 and
  // 100, so a value that was not stored would show.
  auto o = ParseOptions({"--data", "/games/a", "--fullscreen", "--vsync=off", "--max-fps", "0", "--record=r.txt",
                         "--replay", "p.txt", "--screenshot-at", "10:a.png", "--screenshot-at=3:dir/B.PNG",
                         "--exit-after-replay", "--mute", "--volume", "0", "--text-speed", "12.5", "--ambience-volume=40"});
  ASSERT_TRUE(o.ok()) << o.error().message;
  EXPECT_EQ(o->DataDir, "/games/a");
  EXPECT_TRUE(o->Fullscreen);
  EXPECT_FALSE(o->Vsync);
  EXPECT_EQ(o->MaxFps, 0);
  EXPECT_EQ(o->RecordFile, "r.txt");
  EXPECT_EQ(o->ReplayFile, "p.txt");
  // Repeating this option adds to the list instead of replacing, and the order is that of the
  // command line, not of the frames: 10 stays before 3. The ending is accepted in upper case too.
  EXPECT_EQ(o->ScreenshotsAt, (std::vector<ScreenshotAt>{{10, "a.png"}, {3, "dir/B.PNG"}}));
  EXPECT_TRUE(o->ExitAfterReplay);
  EXPECT_TRUE(o->Mute);
  EXPECT_EQ(o->Volume, 0);
  EXPECT_DOUBLE_EQ(o->TextSpeed.CharactersPerSecond, 12.5);
  EXPECT_EQ(o->AmbienceVolume, 40);
  EXPECT_FALSE(o->TextSpeed.Instant);

  // For an option that holds one value the last one wins: 30 gives way to 10000. That is also the
  // highest frame cap accepted, as 100 is the highest volume.
  auto later = ParseOptions(
      {"--max-fps", "30", "--max-fps", "10000", "--vsync", "on", "--volume=100", "--text-speed=instant"});
  ASSERT_TRUE(later.ok());
  EXPECT_TRUE(later->TextSpeed.Instant);
  EXPECT_EQ(later->Volume, 100);
  EXPECT_EQ(later->MaxFps, 10000);
  EXPECT_TRUE(later->Vsync);
}

TEST(app_Options, StartRoomWithOrWithoutAPlace) {
  auto plain = ParseOptions({"--start-room", "1:2"});
  ASSERT_TRUE(plain.ok()) << plain.error().message;
  // A start room given without a camera gets camera 0.
  EXPECT_EQ(plain->Start, (StartRoom{1, 2, 0}));
  // --at may come first; the angle is optional.
  auto placed = ParseOptions({"--at=-19500,0,19800.5,90", "--start-room=1:2:1", "--save-dir", "s"});
  ASSERT_TRUE(placed.ok()) << placed.error().message;
  // After the camera come whether a place was given, its X, Y and Z, whether an angle was given,
  // and the angle. 19800.5 has an exact float value, so comparing for equality works.
  EXPECT_EQ(placed->Start, (StartRoom{1, 2, 1, true, -19500, 0, 19800.5f, true, 90}));
  EXPECT_EQ(placed->SaveDir, "s");
  auto noAngle = ParseOptions({"--start-room", "1:0", "--at", "1,2,3"});
  ASSERT_TRUE(noAngle.ok());
  EXPECT_EQ(noAngle->Start, (StartRoom{1, 0, 0, true, 1, 2, 3, false, 0}));
}

TEST(app_Options, LoadNamesTheAutosaveOrAPlayerSlot) {
  auto none = ParseOptions({});
  ASSERT_TRUE(none.ok());
  // No --load leaves the slot without a value instead of 0, because 0 already stands for the
  // autosave.
  EXPECT_FALSE(none->LoadSlot.has_value());
  EXPECT_FALSE(none->NoAutosave);
  struct Case {
    std::vector<std::string> args;
    int slot;
  };
  for (const Case& c : {Case{{"--load", "auto"}, 0}, Case{{"--load=1"}, 1}, Case{{"--load", "10", "--no-autosave"}, 10}}) {
    auto o = ParseOptions(c.args);
    ASSERT_TRUE(o.ok()) << c.args[0] << ": " << o.error().message;
    EXPECT_EQ(o->LoadSlot, c.slot) << c.args[0];
    // Only the last case has three arguments, the third being --no-autosave, so the count tells
    // whether the flag was passed.
    EXPECT_EQ(o->NoAutosave, c.args.size() == 3) << c.args[0];
  }
}

TEST(app_Options, HelpAndVersionWinOverAnythingElse) {
  // The bad option stands first on purpose: the parser must not give up on it before it has seen
  // --help. The malformed --max-fps below does the same for --version.
  auto help = ParseOptions({"--bogus", "--help"});
  ASSERT_TRUE(help.ok());
  EXPECT_TRUE(help->Help);
  auto version = ParseOptions({"--max-fps", "x", "--version"});
  ASSERT_TRUE(version.ok());
  EXPECT_TRUE(version->Version);
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix.
  EXPECT_EQ(VersionText().rfind("duskhaven ", 0), 0u);
  EXPECT_NE(UsageText().find("--screenshot-at FRAME:FILE.png"), std::string::npos);
}

TEST(app_Options, BadInputSaysWhatIsWrong) {
  // Each expected text is a fragment looked for anywhere in the message, so later cases of an
  // option can be cut short. Many values sit just outside the accepted range: -1 and 10001 for the
  // frame cap, -1 and 101 for the volume, 0 and 11 for the slot. Slot 0 is refused as a number
  // although it is the autosave's; only the word auto, in lower case, selects it. A plain switch
  // given a value, such as --fullscreen=yes, is reported as an unknown option with its whole text.
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--fullscreen=yes"}, "unknown option --fullscreen=yes"},
      {{"game"}, "unexpected argument \"game\""},
      {{"--data"}, "--data needs a value"},
      {{"--data="}, "--data: the folder name is empty"},
      {{"--vsync", "yes"}, "--vsync: \"yes\" is not on or off"},
      {{"--max-fps", "-1"}, "--max-fps: \"-1\" is not a whole number"},
      {{"--max-fps", "60.5"}, "--max-fps: \"60.5\" is not a whole number"},
      {{"--max-fps", "10001"}, "--max-fps: \"10001\" is not"},
      {{"--max-fps", ""}, "--max-fps: \"\" is not"},
      {{"--max-fps"}, "--max-fps needs a value"},
      {{"--screenshot-at", "a.png"}, "--screenshot-at: \"a.png\" is not FRAME:FILE.png"},
      {{"--screenshot-at", "0:a.png"}, "is not FRAME:FILE.png"},
      {{"--screenshot-at", "5:a.jpg"}, "is not FRAME:FILE.png"},
      {{"--screenshot-at", "5:.png"}, "is not FRAME:FILE.png"},
      {{"--screenshot-at", "x5:a.png"}, "is not FRAME:FILE.png"},
      {{"--record", ""}, "--record: the file name is empty"},
      {{"--volume", "101"}, "--volume: \"101\" is not a whole number from 0 to 100"},
      {{"--volume", "-1"}, "--volume: \"-1\" is not"},
      {{"--volume", "loud"}, "--volume: \"loud\" is not"},
      {{"--volume"}, "--volume needs a value"},
      {{"--start-room", "0:1"}, "--start-room: \"0:1\" is not STAGE:ROOM or STAGE:ROOM:CAMERA"},
      {{"--start-room", "1"}, "is not STAGE:ROOM"},
      {{"--start-room", "1:2:3:4"}, "is not STAGE:ROOM"},
      {{"--start-room", "1:x"}, "is not STAGE:ROOM"},
      {{"--start-room", "1:2", "--at", "1,2"}, "--at: \"1,2\" is not X,Y,Z or X,Y,Z,ANGLE"},
      {{"--start-room", "1:2", "--at", "1,,2"}, "is not X,Y,Z"},
      {{"--at", "1,2,3"}, "--at needs --start-room STAGE:ROOM"},
      {{"--save-dir", ""}, "--save-dir: the folder name is empty"},
      {{"--load", "0"}, "--load: \"0\" is not a save slot (auto or 1 to 10)"},
      {{"--load", "11"}, "--load: \"11\" is not a save slot"},
      {{"--load", "Auto"}, "--load: \"Auto\" is not a save slot"},
      {{"--load"}, "--load needs a value"},
      {{"--no-autosave=yes"}, "unknown option --no-autosave=yes"},
      {{"--ambience-volume", "101"}, "--ambience-volume: \"101\" is not a whole number from 0 to 100"},
      {{"--text-speed", "0"}, "--text-speed: \"0\" is not a number of characters a second above 0, or instant"},
      {{"--text-speed", "fast"}, "--text-speed: \"fast\" is not"},
      {{"--mute=yes"}, "unknown option --mute=yes"},
      {{"--exit-after-replay"}, "--exit-after-replay needs --replay FILE"},
  };
  for (const auto& [args, expected] : cases) {
    auto o = ParseOptions(args);
    // Printing args[0] requires every case in the table to have at least one argument.
    ASSERT_FALSE(o.ok()) << args[0];
    EXPECT_NE(o.error().message.find(expected), std::string::npos) << o.error().message;
  }
}

TEST(app_Options, SettingsOptionsAndWhatTheFileGaveUnderneath) {
  auto o = ParseOptions({"--config", "mine.toml", "--print-settings", "--overlays=off"});
  ASSERT_TRUE(o.ok()) << o.error().message;
  EXPECT_EQ(o->ConfigFile, "mine.toml");
  EXPECT_TRUE(o->PrintSettings);
  EXPECT_FALSE(o->Overlays);
  auto plain = ParseOptions({});
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain->Overlays);
  EXPECT_FALSE(plain->PrintSettings);
  EXPECT_EQ(plain->Bindings, client::DefaultBindings());

  // The file's values stay where the command line says nothing, and give way where it does.
  ProgramOptions file;
  // These four plain values all differ from the built-in defaults, so a merge that fell back to a
  // default would be noticed.
  file.Fullscreen = true;
  file.Volume = 30;
  file.MaxFps = 60;
  file.Overlays = false;
  file.Bindings.Keys[client::ActionPlayerForward] = {client::KeyUp};
  // The second argument supplies the starting values. Volume goes from 30 to 80 and overlays from
  // off to on, while the options not named here must come through unchanged.
  auto merged = ParseOptions({"--volume", "80", "--overlays", "on"}, file);
  ASSERT_TRUE(merged.ok()) << merged.error().message;
  EXPECT_TRUE(merged->Fullscreen);
  EXPECT_EQ(merged->MaxFps, 60);
  EXPECT_EQ(merged->Volume, 80);
  EXPECT_TRUE(merged->Overlays);
  // at() throws if the action is missing, where operator[] would quietly insert an empty key list.
  EXPECT_EQ(merged->Bindings.Keys.at(client::ActionPlayerForward), std::vector<int>{client::KeyUp});

  // Every value given is checked, also one a later value replaces.
  auto replaced = ParseOptions({"--max-fps", "x", "--max-fps", "30"});
  ASSERT_FALSE(replaced.ok());
  // The full text is compared here, so the range and the meaning of 0 in the message are held
  // fixed as well.
  EXPECT_EQ(replaced.error().message, "--max-fps: \"x\" is not a whole number from 0 (no cap) to 10000");

  // A bare -- does not end the options; it is refused like any other unknown one.
  const std::vector<std::pair<Args, std::string>> bad = {
      {{"--overlays", "maybe"}, "--overlays: \"maybe\" is not on or off"},
      {{"--overlays"}, "--overlays needs a value"},
      {{"--render-scale", "2"}, "--render-scale: \"2\" is not window or native"},
      {{"--config="}, "--config: the file name is empty"},
      {{"--print-settings=yes"}, "unknown option --print-settings=yes"},
      {{"--mute=true"}, "unknown option --mute=true"},
      {{"--data", "d", "--", "x"}, "unknown option --"},
  };
  for (const auto& [args, expected] : bad) {
    auto r = ParseOptions(args);
    ASSERT_FALSE(r.ok()) << args[0];
    // Equality is stricter than the fragment search in BadInputSaysWhatIsWrong: text added before
    // or after the expected message fails too.
    EXPECT_EQ(r.error().message, expected);
  }
  // The usage text is kept by hand-written fragments like these, so renaming an option or its
  // values means changing them too.
  EXPECT_NE(UsageText().find("[--overlays on|off]"), std::string::npos);
  EXPECT_NE(UsageText().find("[--render-scale window|native]"), std::string::npos);
  // window gives the same result as leaving the option out, so native is the case that shows the
  // value is really stored.
  for (const auto& [value, native] : {std::pair{"native", true}, std::pair{"window", false}}) {
    auto scale = ParseOptions({"--render-scale", value});
    ASSERT_TRUE(scale.ok()) << value;
    EXPECT_EQ(scale->NativeRenderScale, native) << value;
  }
  EXPECT_FALSE(ParseOptions({})->NativeRenderScale) << "the default draws at the window's size";
  EXPECT_NE(UsageText().find("[--config FILE] [--print-settings]"), std::string::npos);
}

}  // namespace
}  // namespace dh::app
