#pragma once
// What menus and the game need of one frame: the actions held, the actions that went down or up
// since the previous frame, the clock and the frame's length. The window handler implements it
// for real; tests drive the same code through a fake without opening a window.
#include "client/action.hpp"

namespace dh::client {

class InputSource {
 public:
  virtual ~InputSource() = default;
  // True while the key bound to the action is held.
  virtual bool IsActive(Action action) const = 0;
  // True in the frame the action was pressed: it went from up to held, or it was pressed and
  // already released again between this frame and the previous one (a tap shorter than a
  // frame, which IsActive never sees).
  virtual bool WentDown(Action action) const { (void)action; return false; }
  // True in the frame the action was let go (after a tap: in the same frame as WentDown).
  virtual bool WentUp(Action action) const { (void)action; return false; }
  // Seconds on the program's one clock; every debounce and frame time uses it.
  virtual double GetCurrentTime() const = 0;
  // Seconds since the previous frame began (0 in the first frame); what the frame advances by.
  virtual double GetTimeSinceLastFrame() const = 0;
};

}  // namespace dh::client
