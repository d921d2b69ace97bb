#include "content/icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

namespace dh::forge {

namespace {

struct Colour {
  float R, G, B, A;
};

Colour mix(Colour a, Colour b, float t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

bool inCircle(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; }

bool inRect(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }

// Inside the square with rounded corners that is the icon's outline.
bool inOutline(float x, float y) {
  constexpr float r = 0.18f;
  const float cx = std::clamp(x, r, 1 - r), cy = std::clamp(y, r, 1 - r);
  return x >= 0 && x < 1 && y >= 0 && y < 1 && inCircle(x, y, cx, cy, r);
}

// The picture at a point of the unit square (y down).
Colour at(float x, float y) {
  constexpr Colour clear{0, 0, 0, 0};
  if (!inOutline(x, y)) return clear;
  constexpr Colour zenith{38, 28, 84, 255}, horizon{236, 128, 72, 255}, moon{250, 240, 204, 255};
  constexpr Colour silhouette{22, 16, 32, 255}, lamp{255, 204, 96, 255}, hill{34, 26, 46, 255};
  // A crescent: the moon's disc less a disc of sky beside it.
  if (inCircle(x, y, 0.72f, 0.27f, 0.12f) && !inCircle(x, y, 0.77f, 0.22f, 0.10f)) return moon;
  // The window is drawn before the walls so that it shows through them.
  if (inRect(x, y, 0.33f, 0.58f, 0.43f, 0.69f)) return lamp;
  const bool walls = inRect(x, y, 0.20f, 0.50f, 0.60f, 0.86f);
  // The roof: a triangle from the eaves (0.16..0.64 at y 0.52) up to its ridge at (0.40, 0.28).
  const float half = (y - 0.28f) / (0.52f - 0.28f) * 0.24f;
  const bool roof = y >= 0.28f && y < 0.52f && std::abs(x - 0.40f) < half;
  const bool chimney = inRect(x, y, 0.50f, 0.30f, 0.56f, 0.42f);
  if (walls || roof || chimney) return silhouette;
  // The ground rises gently towards the right.
  if (y > 0.84f - 0.06f * x) return hill;
  return mix(zenith, horizon, std::clamp((y - 0.05f) / 0.85f, 0.0f, 1.0f));
}

}  // namespace

RGBAImage DrawIcon(int size) {
  RGBAImage image;
  image.Width = image.Height = size;
  image.Pixels.resize(static_cast<size_t>(size) * size * 4);
  // Four by four samples a pixel: edges come out smooth at every size.
  constexpr int kSamples = 4;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Colour c = at((px + (sx + 0.5f) / kSamples) / size, (py + (sy + 0.5f) / kSamples) / size);
          // Weighted by coverage, so that a clear sample darkens nothing.
          r += c.R * c.A;
          g += c.G * c.A;
          b += c.B * c.A;
          a += c.A;
        }
      }
      uint8_t* p = &image.Pixels[(static_cast<size_t>(py) * size + px) * 4];
      const auto channel = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
      p[0] = a > 0 ? channel(r / a) : 0;
      p[1] = a > 0 ? channel(g / a) : 0;
      p[2] = a > 0 ? channel(b / a) : 0;
      p[3] = channel(a / (kSamples * kSamples));
    }
  }
  return image;
}

int IconCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "icon: expected OUTDIR (see icon --help)\n");
    return 1;
  }
  for (int size : kIconSizes) {
    const std::filesystem::path dir = std::filesystem::path(args[0]) / "hicolor" / fmt::format("{0}x{0}", size) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::fprintf(stderr, "icon: %s: %s\n", dir.string().c_str(), ec.message().c_str());
      return 1;
    }
    if (auto written = WritePNG((dir / "duskhaven.png").string(), DrawIcon(size)); !written.ok()) {
      std::fprintf(stderr, "icon: %s\n", written.error().message.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace dh::forge
