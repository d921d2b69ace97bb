#pragma once
// ADT compression: the game's block-wise LZ77 + canonical prefix code format, written so that
// the engine's decoder restores the input byte for byte.
#include <cstdint>
#include <span>
#include <vector>

namespace dh::forge {

// Bytes of a full-screen picture in its stored arrangement: 320 rows of 256 pixels.
inline constexpr size_t kADTPictureBytes = 0x28000;

struct ADTOptions {
  // How many earlier positions with the same 3-byte prefix are tried for each match.
  int maxChain = 1024;
};

// A whole ADT file: 4 leading bytes (the decompressed length, little-endian; the engine skips
// them) and the compressed bit stream, ended by an empty block.
std::vector<uint8_t> CompressADT(std::span<const uint8_t> raw, const ADTOptions& options = {});

// Rearranges a 320 x 240 picture of raw 16-bit pixels (row-major) into the stored arrangement
// the decoder restores from: columns 0-255 of every row in stored rows 0-239, and the 64-pixel
// right-hand strip of each row packed into the quarters of stored rows 256-319. Returns the
// 0x28000 little-endian bytes. Unused stored pixels are 0.
std::vector<uint8_t> ArrangeADTPicture(std::span<const uint16_t> picture);

}  // namespace dh::forge
