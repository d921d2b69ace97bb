#include "client/frameinput.hpp"

#include <utility>

namespace dh::client {

FrameInput::FrameInput(const InputHandler& keyboard, GamepadSource* pads, Clock clock)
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

void FrameInput::BeginFrame() {
  ++frameNumber;
  replayEndedThisFrame = false;
  if (Replaying()) {
    const ReplayFrame& frame = replay[nextReplayFrame++];
    deltaTime = frame.Seconds;
    held = frame.Actions;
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
  }
  if (recorder) recorder->Write({deltaTime, held});
}

}  // namespace dh::client
