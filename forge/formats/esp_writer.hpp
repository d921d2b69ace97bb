#pragma once
// ESP sprite effect data: up to eight effects, their blocks, and the block offset table that
// runs backwards from the end of the data.
#include <cstdint>
#include <vector>

#include "fileio/esp.hpp"

namespace dh::forge {

struct ESPEffect {
  uint8_t Id = 0;  // 0-254 (255 marks an empty slot)
  uint8_t Width = 0, Height = 0;
  uint16_t Unknown = 0;
  std::vector<fileio::AnimFrame> Frames;
  std::vector<fileio::AnimSprite> Sprites;
  std::vector<fileio::AnimMovement> Movements;  // at most 8
};

// The effects fill slots 0, 1, ... in order. The offset table ends the data: slot 0's entry is
// its last 4 bytes (the common effects file's layout; a room's sprite chunk puts
// OffsetSpriteAnimationsOffset there).
std::vector<uint8_t> WriteESP(const std::vector<ESPEffect>& effects);

}  // namespace dh::forge
