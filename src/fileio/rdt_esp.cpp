/*
 * Decodes the room's sprite effects through LoadESPStream, then walks the TIM images from
 * OffsetSpriteImage and gives one to each effect.
 */
#include "fileio/rdt_esp.hpp"

#include <fmt/format.h>

namespace dh::fileio {

base::Result<ESPOutput> LoadRDT_ESP(const Window& source, int64_t fileLength, const RDTHeader& /*header*/,
                                    const RDTOffsets& offsets) {
  const int64_t start = offsets.OffsetSpriteAnimations;
  // Relative to start, as is the window passed below: a chunk at 1000 with its table entry at 1400
  // gives 400.
  const int64_t tableEnd = int64_t{offsets.OffsetSpriteAnimationsOffset} - start;
  DH_ASSIGN_OR_RETURN(ESPOutput out,
                      LoadESPStream(source.Sub(start, fileLength - start), tableEnd + 4, tableEnd));

  // The sprite images follow each other, one per effect, in effect order.
  int64_t p = offsets.OffsetSpriteImage;
  for (auto& effect : out.SpriteData) {
    auto image = LoadTIMStream(source.Sub(p, fileLength - p), fileLength - p);
    if (!image) return image.error().In(fmt::format("sprite sheet of effect {}", effect.Id));
    // Only the size of this image tells where the next one begins.
    p += image->NumBytes;
    effect.ImageData = std::move(*image);
  }
  return out;
}

}  // namespace dh::fileio
