#pragma once
// Writing pictures as PNG files: the engine's screenshots, dhtool's exports and the forge's
// previews all go through this one writer, so they share one encoder and its settings.
#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"

namespace dh::base {

// Writes width x height pixels of `channels` bytes each (3: RGB, 4: RGBA), rows top first, to
// `path`. The error is the system's reason when it gave one; callers say which file it was.
Status WritePNG(const std::string& path, int width, int height, int channels, std::span<const uint8_t> pixels);

}  // namespace dh::base
