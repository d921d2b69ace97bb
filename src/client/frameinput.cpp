#include "client/frameinput.hpp"

#include <utility>

namespace dh::client {

FrameInput::FrameInput(InputHandler& keyboard, GamepadSource* pads, Clock clock)
    : keyboard(keyboard), pads(pads), clock(std::move(clock)) {}

void FrameInput::StartReplay(std::vector<ReplayFrame> frames) {
  replay = std::move(frames);
  nextReplayFrame = 0;
  stepped = true;
}

void FrameInput::StartRecording(std::unique_ptr<ReplayWriter> writer) {
  recorder = std::move(writer);
  stepped = true;
}

double FrameInput::GetCurrentTime() const { return stepped ? gameTime : liveNow(); }

ActionSet FrameInput::liveActions() const {
  ActionSet set;
  for (const ActionName& a : ActionNames()) {
    if (keyboard.IsActive(a.Id)) set.set(static_cast<size_t>(a.Id));
  }
  if (pads != nullptr) {
    for (const GamepadState& pad : pads->ConnectedPads()) set |= PadActions(keyboard.Bindings(), pad);
  }
  return set;
}

void FrameInput::notePadButtons() {
  if (pads == nullptr) return;
  std::array<bool, kPadButtonCount> now{};
  for (const GamepadState& pad : pads->ConnectedPads()) {
    for (size_t b = 0; b < now.size(); ++b) now[b] = now[b] || pad.Buttons[b];
  }
  for (size_t b = 0; b < now.size(); ++b) {
    if (now[b] && !padButtonsBefore[b]) lastPadButton = static_cast<int>(b);
  }
  padButtonsBefore = now;
}

void FrameInput::BeginFrame() {
  ++frameNumber;
  replayEndedThisFrame = false;
  const ActionSet heldBefore = held;
  // Taps: pressed since the last frame and no longer held now.
  ActionSet taps;
  if (Replaying()) {
    const ReplayFrame& frame = replay[nextReplayFrame++];
    deltaTime = frame.Seconds;
    held = frame.Actions;
    taps = frame.Taps & ~held;
    // What the keyboard did meanwhile is not part of the replayed game.
    (void)keyboard.TakePresses();
    gameTime += deltaTime;
    if (!Replaying()) {
      replayEndedThisFrame = true;
      // Live time picks up where the recorded time stopped; the next live frame measures the
      // real time since this one.
      clockOffset = gameTime - clock();
      frameClock.firstFrame = false;
      frameClock.lastFrameTime = gameTime;
    }
  } else {
    frameClock.Tick(liveNow());
    deltaTime = frameClock.deltaTime;
    gameTime += deltaTime;
    held = liveActions();
    taps = keyboard.TakePresses() & ~held;
    notePadButtons();
  }
  wentDown = (held & ~heldBefore) | taps;
  wentUp = (heldBefore & ~held) | taps;
  if (recorder) recorder->Write({deltaTime, held, taps});
}

}  // namespace dh::client
