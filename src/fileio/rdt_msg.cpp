#include "fileio/rdt_msg.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "fileio/streamreader.hpp"

namespace dh::fileio {

namespace {

// Characters of the bytes below 0x60, 16 to a row; "_" marks a byte with no printable form of
// its own and is printed as an underscore.
constexpr std::array<const char*, 0x60> kCharTable = {
    " ", ".", "_", "_", "_", "(", ")", "_", "_", "_", "_", "_", "0", "1", "2", "3",
    "4", "5", "6", "7", "8", "9", ":", "_", ",", "\"", "!", "?", "_", "A", "B", "C",
    "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "[", "/", "]", "'", "-", "_", "a", "b", "c",
    "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
    "t", "u", "v", "w", "x", "y", "z", "_", "_", "_", "_", "_", "_", "_", "_", "_",
};

}  // namespace

std::vector<std::string> convertBytesToText(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> out;
  out.reserve(bytes.size());
  for (uint8_t b : bytes) {
    if (b < 0x60) {
      out.emplace_back(kCharTable[b]);
    } else if (b == 0xF3) {
      out.emplace_back("?");
    } else if (b == 0xFC) {
      out.emplace_back("\n");
    } else {
      out.emplace_back();
    }
  }
  return out;
}

namespace {

// A message as the game keeps it: up to its end byte.
std::vector<uint8_t> upToEnd(const std::vector<uint8_t>& bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), kMSGEndByte);
  return {bytes.begin(), end};
}

}  // namespace

base::Result<std::vector<std::vector<uint8_t>>> LoadRDT_MSGStream(const Window& source, int64_t fileLength) {
  StreamReader reader(source.Sub(0, fileLength));

  // The first offset is also the table's size in bytes: entries are read while the table bytes
  // read so far are below it (so an odd size takes one entry more, as the script table does).
  uint16_t first = 0;
  DH_TRY(reader.ReadData(first));
  std::vector<uint16_t> offsets{first};
  while (reader.Position() < first) {
    uint16_t next = 0;
    DH_TRY(reader.ReadData(next));
    offsets.push_back(next);
  }

  // Messages follow one another; they are read in a row rather than looked up by offset.
  std::vector<std::vector<uint8_t>> messages;
  std::vector<uint8_t> message;
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    if (offsets[i] >= offsets[i + 1]) return base::Unrecoverable("MSG offsets are not sorted");
    const uint16_t length = static_cast<uint16_t>(offsets[i + 1] - offsets[i]);
    DH_TRY(reader.ReadBytes(message, length));
    messages.push_back(upToEnd(message));
  }

  message.clear();
  for (int i = 0; i < kMSGMaxLastLength; ++i) {
    uint8_t b = 0;
    DH_TRY(reader.ReadData(b));
    message.push_back(b);
    if (b == kMSGEndByte) break;
  }
  messages.push_back(upToEnd(message));
  return messages;
}

}  // namespace dh::fileio
