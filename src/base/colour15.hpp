#pragma once
// The 15-bit colour of the game's pictures, and its conversion to and from 8-bit channels: one
// word holds red in bits 0-4, green in 5-9, blue in 10-14; bit 15 is the alpha bit, which the
// pictures use in their own ways (see the callers).
//
// Going down to 5 bits drops the low three bits of each channel. Coming back up there are two
// rules, and each has its place:
//   Channel8 (c * 8) is the game's own: the menu pages are composed in it (render::RGBAPicture),
//     the save thumbnails average in it, dhtool exports and the forge's previews show it. White
//     is 248.
//   Channel8FullRange (the nearest of c * 255 / 31) is what OpenGL makes of a 5-bit channel: the
//     textures are uploaded in it (render/texture.cpp), so white is 255 on the screen.
// Either comes back unchanged through Channel5, so a colour read, shown or read back from the
// screen and packed again is the same 15-bit colour.
#include <algorithm>
#include <cstdint>

namespace dh::base {

struct Rgb8 {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

inline constexpr uint16_t kColour15AlphaBit = 0x8000;

// One 8-bit channel to 5 bits (floor of c / 8).
constexpr uint16_t Channel5(uint8_t c) { return static_cast<uint16_t>(c >> 3); }
// One 5-bit channel to 8 bits, the game's rule (c * 8); bits above the fifth are ignored.
constexpr uint8_t Channel8(unsigned c5) { return static_cast<uint8_t>((c5 & 31) * 8); }
// One 5-bit channel to 8 bits as the screen shows it: 0..31 stretched over 0..255, to the nearest
// step; bits above the fifth are ignored.
constexpr uint8_t Channel8FullRange(unsigned c5) { return static_cast<uint8_t>(((c5 & 31) * 255 + 15) / 31); }

// The colour bits of r, g, b; the alpha bit clear.
constexpr uint16_t PackColour15(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(Channel5(r) | Channel5(g) << 5 | Channel5(b) << 10);
}

// The channels of a 15-bit colour; the alpha bit ignored.
constexpr Rgb8 UnpackColour15(uint16_t v) { return {Channel8(v), Channel8(v >> 5), Channel8(v >> 10)}; }

// A word of 0 is the transparent pixel. The forge's pictures are opaque wherever something was
// drawn, so black that would pack to 0 keeps the alpha bit instead.
constexpr uint16_t OpaqueColour15(uint16_t v) { return v == 0 ? kColour15AlphaBit : v; }

// PackColour15 for drawn pixels, with OpaqueColour15's rule.
constexpr uint16_t PackOpaqueColour15(uint8_t r, uint8_t g, uint8_t b) { return OpaqueColour15(PackColour15(r, g, b)); }

// The background painter's variant: channels in 0..1 go to the nearest of the 32 levels rather
// than down, which keeps its dithered gradients centred; values outside 0..1 are held at the ends.
// Drawn pixels, so never the transparent 0.
inline uint16_t PackOpaqueColour15Nearest(float r, float g, float b) {
  auto level = [](float c) { return static_cast<uint16_t>(std::clamp(static_cast<int>(c * 31.0f + 0.5f), 0, 31)); };
  return OpaqueColour15(static_cast<uint16_t>(level(r) | level(g) << 5 | level(b) << 10));
}

}  // namespace dh::base
