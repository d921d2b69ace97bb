#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "client/bindings.hpp"
#include "client/frameinput.hpp"
#include "support/fakeinput.hpp"

namespace dh::client {
namespace {

namespace fs = std::filesystem;

// What one frame showed the game: held actions, the frame time and the clock read twice (at
// the start of the frame and again after some work).
struct Seen {
  std::string actions;
  double frameSeconds;
  double timeEarly;
  double timeLate;
  bool operator==(const Seen&) const = default;
};

class client_FrameInput : public testing::Test {
 protected:
  // Holds a key on the keyboard (the window system's press event).
  void press(int key) { keyboard.keyCallback(nullptr, key, 0, KeyPress, 0); }
  void release(int key) { keyboard.keyCallback(nullptr, key, 0, KeyRelease, 0); }

  Seen frame(FrameInput& input, double workSeconds = 0.004) {
    input.BeginFrame();
    Seen s{FormatActionSet(input.HeldActions()), input.GetTimeSinceLastFrame(), input.GetCurrentTime(), 0};
    now += workSeconds;
    s.timeLate = input.GetCurrentTime();
    return s;
  }

  InputHandler keyboard{NewActionToKeyMap()};
  test::FakePads pads;
  double now = 10.0;
  FrameInput::Clock clock = [this] { return now; };
};

// The player's bindings decide on both devices: a rebound key and button give the action, and
// the ones they replaced give nothing any more.
TEST_F(client_FrameInput, ReboundKeysAndButtonsGiveTheirActions) {
  Bindings b = DefaultBindings();
  const int keyI = *KeyFromName("I");
  b.Keys[ActionPlayerForward] = {keyI, KeyUp};
  b.Pad[ActionConfirm] = {*PadChordFromName("X")};
  InputHandler rebound(b);
  FrameInput input(rebound, &pads, clock);
  auto held = [&](std::vector<int> keys, std::vector<int> buttons) {
    for (int k : keys) rebound.keyCallback(nullptr, k, 0, KeyPress, 0);
    GamepadState pad;
    for (int button : buttons) pad.Buttons[static_cast<size_t>(button)] = true;
    pads.pads = {pad};
    const std::string actions = frame(input).actions;
    for (int k : keys) rebound.keyCallback(nullptr, k, 0, KeyRelease, 0);
    return actions;
  };
  EXPECT_EQ(held({keyI}, {}), "forward");
  EXPECT_EQ(held({KeyW}, {}), "");
  EXPECT_EQ(held({KeyUp}, {}), "menu-up forward");
  EXPECT_EQ(held({}, {PadX}), "confirm");
  EXPECT_EQ(held({}, {PadA}), "");
  EXPECT_EQ(held({KeyEnter}, {PadDpadUp}), "confirm menu-up forward");
}

TEST_F(client_FrameInput, KeyboardAndPadsAreHeldTogetherAndPadsComeAndGo) {
  FrameInput input(keyboard, &pads, clock);
  press(KeyW);
  EXPECT_EQ(frame(input).actions, "forward");

  GamepadState dpadRight;
  dpadRight.Buttons[PadDpadRight] = true;
  pads.pads = {dpadRight};
  EXPECT_EQ(frame(input).actions, "menu-right forward turn-right");

  // A second pad plugged in: both count.
  GamepadState cross;
  cross.Buttons[PadA] = true;
  pads.pads = {dpadRight, cross};
  EXPECT_EQ(frame(input).actions, "confirm menu-right forward turn-right");

  // Unplugged, and the key let go: nothing is left held.
  pads.pads.clear();
  release(KeyW);
  EXPECT_EQ(frame(input).actions, "");
  EXPECT_FALSE(input.IsActive(ActionPlayerForward));

  // The pad's quit combination closes like Escape does.
  GamepadState quit;
  quit.Buttons[PadBack] = quit.Buttons[PadStart] = true;
  pads.pads = {quit};
  frame(input);
  EXPECT_TRUE(input.IsActive(ActionQuit));
  EXPECT_FALSE(input.IsActive(ActionInventory));
}

TEST_F(client_FrameInput, WithoutRecordingTheClockIsReadLive) {
  FrameInput input(keyboard, &pads, clock);
  const Seen first = frame(input, 0.004);
  EXPECT_EQ(first.frameSeconds, 0.0);  // the first frame has nothing to measure against
  EXPECT_DOUBLE_EQ(first.timeEarly, 10.0);
  EXPECT_DOUBLE_EQ(first.timeLate, 10.004);
  now += 0.012;
  const Seen second = frame(input);
  EXPECT_DOUBLE_EQ(second.frameSeconds, 0.016);
  EXPECT_EQ(input.FrameNumber(), 2);
}

// A recording made from live input, played back on a machine whose clock and keys say something
// else entirely, shows the game the same frames: actions, frame times and every clock reading.
TEST_F(client_FrameInput, AReplayShowsTheGameWhatTheRecordingSaw) {
  const fs::path file = fs::temp_directory_path() / ("dh_frameinput_" + std::to_string(getpid()) + ".replay");
  std::vector<Seen> recorded;
  {
    FrameInput input(keyboard, &pads, clock);
    auto writer = ReplayWriter::Open(file.string());
    ASSERT_TRUE(writer.ok());
    input.StartRecording(std::move(*writer));
    EXPECT_EQ(input.GetCurrentTime(), 0.0);  // before the first frame, as the state manager reads it
    const std::vector<double> gaps = {0.0, 0.0167, 0.0081, 0.0333, 0.1, 0.0167};
    for (size_t i = 0; i < gaps.size(); ++i) {
      now += gaps[i];
      if (i == 1) press(KeyDown);
      if (i == 3) release(KeyDown);
      if (i == 4) press(KeyEnter);
      recorded.push_back(frame(input));
    }
  }
  // Recording freezes the clock within a frame: the second reading equals the first.
  for (const Seen& s : recorded) EXPECT_EQ(s.timeEarly, s.timeLate);
  EXPECT_EQ(recorded[1].actions, "menu-down");
  EXPECT_EQ(recorded[5].actions, "confirm");

  auto frames = LoadReplayFile(file.string());
  ASSERT_TRUE(frames.ok()) << frames.error().message;
  release(KeyEnter);
  press(KeyTab);
  now = 500.0;
  FrameInput replay(keyboard, &pads, clock);
  replay.StartReplay(std::move(*frames));
  EXPECT_EQ(replay.GetCurrentTime(), 0.0);
  std::vector<Seen> replayed;
  for (size_t i = 0; i < recorded.size(); ++i) {
    EXPECT_TRUE(replay.Replaying());
    now += 3.0;  // a much slower machine
    replayed.push_back(frame(replay));
    EXPECT_EQ(replay.ReplayEndedThisFrame(), i + 1 == recorded.size());
  }
  EXPECT_EQ(replayed, recorded);

  // Then the keyboard takes over, and time carries on from where the recording left it.
  EXPECT_FALSE(replay.Replaying());
  now += 0.02;
  const Seen live = frame(replay);
  EXPECT_EQ(live.actions, "inventory");
  EXPECT_FALSE(replay.ReplayEndedThisFrame());
  EXPECT_NEAR(live.frameSeconds, 0.02 + 0.004, 1e-9);
  EXPECT_NEAR(live.timeEarly, recorded.back().timeEarly + 0.024, 1e-9);
  fs::remove(file);
}

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What went down and up in each frame, as the screens read it.
std::string edges(const FrameInput& input) {
  std::string out;
  for (const ActionName& a : ActionNames()) {
    if (input.WentDown(a.Id)) out += "+" + std::string(a.Name) + " ";
    if (input.WentUp(a.Id)) out += "-" + std::string(a.Name) + " ";
  }
  return out;
}

// A key held across frames goes down once and up once; a key pressed and let go between two
// frames is held in neither, yet goes down and up in the frame after it. A recording keeps the
// tap, and its replay shows the game the same edges.
TEST_F(client_FrameInput, TapsBetweenFramesAreSeenOnceAndRecorded) {
  const fs::path file = fs::temp_directory_path() / ("dh_frameinput_taps_" + std::to_string(getpid()) + ".replay");
  std::vector<std::string> live;
  {
    FrameInput input(keyboard, &pads, clock);
    auto writer = ReplayWriter::Open(file.string());
    ASSERT_TRUE(writer.ok());
    input.StartRecording(std::move(*writer));
    frame(input);
    live.push_back(edges(input));
    press(KeyDown);
    frame(input);
    live.push_back(edges(input));
    frame(input);
    live.push_back(edges(input));
    release(KeyDown);
    press(KeyEnter);
    release(KeyEnter);  // the whole press between two frames
    frame(input);
    live.push_back(edges(input));
    EXPECT_EQ(input.HeldActions().any(), false);
    frame(input);
    live.push_back(edges(input));
  }
  EXPECT_EQ(live, (std::vector<std::string>{"", "+menu-down ", "", "+confirm -confirm -menu-down ", ""}));
  EXPECT_NE(readText(file).find(" tap:confirm\n"), std::string::npos) << readText(file);

  auto frames = LoadReplayFile(file.string());
  ASSERT_TRUE(frames.ok()) << frames.error().message;
  FrameInput replay(keyboard, &pads, clock);
  replay.StartReplay(std::move(*frames));
  std::vector<std::string> replayed;
  while (replay.Replaying()) {
    frame(replay);
    replayed.push_back(edges(replay));
  }
  EXPECT_EQ(replayed, live);
  fs::remove(file);
}

}  // namespace
}  // namespace dh::client
