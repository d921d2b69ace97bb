/*
 * Checks the text form of recorded frames, in memory and through real files. A recording is a
 * header line followed by one line per frame: the frame time, the held actions, then the taps.
 * ParseReplay gives back the frames or an error that begins with the file name and line number.
 * Comparing parsed frames with the originals holds writer and reader to each other, while the
 * literal strings fix the format itself, which a matching change on both sides would otherwise
 * alter unnoticed.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "client/replay.hpp"
#include "support/fakeinput.hpp"

namespace dh::client {
namespace {

namespace fs = std::filesystem;

// An action's numeric value is its bit position in the set, so list order and repeats make no
// difference.
ActionSet actions(std::initializer_list<Action> list) {
  ActionSet set;
  for (Action a : list) set.set(static_cast<size_t>(a));
  return set;
}

// The header has to come first, because ParseReplay refuses text whose first line is anything
// else.
std::string textOf(const std::vector<ReplayFrame>& frames) {
  std::string text = FormatReplayHeader();
  for (const ReplayFrame& f : frames) text += FormatReplayFrame(f);
  return text;
}

TEST(client_Replay, FramesReadBackExactly) {
  // Times that have no short decimal form must come back as the very same doubles.
  const std::vector<ReplayFrame> frames = {
      {0, {}},
      {1.0 / 60, actions({ActionMenuDown})},
      {0.1, actions({ActionConfirm, ActionMenuUp})},
      {1e-7, actions({ActionPlayerForward, ActionPlayerRotateLeft, ActionPlayerRotateRight})},
      {12345.678, actions({ActionPlayerBackward, ActionInventory, ActionDebugDump, ActionQuit, ActionToggleDebugOverlays, ActionToggleMute, ActionMenuLeft,
                            ActionMenuRight})},
  };
  const std::string text = textOf(frames);
  EXPECT_EQ(text.substr(0, text.find('\n')), "duskhaven-replay 1");
  EXPECT_EQ(FormatReplayFrame(frames[2]), "0.1 confirm menu-up\n");
  // The second argument only names the source in error messages; the text itself is passed in, and
  // no r.txt is created here.
  auto parsed = ParseReplay(text, "r.txt");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(*parsed, frames);
}

// A tap (pressed and let go between two frames) is written after the held actions with "tap:"
// and reads back as a tap; a recording without taps reads as it always has.
TEST(client_Replay, TapsReadBackAsTaps) {
  ReplayFrame tapped{0.25, actions({ActionPlayerForward})};
  tapped.Taps = actions({ActionConfirm, ActionMenuDown});
  EXPECT_EQ(FormatReplayFrame(tapped), "0.25 forward tap:confirm tap:menu-down\n");
  auto parsed = ParseReplay(textOf({tapped}), "r.txt");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(*parsed, std::vector<ReplayFrame>{tapped});

  auto bad = ParseReplay("duskhaven-replay 1\n0 tap:jump\n", "r.txt");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "r.txt:2: unknown action \"tap:jump\"");
}

TEST(client_Replay, CommentsBlankLinesSpacingAndWindowsLineEndsAreAccepted) {
  // Only two of these lines are frames. The comments, one of them indented, and the blank line are
  // skipped, tabs and repeated spaces separate words, and the carriage returns are dropped. The
  // bare 0 is a frame with nothing held.
  auto parsed = ParseReplay("duskhaven-replay 1\r\n# route\n\n  0.5\t forward  turn-left \r\n   # more\n0\n", "r.txt");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0], (ReplayFrame{0.5, actions({ActionPlayerForward, ActionPlayerRotateLeft})}));
  EXPECT_EQ((*parsed)[1], (ReplayFrame{0, {}}));
}

TEST(client_Replay, DamagedFilesNameTheFileAndLine) {
  // Kept as an array because a std::string built from the bare pointer would end at the embedded
  // NUL. The text would then stop after "0 con" and fail as a cut-off line instead of an unknown
  // action.
  static constexpr char kNulInName[] = "duskhaven-replay 1\n0 con\0firm\n";
  // A recording without frames is reported at its last line: 1 for the header alone, 3 once a
  // comment and a blank line follow. A missing final line break is reported before the words are
  // looked at, so "forw" is called cut off, not unknown. 1e300 is finite but still refused, so
  // frame times have an upper limit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "r.txt:1: the file is empty"},
      {"0.1 forward\n", "r.txt:1: not a recording: the first line must be \"duskhaven-replay 1\""},
      {"duskhaven-replay\n0\n", "r.txt:1: not a recording"},
      {"duskhaven-replay 2\n0\n", "r.txt:1: recording version 2 is not supported (this program reads version 1)"},
      {"duskhaven-replay 1\n", "r.txt:1: the recording holds no frames"},
      {"duskhaven-replay 1\n# nothing\n\n", "r.txt:3: the recording holds no frames"},
      {"duskhaven-replay 1\n0\n0.016 forw", "r.txt:3: the line is cut off (the file ends without a line break)"},
      {"duskhaven-replay 1\n0\n0.016 jump\n", "r.txt:3: unknown action \"jump\""},
      {"duskhaven-replay 1\nforward\n", "r.txt:2: \"forward\" is not a frame time"},
      {"duskhaven-replay 1\n-0.1\n", "r.txt:2: \"-0.1\" is not a frame time"},
      {"duskhaven-replay 1\nnan\n", "r.txt:2: \"nan\" is not a frame time"},
      {"duskhaven-replay 1\ninf\n", "r.txt:2: \"inf\" is not a frame time"},
      {"duskhaven-replay 1\n1e300\n", "r.txt:2: \"1e300\" is not a frame time"},
      {"duskhaven-replay 1\n0.1x confirm\n", "r.txt:2: \"0.1x\" is not a frame time"},
      {std::string(kNulInName, sizeof kNulInName - 1), "r.txt:2: unknown action"},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = ParseReplay(text, "r.txt");
    ASSERT_FALSE(parsed.ok()) << message;
    // rfind with position 0 can only match at the start, so a row may give just the beginning of
    // the expected message.
    EXPECT_EQ(parsed.error().message.rfind(message, 0), 0u) << parsed.error().message;
  }
}

TEST(client_Replay, WriterAndLoaderUseRealFiles) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("dh_replay_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "run.replay").string();
  const std::vector<ReplayFrame> frames = {{0, {}}, {0.25, actions({ActionConfirm})}};
  {
    // The writer lives only in this block, so it is destroyed before the file is read back.
    auto writer = ReplayWriter::Open(file);
    ASSERT_TRUE(writer.ok()) << writer.error().message;
    for (const ReplayFrame& f : frames) (*writer)->Write(f);
  }
  auto loaded = LoadReplayFile(file);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(*loaded, frames);

  auto missing = LoadReplayFile((dir / "none.replay").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("none.replay: cannot open the recording"), std::string::npos);
  // Open does not create missing parent folders, so a path inside one fails.
  auto unwritable = ReplayWriter::Open((dir / "no-such-folder" / "x.replay").string());
  ASSERT_FALSE(unwritable.ok());
  EXPECT_NE(unwritable.error().message.find("x.replay: cannot create the recording"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dh::client
