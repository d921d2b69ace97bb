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

struct DecodeResult {
  SaveProblem Problem = SaveProblem::None;
  SaveGame Game;       // when Problem is None
  base::Error Error;   // otherwise: "damaged: checksum mismatch", "saved by a newer version (format 2)"
  uint32_t FormatVersion = 0;  // as written in the file, when it got that far
};

// The file's bytes.
std::vector<uint8_t> EncodeSaveGame(const SaveGame& game);

// Reads a save from its bytes, telling damage and newer versions apart.
DecodeResult DecodeSaveGameDetailed(std::span<const uint8_t> bytes);
// The same as a plain result.
base::Result<SaveGame> DecodeSaveGame(std::span<const uint8_t> bytes);

}  // namespace dh::save
