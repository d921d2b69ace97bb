#pragma once
// A screen whose picture stays as it is until a key is pressed (the menus, the save screen) says
// so during its frame, and the window sleeps until input, or the moment the screen named, instead
// of drawing the same picture again. Plain arithmetic on times in seconds, checked without a
// window.
#include <limits>

namespace dh::client {

// "Nothing changes until a key is pressed."
inline constexpr double kUntilInput = std::numeric_limits<double>::infinity();

class IdleWait {
 public:
  // The picture this frame drew stays until `time` on the frame clock unless input comes first.
  // Asked more than once in a frame, the earliest time holds.
  void NothingChangesUntil(double time);
  // Something changed during this frame (a key was taken, the screen changed): whatever else
  // was said, the next frame is drawn at once, so the change shows without waiting for input.
  void Cancel() { cancelled = true; }
  // Seconds to sleep after presenting this frame, `now` being the frame clock's time: 0 for
  // none, kUntilInput until input. A replay feeds its recorded frames and never sleeps; nor does
  // a frame with an action held, since the screen has to see the held key every frame until its
  // debounce lets it act. Every frame asks anew: this forgets the request.
  double TakeSleep(double now, bool replaying, bool actionHeld);

 private:
  bool requested = false;
  bool cancelled = false;
  double until = kUntilInput;
};

}  // namespace dh::client
