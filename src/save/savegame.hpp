#pragma once
// The game in progress as a save holds it: a plain value, filled from the running game when
// saving and applied to it when loading.
//
// Room-script threads are not part of it. Loading enters the saved room the way a door does: the
// bit arrays and variables are restored first, then the room loads and its init script runs, then
// the player is placed at Position / Angle / Floor and the camera set. A room so always starts
// from a state its scripts were written for.
//
// The types mirror the engine's own (script::ScriptDef's ScriptBitArray and ScriptVariable,
// the inventory's {Id, Num, Size}) so that filling one from the other is a plain copy.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dh::save {

inline constexpr int kThumbnailWidth = 160;
inline constexpr int kThumbnailHeight = 120;
inline constexpr size_t kInventorySlots = 11;
// Item types are 16-bit numbers in the room scripts' item zones: no game hands out a larger one.
inline constexpr int64_t kMaxItemType = 65535;
// The most units one inventory slot holds (game::kMaxItemCount: pick-ups stop there).
inline constexpr int64_t kMaxItemCount = 999;
// The longest play time a save may hold: a century of 365.25-day years.
inline constexpr double kMaxPlayTimeSeconds = 100 * 365.25 * 24 * 3600;

struct InventorySlot {
  int64_t Id = 0;  // item type; 0 is an empty slot
  int64_t Num = 0;
  int64_t Size = 0;
  friend bool operator==(const InventorySlot&, const InventorySlot&) = default;
};

// The picture of the game at the moment of saving, in the game's 16-bit pixels (bits 0-4 red, 5-9
// green, 10-14 blue, bit 15 set on every pixel so black stays opaque): what the save screen's
// pages are composed of and uploaded as, and half the size of 8-bit RGBA. Either exactly
// kThumbnailWidth x kThumbnailHeight, or empty when the game had no picture to give.
struct Thumbnail {
  int Width = 0;
  int Height = 0;
  std::vector<uint16_t> Pixels;  // Width * Height, rows top to bottom
  bool Empty() const { return Pixels.empty(); }
  friend bool operator==(const Thumbnail&, const Thumbnail&) = default;
};

struct SaveGame {
  // Where: stage (1-based), room, camera.
  int64_t StageId = 1;
  int64_t RoomId = 0;
  int64_t CameraId = 0;
  // The player: feet position in world units, facing angle in degrees, floor.
  float PositionX = 0.0f;
  float PositionY = 0.0f;
  float PositionZ = 0.0f;
  float Angle = 0.0f;
  int64_t Floor = 0;
  // Script state: bit array -> bit number -> value, and variable id -> value.
  std::map<int64_t, std::map<int64_t, int64_t>> BitArrays;
  std::map<int64_t, int64_t> Variables;
  std::array<InventorySlot, kInventorySlots> Inventory{};
  double PlayTimeSeconds = 0.0;
  int64_t SavedAtUnixSeconds = 0;  // UTC
  // Which game it belongs to (DataTreeIdentity of the data tree it was played on).
  std::string DataTreeId;
  // The slot list's text for where the player was ("ROOM 100" or a room's name); may be empty.
  std::string RoomLabel;
  Thumbnail Picture;

  friend bool operator==(const SaveGame&, const SaveGame&) = default;
};

}  // namespace dh::save
