#pragma once
// ESP sprite effects: up to eight effects, each with animation frames, the square pieces of a
// sprite image they show, and movement records. Found in the common effect file and in the
// sprite chunk of each room file (see rdt_esp.hpp for the room form with its sprite images).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"
#include "fileio/tim.hpp"

namespace dh::fileio {

inline constexpr int kESPSlots = 8;
inline constexpr uint8_t kESPEmptySlot = 255;

struct ESPHeader {
  std::array<uint8_t, kESPSlots> Ids{};  // effect id per slot; 255 = empty
  DH_RECORD_FIELDS(Ids)
};

struct AnimBlockHeader {
  uint16_t NumFrames = 0;
  uint16_t NumSprites = 0;
  uint8_t Width = 0;
  uint8_t Height = 0;
  uint16_t Unknown = 0;
  DH_RECORD_FIELDS(NumFrames, NumSprites, Width, Height, Unknown)
};

struct AnimFrame {
  uint8_t SpriteId = 0;    // index into FramePositions
  uint8_t Count = 0;
  uint8_t Time = 0;
  uint8_t SquareSide = 0;  // side in pixels of the piece shown; 0 shows nothing
  int16_t X = 0;
  int16_t Y = 0;
  DH_RECORD_FIELDS(SpriteId, Count, Time, SquareSide, X, Y)
};

struct AnimSprite {
  uint8_t ImageX = 0;  // top-left corner of the piece in the sprite image
  uint8_t ImageY = 0;
  int8_t OffsetX = 0;
  int8_t OffsetY = 0;
  DH_RECORD_FIELDS(ImageX, ImageY, OffsetX, OffsetY)
};

inline constexpr int kESPMovementSlots = 8;

struct AnimMovementTable {
  std::array<uint16_t, kESPMovementSlots> Offsets{};  // in units of 4 bytes; 0 ends the list
  DH_RECORD_FIELDS(Offsets)
};

// The two values in front of every movement record, skipped.
struct AnimMovementPrefix {
  uint16_t Skipped0 = 0;
  uint16_t Skipped1 = 0;
  DH_RECORD_FIELDS(Skipped0, Skipped1)
};

struct AnimMovement {
  uint8_t FunctionId0 = 0;
  uint8_t FunctionId1 = 0;
  std::array<uint8_t, 2> Unknown0{};
  uint16_t TranslateX = 0;
  uint16_t TranslateY = 0;
  std::array<uint8_t, 3> Acceleration{};
  uint8_t Unknown1 = 0;
  std::array<int16_t, 3> Speed{};
  std::array<uint16_t, 3> Unknown2{};
  DH_RECORD_FIELDS(FunctionId0, FunctionId1, Unknown0, TranslateX, TranslateY, Acceleration, Unknown1,
                   Speed, Unknown2)
};

// One effect.
struct SpriteData {
  int Id = 0;
  std::vector<AnimFrame> FrameData;
  std::vector<AnimSprite> FramePositions;
  std::vector<AnimMovement> AnimMovements;
  std::optional<TIMOutput> ImageData;  // the sprite image; room effects only
};

struct ESPOutput {
  std::vector<fileio::SpriteData> SpriteData;  // one per used slot, in slot order
  int ValidSpriteCount = 0;
};

// Reads the common effect file (no sprite images). Every failure is complete: a missing file,
// or "Failed to load ESP file: " and the read error.
base::Result<ESPOutput> LoadESPFile(const std::string& fileName);

// Reads effects from offset 0 of source through a window of `length` bytes. The block offset
// table runs backwards from tableEnd: slot i's offset is at tableEnd - 4 x i.
base::Result<ESPOutput> LoadESPStream(const Window& source, int64_t length, int64_t tableEnd);

}  // namespace dh::fileio
