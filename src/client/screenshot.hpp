#pragma once
// Saving what the window shows as a PNG file.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace dh::client {

// 8-bit RGB pixels, top row first.
struct FramePixels {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;
};

// The window's framebuffer, whose size the caller gives (the window system knows it; GL has no
// query for it). Read after a frame is drawn and before it is presented, that is the frame about
// to be shown, black bars included in full screen. Needs a current GL context.
FramePixels ReadFramebuffer(int width, int height);

// Writes the pixels as a PNG, creating the file's folder when it is missing.
base::Status WritePNG(const std::string& path, const FramePixels& pixels);

// "duskhaven-YYYYMMDD-HHMMSS-mmm.png" in local time.
std::string ScreenshotFileName(std::chrono::system_clock::time_point when);

// Writes the pixels to `path` and prints "Saved screenshot PATH"; a failure is logged in one line
// and the program goes on. Returns whether the file was written.
bool SaveScreenshot(const std::string& path, const FramePixels& pixels);

}  // namespace dh::client
