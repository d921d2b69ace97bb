#pragma once
// The room file's sprite effects, with their sprite images.
#include <cstdint>

#include "base/result.hpp"
#include "fileio/esp.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

// Effects from OffsetSpriteAnimations (offset table ending at OffsetSpriteAnimationsOffset), then
// one TIM sprite image per effect, back to back from OffsetSpriteImage.
base::Result<ESPOutput> LoadRDT_ESP(const Window& source, int64_t fileLength, const RDTHeader& header,
                                    const RDTOffsets& offsets);

}  // namespace dh::fileio
