#include "fileio/esp.hpp"

#include <utility>

#include <fmt/format.h>

#include "fileio/streamreader.hpp"

namespace dh::fileio {
namespace {

base::Status readBlock(StreamReader& r, int64_t blockOffset, fileio::SpriteData& effect) {
  r.SetPosition(blockOffset);
  AnimBlockHeader header;
  DH_TRY(r.ReadData(header));
  DH_TRY(r.ReadList(effect.FrameData, header.NumFrames));
  DH_TRY(r.ReadList(effect.FramePositions, header.NumSprites));
  const int64_t tableStart = r.Position();
  AnimMovementTable table;
  DH_TRY(r.ReadData(table));
  for (uint16_t offset : table.Offsets) {
    if (offset == 0) break;
    // The offset counts 4-byte units and wraps within 16 bits.
    r.SetPosition(tableStart + static_cast<uint16_t>(offset * 4));
    AnimMovementPrefix prefix;
    DH_TRY(r.ReadData(prefix));
    DH_TRY(r.ReadData(effect.AnimMovements.emplace_back()));
  }
  return {};
}

}  // namespace

base::Result<ESPOutput> LoadESPStream(const Window& source, int64_t length, int64_t tableEnd) {
  StreamReader r(source.Sub(0, length));
  ESPHeader header;
  DH_TRY(r.ReadData(header));

  // Block offsets run backwards from the table end, one per slot, read for the used slots only.
  std::vector<std::pair<int, uint32_t>> used;  // slot, block offset
  for (int slot = 0; slot < kESPSlots; ++slot) {
    if (header.Ids[slot] == kESPEmptySlot) continue;
    const int64_t at = tableEnd - 4 * int64_t{slot};
    // A table that would start before the data cannot be read; moving there would silently
    // read whatever follows the ids instead.
    if (at < 0) {
      return base::Unrecoverable(fmt::format(
          "ESP data is corrupt: the block offset of slot {} would lie at {}, before the start of the data", slot, at));
    }
    r.SetPosition(at);
    uint32_t offset = 0;
    DH_TRY(base::Within("block offset table", r.ReadData(offset)));
    used.emplace_back(slot, offset);
  }

  ESPOutput out;
  for (const auto& [slot, offset] : used) {
    fileio::SpriteData& effect = out.SpriteData.emplace_back();
    // An effect keeps the id of the slot whose table entry located its block.
    effect.Id = header.Ids[slot];
    if (auto read = readBlock(r, offset, effect); !read) return read.error().In(fmt::format("effect {}", effect.Id));
  }
  out.ValidSpriteCount = static_cast<int>(out.SpriteData.size());
  return out;
}

base::Result<ESPOutput> LoadESPFile(const std::string& fileName) {
  auto bytes = ReadWholeFile(fileName);
  if (!bytes) return base::MissingFile("ESP file doesn't exist: " + fileName);
  const int64_t size = static_cast<int64_t>(bytes->size());
  auto out = LoadESPStream(Window::FromBytes(std::move(*bytes)), size, size - 4);
  if (!out) return out.error().Ending("Failed to load ESP file: ").In(fileName);
  return out;
}

}  // namespace dh::fileio
