#pragma once
// Screenshots of the program's window under Xvfb (no window manager: the window sits at the
// screen's origin), as 8-bit RGB, read straight from the X server: a few milliseconds each, so a
// test can watch an animation.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program.hpp"

namespace dh::test {

inline constexpr int kShotWidth = 1024;
inline constexpr int kShotHeight = 768;

struct Shot {
  std::vector<uint8_t> rgb;
  bool ok() const { return rgb.size() == size_t(kShotWidth) * kShotHeight * 3; }
  // x from the left, y from the top.
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * kShotWidth + x) * 3]; }
};

// The top-left 1024 x 768 of the screen of DISPLAY as it is shown now; empty when the display
// cannot be read.
inline Shot TakeShot() {
  Shot s;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return s;
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, kShotWidth, kShotHeight, AllPlanes, ZPixmap);
  if (image != nullptr) {
    s.rgb.resize(size_t(kShotWidth) * kShotHeight * 3);
    // Each channel's mask, shifted down to 8 bits.
    auto channel = [](unsigned long pixel, unsigned long mask) {
      if (mask == 0) return uint8_t{0};
      int shift = 0;
      while (((mask >> shift) & 1) == 0) ++shift;
      const unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
      return static_cast<uint8_t>(v * 255 / max);
    };
    // Xvfb's 24-bit screens keep a pixel in 32 bits: read those directly, anything else pixel by
    // pixel.
    const bool packed = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < kShotHeight; ++y)
      for (int x = 0; x < kShotWidth; ++x) {
        unsigned long p;
        if (packed) {
          const auto* row = reinterpret_cast<const uint8_t*>(image->data) + size_t(y) * image->bytes_per_line;
          p = row[x * 4] | (row[x * 4 + 1] << 8) | (row[x * 4 + 2] << 16) | (unsigned long)(row[x * 4 + 3]) << 24;
        } else {
          p = XGetPixel(image, x, y);
        }
        uint8_t* out = &s.rgb[(size_t(y) * kShotWidth + x) * 3];
        out[0] = channel(p, image->red_mask);
        out[1] = channel(p, image->green_mask);
        out[2] = channel(p, image->blue_mask);
      }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return s;
}

// Polls screenshots for up to `seconds` until `seen` accepts one; the last shot goes to `last`.
template <class Seen>
bool WaitForShot(Seen seen, double seconds, Shot* last = nullptr) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    Shot s = TakeShot();
    if (s.ok()) {
      const bool ok = seen(s);
      if (last) *last = std::move(s);
      if (ok) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// The program reads held keys only, once per frame: a press that starts and ends between two
// frames (a slow frame on a loaded machine) is never seen. So press, look for the effect for
// `waitSeconds`, and press again while it has not shown. A press that was seen cannot repeat: it
// is shorter than the 0.2 s debounce, and the pause before each press lets the last one's
// debounce run out.
template <class Seen>
bool PressUntilShot(const std::string& key, Seen seen, double waitSeconds) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    HoldKey(key);
    if (WaitForShot(seen, waitSeconds)) return true;
  }
  return false;
}

}  // namespace dh::test
