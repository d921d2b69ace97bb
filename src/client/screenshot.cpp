/*
 * Copies the framebuffer out of OpenGL and stores it as a PNG. ReadFramebuffer yields tightly
 * packed RGB rows from the top down, the layout WritePNG passes on to the encoder. An empty size
 * travels through as an empty FramePixels and becomes an error in WritePNG, which SaveScreenshot
 * logs and turns into false.
 */
#include "client/screenshot.hpp"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "client/glapi.hpp"
#include <fmt/format.h>

#include "base/log.hpp"
#include "base/png.hpp"

namespace dh::client {

FramePixels ReadFramebuffer(int width, int height) {
  FramePixels pixels;
  if (width <= 0 || height <= 0) return pixels;
  pixels.Width = width;
  pixels.Height = height;
  const size_t row = static_cast<size_t>(width) * 3;
  const size_t rgbaRow = static_cast<size_t>(width) * 4;
  // RGBA is the one read-back format every GL (OpenGL ES and WebGL included) must offer.
  std::vector<uint8_t> bottomUp(rgbaRow * static_cast<size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  // GL counts rows from the bottom; PNG starts at the top.
  pixels.Rgb.resize(row * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    // With a height of 3, y = 0 reads row 2 and y = 2 reads row 0.
    const uint8_t* from = &bottomUp[static_cast<size_t>(height - 1 - y) * rgbaRow];
    uint8_t* to = &pixels.Rgb[static_cast<size_t>(y) * row];
    // Copies three bytes out of each four, dropping alpha.
    for (int x = 0; x < width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
  }
  return pixels;
}

base::Status WritePNG(const std::string& path, const FramePixels& pixels) {
  if (pixels.Width <= 0 || pixels.Height <= 0) return base::Error("the window has no pixels to save");
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent path and needs no folder. The error_code overload reports
  // a failed creation as a value, which can then be returned as an error.
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return base::Error(fmt::format("cannot create the folder {}: {}", folder.string(), ec.message()));
  }
  return base::WritePNG(path, pixels.Width, pixels.Height, 3, pixels.Rgb);
}

std::string ScreenshotFileName(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // A time before 1970 can give a negative remainder: -250 becomes 750, which keeps the field at
  // three digits without a sign.
  return fmt::format("duskhaven-{}-{:03d}.png", stamp, static_cast<int>(millis < 0 ? millis + 1000 : millis));
}

bool SaveScreenshot(const std::string& path, const FramePixels& pixels) {
  const base::Status written = WritePNG(path, pixels);
  if (!written.ok()) {
    base::Logf(base::Channel::Render, base::Level::Error, "Could not save screenshot {}: {}", path,
               written.error().message);
    return false;
  }
  base::Printf(base::Channel::Render, base::Level::Info, "Saved screenshot {}", path);
  std::fflush(stdout);
  return true;
}

}  // namespace dh::client
