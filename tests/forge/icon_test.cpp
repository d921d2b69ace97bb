#include <cstdint>

#include <gtest/gtest.h>

#include "content/icon.hpp"

namespace dh::forge {
namespace {

struct Pixel {
  int R, G, B, A;
};

Pixel pixelAt(const RGBAImage& img, float fx, float fy) {
  const int x = static_cast<int>(fx * img.Width), y = static_cast<int>(fy * img.Height);
  const uint8_t* p = &img.Pixels[(static_cast<size_t>(y) * img.Width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Every size shows the same picture at the same places: clear corners, the lit window, the
// dark house, a sky that darkens upwards and the moon.
TEST(forge_Icon, EverySizeShowsTheSamePicture) {
  for (int size : kIconSizes) {
    const RGBAImage icon = DrawIcon(size);
    ASSERT_EQ(icon.Width, size);
    ASSERT_EQ(icon.Height, size);
    ASSERT_EQ(icon.Pixels.size(), static_cast<size_t>(size) * size * 4);
    // The corner pixels are clear but for the outline's curve touching them at the smallest size.
    EXPECT_LT(pixelAt(icon, 0, 0).A, 32) << size;
    EXPECT_LT(pixelAt(icon, 0.999f, 0.999f).A, 32) << size;
    const Pixel window = pixelAt(icon, 0.38f, 0.635f);
    EXPECT_EQ(window.A, 255) << size;
    EXPECT_GT(window.R, 200) << size;
    EXPECT_GT(window.G, 150) << size;
    const Pixel wall = pixelAt(icon, 0.25f, 0.75f);
    EXPECT_LT(wall.R + wall.G + wall.B, 120) << size;
    const Pixel high = pixelAt(icon, 0.2f, 0.12f), low = pixelAt(icon, 0.85f, 0.7f);
    EXPECT_LT(high.R, low.R) << size;
    EXPECT_GT(pixelAt(icon, 0.64f, 0.30f).B, 150) << size << ": no moon";
  }
}

// Edges are smoothed: the outline's curve has pixels partly covered.
TEST(forge_Icon, EdgesAreSmoothed) {
  const RGBAImage icon = DrawIcon(64);
  int partial = 0;
  for (size_t i = 3; i < icon.Pixels.size(); i += 4) partial += icon.Pixels[i] > 0 && icon.Pixels[i] < 255;
  EXPECT_GT(partial, 8);
}

}  // namespace
}  // namespace dh::forge
