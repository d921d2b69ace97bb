#pragma once
// Held-key table and the presses since the last frame, fed by the window system's key callback.
#include <array>
#include <map>

#include "client/action.hpp"
#include "client/actionset.hpp"
#include "client/bindings.hpp"

struct GLFWwindow;

namespace dh::client {

// Key codes 0..347 are tracked; the Menu key (348) and unmapped keys (-1) fall outside.
inline constexpr int kKeyCount = 348;

// Key event kinds, with the window system's values.
inline constexpr int KeyRelease = 0;
inline constexpr int KeyPress = 1;
inline constexpr int KeyRepeat = 2;

class InputHandler {
 public:
  // One key per action; an action the map leaves out reads key 0.
  explicit InputHandler(const std::map<Action, int>& actionToKeyMap);
  // The player's keys (any of an action's keys gives it) and pad buttons.
  explicit InputHandler(client::Bindings bindings);

  // Held state of the action's keys.
  bool IsActive(Action action) const;
  const client::Bindings& Bindings() const { return bindings; }
  // The player changed the keys (the options screen); held keys stay held.
  void SetBindings(client::Bindings b) { bindings = std::move(b); }

  // Press sets, release clears, auto-repeat leaves the key as it is. Codes outside the table
  // are dropped: the window system reports keys it cannot name as -1. A press is also noted
  // until the next TakePresses, so a key pressed and released between two frames is not lost.
  void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);

  // The actions one of whose keys was pressed since the last call (held or already released).
  ActionSet TakePresses();
  // The last key pressed since the last call, whatever it is bound to; -1 when none.
  int TakeLastKeyPressed() {
    const int key = lastKeyPressed;
    lastKeyPressed = -1;
    return key;
  }

 private:
  client::Bindings bindings;
  std::array<bool, kKeyCount> keysPressed{};
  std::array<bool, kKeyCount> keysPressedSinceFrame{};
  int lastKeyPressed = -1;
};

}  // namespace dh::client
