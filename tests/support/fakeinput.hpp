#pragma once
// A keyboard and clock that tests set by hand, for code that reads input through
// client::InputSource (menus, the game loop, the state manager).
#include <set>

#include "client/inputsource.hpp"

namespace dh::test {

class FakeInput : public client::InputSource {
 public:
  bool IsActive(client::Action action) const override { return held.count(action) != 0; }
  double GetCurrentTime() const override { return now; }

  void Press(client::Action action) { held.insert(action); }
  void Release(client::Action action) { held.erase(action); }
  void ReleaseAll() { held.clear(); }
  void SetTime(double seconds) { now = seconds; }
  void Advance(double seconds) { now += seconds; }

 private:
  std::set<client::Action> held;
  double now = 0;
};

}  // namespace dh::test
