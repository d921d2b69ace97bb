#pragma once
// A keyboard, gamepads and a clock that tests set by hand, for code that reads input through
// client::InputSource (menus, the game loop, the state manager).
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "client/gamepad.hpp"
#include "client/inputsource.hpp"

namespace dh::test {

// A press or release counts as "went down/up" in the frame that covers it: from the time it
// happened until one frame length later (frames end at the clock's current time, so Press then
// Advance(frame) shows the press in that frame and not in the next).
class FakeInput : public client::InputSource {
 public:
  bool IsActive(client::Action action) const override { return held.count(action) != 0; }
  bool WentDown(client::Action action) const override { return inThisFrame(downAt, action); }
  bool WentUp(client::Action action) const override { return inThisFrame(upAt, action); }
  double GetCurrentTime() const override { return now; }
  double GetTimeSinceLastFrame() const override { return frameSeconds; }

  void Press(client::Action action) {
    if (held.insert(action).second) downAt[action] = now;
  }
  void Release(client::Action action) {
    if (held.erase(action) != 0) upAt[action] = now;
  }
  // Pressed and released again before the next frame: never held.
  void Tap(client::Action action) {
    downAt[action] = now;
    upAt[action] = now;
  }
  void ReleaseAll() {
    for (client::Action a : held) upAt[a] = now;
    held.clear();
  }
  void SetTime(double seconds) { now = seconds; }
  void Advance(double seconds) { now += seconds; }
  void SetFrameSeconds(double seconds) { frameSeconds = seconds; }

 private:
  bool inThisFrame(const std::map<client::Action, double>& at, client::Action action) const {
    const auto it = at.find(action);
    return it != at.end() && it->second <= now && it->second >= now - frameSeconds;
  }
  std::set<client::Action> held;
  std::map<client::Action, double> downAt;
  std::map<client::Action, double> upAt;
  double now = 0;
  double frameSeconds = 0;
};

// Gamepads plugged in and out by the test; each entry is one connected pad.
class FakePads : public client::GamepadSource {
 public:
  std::vector<client::GamepadState> ConnectedPads() override { return pads; }
  std::vector<client::GamepadState> pads;
};

}  // namespace dh::test
