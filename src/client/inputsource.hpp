#pragma once
// What menus and the game need of one frame: the keys held, the clock and the frame's length. The
// window handler implements it for real; tests drive the same code through a fake without
// opening a window.
#include "client/action.hpp"

namespace dh::client {

class InputSource {
 public:
  virtual ~InputSource() = default;
  // True while the key bound to the action is held (no edge detection: callers debounce).
  virtual bool IsActive(Action action) const = 0;
  // Seconds on the program's one clock; every debounce and frame time uses it.
  virtual double GetCurrentTime() const = 0;
  // Seconds since the previous frame began (0 in the first frame); what the frame advances by.
  virtual double GetTimeSinceLastFrame() const = 0;
};

}  // namespace dh::client
