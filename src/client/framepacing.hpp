#pragma once
// When to present the next frame, and where the picture goes in the window. Plain arithmetic on
// times in seconds and sizes in pixels, so it is checked without a window.
namespace dh::client {

inline constexpr int kDefaultMaxFps = 120;

// Seconds between frames for a frame-rate cap; 0 (no cap) for maxFps 0.
double FramePeriodForMaxFps(int maxFps);

// Holds frames to a minimum period by telling how long to wait before each present. Deadlines
// follow a fixed grid so that the small lateness of every wake-up does not add up and lower the
// rate; after a frame that overran by a whole period the grid restarts from that frame instead
// of rushing out the missed ones.
class FramePacer {
 public:
  // Seconds between presents from now on; 0 turns pacing off.
  void SetPeriod(double seconds) { period = seconds; }
  double Period() const { return period; }
  // How long to wait at `now` before presenting (0 when the deadline has passed).
  double WaitBefore(double now) const;
  // A frame was presented at `now`.
  void Presented(double now);

 private:
  double period = 0;
  double nextPresent = 0;
  bool started = false;
};

struct Viewport {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const Viewport&) const = default;
};

// The largest 4:3 rectangle centred in a framebuffer, leaving black bars at the sides or at the
// top and bottom.
Viewport LetterboxViewport(int framebufferWidth, int framebufferHeight);

}  // namespace dh::client
