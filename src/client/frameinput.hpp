#pragma once
// What the game sees of input and time in one frame. Once per frame, after the window system
// delivered its events, BeginFrame settles the held actions (keyboard and gamepads together, or
// the next frame of a replay), which actions went down and up since the previous frame, and the
// frame time; everything the frame asks after that reads the settled values.
//
// A key pressed and released between two frames is held in neither: it counts as a tap, going
// down and up in the frame after it. Recordings keep taps, so a replay sees them too.
//
// Time: without a recording or a replay, the current time is the live clock, read when asked.
// While recording or replaying it is the sum of the frame times so far, the same for every
// question within a frame: that sum is all a recording keeps, so a replay reproduces every
// time the game reads, and with it every debounce decision.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "client/actionset.hpp"
#include "client/gamepad.hpp"
#include "client/inputhandler.hpp"
#include "client/inputsource.hpp"
#include "client/replay.hpp"

namespace dh::client {

// Frame timing kept apart from the window so it can be checked without one. The very first
// tick has no previous frame to measure against, so it reports 0 rather than the time since
// the clock started.
struct FrameClock {
  bool firstFrame = true;
  double deltaTime = 0;
  double lastFrameTime = 0;

  void Tick(double now) {
    if (firstFrame) {
      lastFrameTime = now;
      firstFrame = false;
    }
    deltaTime = now - lastFrameTime;
    lastFrameTime = now;
  }
};

class FrameInput final : public InputSource {
 public:
  using Clock = std::function<double()>;
  // `pads` may be null (no gamepad support).
  FrameInput(InputHandler& keyboard, GamepadSource* pads, Clock clock);

  // The next frames come from these recorded ones; after the last, keyboard and pads take over.
  void StartReplay(std::vector<ReplayFrame> frames);
  // Every frame from the next one on is written to the recording.
  void StartRecording(std::unique_ptr<ReplayWriter> writer);

  void BeginFrame();

  bool IsActive(Action action) const override { return held.test(static_cast<size_t>(action)); }
  bool WentDown(Action action) const override { return wentDown.test(static_cast<size_t>(action)); }
  bool WentUp(Action action) const override { return wentUp.test(static_cast<size_t>(action)); }
  double GetCurrentTime() const override;
  double GetTimeSinceLastFrame() const override { return deltaTime; }
  const ActionSet& HeldActions() const { return held; }
  // Keyboard or pads hold an action right now (asked anew, not this frame's settled set).
  bool AnyLiveActionHeld() const { return liveActions().any(); }
  // Frames begun so far: 1 during the first frame.
  int64_t FrameNumber() const { return frameNumber; }
  // A replay still has frames to give.
  bool Replaying() const { return nextReplayFrame < replay.size(); }
  // The frame time the next replayed frame will report; 0 when not replaying.
  double UpcomingReplaySeconds() const { return Replaying() ? replay[nextReplayFrame].Seconds : 0.0; }
  // True during the frame that used the replay's last recorded frame.
  bool ReplayEndedThisFrame() const { return replayEndedThisFrame; }
  // The last pad button that went down since the last call (live input only); -1 when none.
  int TakeLastPadButtonPressed() {
    const int button = lastPadButton;
    lastPadButton = -1;
    return button;
  }

 private:
  ActionSet liveActions() const;
  void notePadButtons();
  double liveNow() const { return clock() + clockOffset; }

  InputHandler& keyboard;
  GamepadSource* pads;
  Clock clock;
  // Added to the live clock so that live time carries on from where a replay left it.
  double clockOffset = 0;
  FrameClock frameClock;
  bool stepped = false;  // recording or replaying: time advances once per frame
  double gameTime = 0;
  double deltaTime = 0;
  ActionSet held;
  ActionSet wentDown;
  ActionSet wentUp;
  std::array<bool, kPadButtonCount> padButtonsBefore{};
  int lastPadButton = -1;
  int64_t frameNumber = 0;
  std::vector<ReplayFrame> replay;
  size_t nextReplayFrame = 0;
  bool replayEndedThisFrame = false;
  std::unique_ptr<ReplayWriter> recorder;
};

}  // namespace dh::client
