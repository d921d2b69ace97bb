#pragma once
// The CRC-32 of zlib (and PNG, and gzip) that a save file ends its checked bytes with. The
// desktop takes it from zlib; the browser build, which has no zlib, computes the same sums itself
// (crc32_web.cpp).
#include <cstdint>
#include <span>

namespace dh::save {

uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace dh::save
