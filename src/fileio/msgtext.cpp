/*
 * Converts between the game's message bytes and ASCII text, and splits a block of message data
 * into separate messages. Both directions rest on one character table, built on first use and then
 * kept for the life of the program. Loading an item table reads the whole file, checks and splits
 * it, and keeps the messages in file order, so lookups are plain index arithmetic. The pointers
 * those lookups return point into the table's own list, and last only while that list is alive and
 * unchanged.
 */
#include "fileio/msgtext.hpp"

#include <array>

#include <fmt/format.h>

#include "fileio/rdt_msg.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

namespace {

// The room reader owns the character table; both directions are taken from it so that a byte
// always decodes and encodes the same way.
const std::vector<std::string>& charTable() {
  static const std::vector<std::string> table = [] {
    std::vector<uint8_t> all(kMSGCharacters);
    for (int b = 0; b < kMSGCharacters; ++b) all[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    // Decoding indexes the result directly by byte value, so it needs one string per byte, in byte
    // order.
    return convertBytesToText(all);
  }();
  return table;
}

// From an ASCII character to its byte; "_" marks bytes without a character, so only a real
// underscore would map back, and the table has none.
const std::array<int, 128>& reverseTable() {
  static const std::array<int, 128> table = [] {
    std::array<int, 128> out{};
    out.fill(-1);
    const auto& chars = charTable();
    // Counting down lets the lowest byte win when several bytes share a character, because it is
    // written last.
    for (int b = kMSGCharacters - 1; b >= 0; --b) {
      const std::string& c = chars[static_cast<size_t>(b)];
      if (c.size() == 1 && c != "_") out[static_cast<unsigned char>(c[0])] = b;
    }
    return out;
  }();
  return table;
}

// Low byte first: 0x34 then 0x12 gives 0x1234. The caller must make sure that at + 1 is inside the
// span.
uint16_t u16At(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

std::string DecodeMSGText(std::span<const uint8_t> bytes, MSGLineBreaks breaks) {
  const auto& chars = charTable();
  std::string out;
  for (uint8_t b : bytes) {
    if (b == kMSGEndByte) break;
    if (b < kMSGCharacters) {
      out += chars[b];
    } else if (b == kMSGAltQuestionMark) {
      out += '?';
    } else if (b == kMSGLineBreak) {
      out += breaks == MSGLineBreaks::Newline ? '\n' : ' ';
    }
  }
  return out;
}

MSGBytes EncodeMSGText(std::string_view text) {
  const auto& reverse = reverseTable();
  MSGBytes out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      // The size test keeps non-ASCII bytes from indexing past the table; a two-byte UTF-8
      // character therefore becomes two question marks.
      out.push_back(kMSGLineBreak);
    } else if (u < reverse.size() && reverse[u] >= 0) {
      out.push_back(static_cast<uint8_t>(reverse[u]));
    } else {
      out.push_back(kMSGQuestionMark);
    }
  }
  return out;
}

base::Result<std::vector<MSGBytes>> ReadMSGMessages(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2) return base::Error("MSG table is cut short: no offset table");
  const size_t tableSize = u16At(bytes, 0);
  if (tableSize < 2) return base::Error(fmt::format("MSG offset table is {} bytes long", tableSize));
  if (tableSize > bytes.size()) {
    return base::Error(fmt::format("MSG offset table is {} bytes long but the data has only {}", tableSize,
                                   bytes.size()));
  }
  // An odd size is read as the room reader reads it: entries while the bytes read are below it.
  const size_t count = (tableSize + 1) / 2;
  if (count * 2 > bytes.size()) return base::Error("MSG offset table is cut short");
  std::vector<size_t> offsets(count);
  for (size_t i = 0; i < count; ++i) {
    offsets[i] = u16At(bytes, i * 2);
    // Entry 0 is the table size itself: a size of 6 gives three entries and just passes, while 5
    // also gives three entries but fails, being below 6.
    if (offsets[i] < count * 2 || offsets[i] >= bytes.size()) {
      return base::Error(fmt::format("MSG message {} starts at byte {}, outside the {} bytes of text", i, offsets[i],
                                     bytes.size()));
    }
    // Strict increase keeps the length subtraction in the next loop from wrapping around.
    if (i > 0 && offsets[i] <= offsets[i - 1]) return base::Error("MSG offsets are not sorted");
  }

  std::vector<MSGBytes> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    const size_t end = last ? bytes.size() : offsets[i + 1];
    const auto span = bytes.subspan(offsets[i], end - offsets[i]);
    size_t length = 0;
    while (length < span.size() && span[length] != kMSGEndByte) ++length;
    if (last && length == span.size()) return base::Error(fmt::format("MSG message {} has no end byte", i));
    // A message with no text is kept as an empty entry, so the numbering of later ones does not
    // shift.
    out.emplace_back(span.begin(), span.begin() + static_cast<std::ptrdiff_t>(length));
  }
  return out;
}

const MSGBytes* ItemTable::Name(int64_t itemId) const {
  // Negatives are refused before the cast; doubling as unsigned then cannot overflow for any
  // remaining id.
  if (itemId < 0 || static_cast<uint64_t>(itemId) * 2 >= Messages.size()) return nullptr;
  const MSGBytes& name = Messages[static_cast<size_t>(itemId) * 2];
  return name.empty() ? nullptr : &name;
}

const MSGBytes* ItemTable::Description(int64_t itemId) const {
  // With five messages, item 2 has a name (message 4) but no description (message 5).
  if (itemId < 0 || static_cast<uint64_t>(itemId) * 2 + 1 >= Messages.size()) return nullptr;
  const MSGBytes& description = Messages[static_cast<size_t>(itemId) * 2 + 1];
  return description.empty() ? nullptr : &description;
}

MSGBytes ItemTable::NameOrDefault(int64_t itemId) const {
  if (const MSGBytes* name = Name(itemId)) return *name;
  return EncodeMSGText(fmt::format("Item {}", itemId));
}

base::Result<ItemTable> LoadItemTable(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return bytes.error().In(path);
  auto messages = ReadMSGMessages(*bytes);
  if (!messages) return messages.error().In(path);
  return ItemTable{std::move(*messages)};
}

}  // namespace dh::fileio
