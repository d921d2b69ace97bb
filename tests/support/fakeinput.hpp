#pragma once
// A keyboard, gamepads and a clock that tests set by hand, for code that reads input through
// client::InputSource (menus, the game loop, the state manager).
#include <set>
#include <vector>

#include "client/gamepad.hpp"
#include "client/inputsource.hpp"

namespace dh::test {

class FakeInput : public client::InputSource {
 public:
  bool IsActive(client::Action action) const override { return held.count(action) != 0; }
  double GetCurrentTime() const override { return now; }
  double GetTimeSinceLastFrame() const override { return frameSeconds; }

  void Press(client::Action action) { held.insert(action); }
  void Release(client::Action action) { held.erase(action); }
  void ReleaseAll() { held.clear(); }
  void SetTime(double seconds) { now = seconds; }
  void Advance(double seconds) { now += seconds; }
  void SetFrameSeconds(double seconds) { frameSeconds = seconds; }

 private:
  std::set<client::Action> held;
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
