/*
 * Plain records filled straight from the start of the file, so the order and width of their
 * members are the file format. The header supplies counts that some chunks do not carry
 * themselves, and the offset table tells the readers where in the file to seek or to cut a window.
 */
#pragma once
// The room file's 8-byte header and its table of 23 chunk offsets (100 bytes in all). Every
// chunk reader that is handed the whole file locates its chunk through these.
#include <cstdint>

#include "fileio/record.hpp"

namespace dh::fileio {

struct RDTHeader {
  uint8_t NumSprites = 0;
  // Sizes both the camera table and the light list, which are read without a count of their own.
  uint8_t NumCameras = 0;
  uint8_t NumModels = 0;
  uint8_t NumItems = 0;
  uint8_t NumDoors = 0;
  uint8_t NumRooms = 0;
  uint8_t NumReverb = 0;
  uint8_t SpriteMax = 0;
  DH_RECORD_FIELDS(NumSprites, NumCameras, NumModels, NumItems, NumDoors, NumRooms, NumReverb, SpriteMax)
};

// Moving or resizing a member shifts every entry after it: OffsetCollisionData is the seventh, so
// it is read from file byte 8 + 6 * 4 = 32.
struct RDTOffsets {
  uint32_t OffsetRoomSound = 0;
  uint32_t OffsetRoomVABHeader = 0;
  uint32_t OffsetRoomVABData = 0;
  uint32_t OffsetEnemyVABHeader = 0;
  uint32_t OffsetEnemyVABData = 0;
  uint32_t OffsetOTA = 0;
  uint32_t OffsetCollisionData = 0;
  uint32_t OffsetCameraPosition = 0;
  uint32_t OffsetCameraSwitches = 0;
  uint32_t OffsetLights = 0;
  uint32_t OffsetItems = 0;
  uint32_t OffsetFloorSound = 0;
  uint32_t OffsetBlocks = 0;
  uint32_t OffsetLang1 = 0;
  uint32_t OffsetLang2 = 0;
  uint32_t OffsetScrollTexture = 0;
  uint32_t OffsetInitScript = 0;
  uint32_t OffsetExecuteScript = 0;
  uint32_t OffsetSpriteAnimations = 0;
  uint32_t OffsetSpriteAnimationsOffset = 0;
  // Locates the first image only; each later one is found by adding the sizes of those before it.
  uint32_t OffsetSpriteImage = 0;
  uint32_t OffsetModelImage = 0;
  uint32_t OffsetRBJ = 0;
  DH_RECORD_FIELDS(OffsetRoomSound, OffsetRoomVABHeader, OffsetRoomVABData, OffsetEnemyVABHeader,
                   OffsetEnemyVABData, OffsetOTA, OffsetCollisionData, OffsetCameraPosition,
                   OffsetCameraSwitches, OffsetLights, OffsetItems, OffsetFloorSound, OffsetBlocks,
                   OffsetLang1, OffsetLang2, OffsetScrollTexture, OffsetInitScript, OffsetExecuteScript,
                   OffsetSpriteAnimations, OffsetSpriteAnimationsOffset, OffsetSpriteImage,
                   OffsetModelImage, OffsetRBJ)
};

}  // namespace dh::fileio
