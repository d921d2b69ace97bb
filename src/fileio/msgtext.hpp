#pragma once
// Message texts in the game's character coding, as the room MSG chunk and the item table hold
// them, and the item table itself.
//
//   auto table = fileio::LoadItemTable(root + fileio::datatree::kItemTable);   // optional file
//   std::string shown = fileio::DecodeMSGText(message);                         // for stdout, tools
//   std::vector<uint8_t> bytes = fileio::EncodeMSGText("You take the key.");   // for the box
//
// A message in memory is its bytes without the closing 0xFE; the decoder stops at one anyway.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace dh::fileio {

using MSGBytes = std::vector<uint8_t>;

inline constexpr uint8_t kMSGSpace = 0x00;
inline constexpr uint8_t kMSGQuestionMark = 0x1B;  // the table's own '?'
inline constexpr uint8_t kMSGAltQuestionMark = 0xF3;
inline constexpr uint8_t kMSGLineBreak = 0xFC;
// Bytes below this have a cell in the character table (and in the font sheet).
inline constexpr int kMSGCharacters = 0x60;

// What a 0xFC becomes in decoded text: a newline, or a space for one-line output such as
// "Message: TEXT" on standard output.
enum class MSGLineBreaks { Newline, Space };

// The printable text of a message, stopping at the first 0xFE. Table bytes give their character
// ("_" for the few with none), 0xF3 gives "?", 0xFC a line break as asked; other bytes give
// nothing.
std::string DecodeMSGText(std::span<const uint8_t> bytes, MSGLineBreaks breaks = MSGLineBreaks::Newline);

// The engine's own texts into message bytes (no closing 0xFE): '\n' becomes 0xFC, every other
// character the table byte that decodes to it; characters the table lacks become '?'.
MSGBytes EncodeMSGText(std::string_view text);

// The messages of bytes in the MSG chunk's layout: a table of u16 offsets whose first entry is
// the table's size in bytes, then the messages, each starting at its offset. A message runs to
// the next one's offset, the last to its 0xFE; each is returned without its 0xFE and without
// anything after it. Offsets that are not increasing, that point into the table or past the end,
// and a last message with no 0xFE are errors: nothing is read past the bytes given.
base::Result<std::vector<MSGBytes>> ReadMSGMessages(std::span<const uint8_t> bytes);

// The optional item table: message 2n names item type n, message 2n + 1 describes it.
struct ItemTable {
  std::vector<MSGBytes> Messages;

  // Null when the table has no such entry or it is empty.
  const MSGBytes* Name(int64_t itemId) const;
  const MSGBytes* Description(int64_t itemId) const;
  // The name, or "Item N" for a type the table does not name (what the inventory page shows).
  MSGBytes NameOrDefault(int64_t itemId) const;
};

// Reads and checks the whole file. The error names the file and what was wrong with it; a
// missing file is an error too (the caller decides whether to mention it).
base::Result<ItemTable> LoadItemTable(const std::string& path);

}  // namespace dh::fileio
