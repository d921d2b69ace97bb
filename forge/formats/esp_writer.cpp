#include "formats/esp_writer.hpp"

#include "base/log.hpp"
#include "fileio/record.hpp"

namespace dh::forge {

std::vector<uint8_t> WriteESP(const std::vector<ESPEffect>& effects) {
  if (effects.size() > fileio::kESPSlots) base::Fatalf("ESP writer: {} effects, at most {}", effects.size(), fileio::kESPSlots);
  fileio::ESPHeader header;
  header.Ids.fill(fileio::kESPEmptySlot);
  for (size_t i = 0; i < effects.size(); ++i) {
    if (effects[i].Id == fileio::kESPEmptySlot) base::Fatal("ESP writer: effect id 255 would mark its slot empty");
    header.Ids[i] = effects[i].Id;
  }
  std::vector<uint8_t> out = fileio::EncodeRecord(header);
  std::vector<uint32_t> blockOffsets;
  for (const ESPEffect& e : effects) {
    if (e.Movements.size() > fileio::kESPMovementSlots)
      base::Fatalf("ESP writer: effect {} has {} movements, at most {}", e.Id, e.Movements.size(), fileio::kESPMovementSlots);
    if (e.Frames.size() > 0xFFFF || e.Sprites.size() > 0xFFFF) base::Fatalf("ESP writer: effect {} is too large", e.Id);
    blockOffsets.push_back(static_cast<uint32_t>(out.size()));
    fileio::AnimBlockHeader bh;
    bh.NumFrames = static_cast<uint16_t>(e.Frames.size());
    bh.NumSprites = static_cast<uint16_t>(e.Sprites.size());
    bh.Width = e.Width;
    bh.Height = e.Height;
    bh.Unknown = e.Unknown;
    fileio::EncodeRecord(bh, out);
    for (const auto& f : e.Frames) fileio::EncodeRecord(f, out);
    for (const auto& s : e.Sprites) fileio::EncodeRecord(s, out);
    // Movement records follow the table; each is 4 skipped bytes + the movement, 28 bytes,
    // addressed in units of 4 bytes from the table's start. The first sits 16 bytes in.
    fileio::AnimMovementTable table;
    const size_t recordSize = fileio::RecordSize<fileio::AnimMovementPrefix>() + fileio::RecordSize<fileio::AnimMovement>();
    for (size_t k = 0; k < e.Movements.size(); ++k)
      table.Offsets[k] = static_cast<uint16_t>((fileio::RecordSize<fileio::AnimMovementTable>() + k * recordSize) / 4);
    fileio::EncodeRecord(table, out);
    for (const auto& m : e.Movements) {
      fileio::EncodeRecord(fileio::AnimMovementPrefix{}, out);
      fileio::EncodeRecord(m, out);
    }
  }
  // Slot i's entry is 4 x i bytes before the last entry, so the table is written backwards.
  for (size_t i = blockOffsets.size(); i-- > 0;) fileio::EncodeRecord(blockOffsets[i], out);
  if (blockOffsets.empty()) fileio::EncodeRecord(uint32_t{0}, out);  // keeps "table end = size - 4" inside the data
  return out;
}

}  // namespace dh::forge
