#pragma once
// Held-key table and cursor tracking, fed by the window system's callbacks.
#include <array>
#include <map>

#include "client/action.hpp"
#include "client/bindings.hpp"

struct GLFWwindow;

namespace dh::client {

// Key codes 0..347 are tracked; the Menu key (348) and unmapped keys (-1) fall outside.
inline constexpr int kKeyCount = 348;

// Key event kinds, with the window system's values.
inline constexpr int KeyRelease = 0;
inline constexpr int KeyPress = 1;
inline constexpr int KeyRepeat = 2;

struct CursorPair {
  double X = 0;
  double Y = 0;
};

class InputHandler {
 public:
  // One key per action; an action the map leaves out reads key 0.
  explicit InputHandler(const std::map<Action, int>& actionToKeyMap);
  // The player's keys (any of an action's keys gives it) and pad buttons.
  explicit InputHandler(client::Bindings bindings);

  // Held state of the action's keys.
  bool IsActive(Action action) const;
  const client::Bindings& Bindings() const { return bindings; }

  // Press sets, release clears, auto-repeat leaves the key as it is. Codes outside the table
  // are dropped: the window system reports keys it cannot name as -1.
  void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
  // Accumulates cursor movement between frames; up is positive.
  void mouseCallback(GLFWwindow* window, double x, double y);
  // Frame start: publish the movement gathered since the previous frame.
  void updateCursor();

  CursorPair Cursor() const { return cursor; }
  CursorPair CursorChange() const { return cursorChange; }

 private:
  client::Bindings bindings;
  std::array<bool, kKeyCount> keysPressed{};
  // Kept beside keysPressed for single-press handling; nothing reads or writes it yet.
  std::array<bool, kKeyCount> keysPressedOnce{};
  bool firstCursorAction = false;
  CursorPair cursor;
  CursorPair cursorChange;
  CursorPair cursorLast;
  CursorPair bufferedCursorChange;
};

}  // namespace dh::client
