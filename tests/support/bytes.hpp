#pragma once
// Small helpers for byte fixtures written inline in tests.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fileio/source.hpp"

namespace dh::test {

// "41 42 0a" -> {0x41, 0x42, 0x0a}; whitespace and commas between bytes are ignored.
std::vector<uint8_t> Hex(std::string_view text);

// A window over the given bytes.
inline fileio::Window WindowOf(std::vector<uint8_t> bytes) { return fileio::Window::FromBytes(std::move(bytes)); }

// Appends little-endian values of the given width.
void PutLE(std::vector<uint8_t>& out, uint64_t value, int width);

}  // namespace dh::test
