#include "client/framepacing.hpp"

#include <algorithm>

namespace dh::client {

double FramePeriodForMaxFps(int maxFps) { return maxFps > 0 ? 1.0 / maxFps : 0.0; }

double FramePacer::WaitBefore(double now) const {
  if (period <= 0 || !started) return 0;
  return std::max(0.0, nextPresent - now);
}

void FramePacer::Presented(double now) {
  if (period <= 0) {
    started = false;
    return;
  }
  const double next = nextPresent + period;
  // The first frame, or one that came a whole period late: start a new grid here.
  nextPresent = !started || now >= next ? now + period : next;
  started = true;
}

Viewport LetterboxViewport(int framebufferWidth, int framebufferHeight) {
  const long w = std::max(framebufferWidth, 0);
  const long h = std::max(framebufferHeight, 0);
  Viewport v;
  if (w * 3 > h * 4) {
    // Wider than 4:3: bars left and right.
    v.Height = static_cast<int>(h);
    v.Width = static_cast<int>(h * 4 / 3);
  } else {
    v.Width = static_cast<int>(w);
    v.Height = static_cast<int>(w * 3 / 4);
  }
  v.X = static_cast<int>((w - v.Width) / 2);
  v.Y = static_cast<int>((h - v.Height) / 2);
  return v;
}

}  // namespace dh::client
