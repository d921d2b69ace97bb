#pragma once
// The save file: bytes <-> SaveGame.
//
// Envelope (the same in every format version, so any version can tell a newer file from a
// damaged one):
//   8 bytes  magic "DHSAVE\0\0"
//   u32      format version
//   u32      content length N
//   N bytes  content (laid out per version; see saveformat.cpp for version 1)
//   u32      CRC-32 (zlib) of every byte before it, magic included
// All numbers little-endian. Reading checks, in order: the magic, the length against the file's
// size, the checksum, then the version, then the content; every count in the content is checked
// against the bytes left before anything is allocated for it, and the content must end exactly
// at its length. So any changed byte, any cut, any appended byte is refused.
//
// Reading accepts every format version this code has ever written (keep a fixture of each in
// tests/save); a file from a newer version is refused as such, never guessed at.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "save/savegame.hpp"

namespace dh::save {

inline constexpr char kSaveMagic[8] = {'D', 'H', 'S', 'A', 'V', 'E', '\0', '\0'};
// The version EncodeSaveGame writes. Raising it: keep reading every older one.
inline constexpr uint32_t kSaveFormatVersion = 1;

// Why bytes are not a save that can be loaded.
enum class SaveProblem {
  None,
  Damaged,  // not a save, cut short, checksum wrong, content does not add up
  Newer,    // a well-formed save of a format version this code does not know yet
};

// The game a save is checked against when it is read: what the data tree it was saved on has.
// Without it (a save read on its own, by a tool or a test) only this engine's limits apply.
struct GameLimits {
  // The number of cameras of room ROOM of stage STAGE, or none when the data tree has no such
  // room file (or one too short to say). Unset: every room the engine can name counts as there.
  std::function<std::optional<int64_t>(int64_t stage, int64_t room)> RoomCameras;
};

// Checks a decoded save's values against this engine and, through `limits`, this game: stage
// 1 to 256, room 0 to 255 and a room the data tree has, a camera that room has (camera 0 in a room
// without cameras), a position within the world's 16-bit range on every axis, a finite angle
// (brought within one turn, 0 to 360 degrees, as the game keeps it), a floor in 16 bits, script
// bit arrays 0 to 255 with bits 0 to 65535 set to 0 or 1, script variables 0 to 255 (any value),
// item types 0 to kMaxItemType (0 an empty slot, which holds nothing), counts 1 to kMaxItemCount,
// item sizes 0 to 255, and a play time from 0 to a century. The error names the field and its value.
// The room scripts and the item zones give nothing outside these, so a game in progress always
// passes and can always be saved.
base::Status CheckSaveGame(SaveGame& game, const GameLimits& limits = {});

struct DecodeResult {
  SaveProblem Problem = SaveProblem::None;
  SaveGame Game;       // when Problem is None
  base::Error Error;   // otherwise: "damaged: checksum mismatch", "saved by a newer version (format 2)"
  uint32_t FormatVersion = 0;  // as written in the file, when it got that far
};

// The file's bytes.
std::vector<uint8_t> EncodeSaveGame(const SaveGame& game);

// Reads a save from its bytes, telling damage and newer versions apart. A save whose values fail
// CheckSaveGame is damaged ("damaged: inventory slot 1 item type 600000000 is not 0 to 65535").
DecodeResult DecodeSaveGameDetailed(std::span<const uint8_t> bytes, const GameLimits& limits = {});
// The same as a plain result.
base::Result<SaveGame> DecodeSaveGame(std::span<const uint8_t> bytes, const GameLimits& limits = {});

}  // namespace dh::save
