/*
 * Packs byte blocks into containers: an archive with an offset table, plain concatenation, and a
 * compressed picture with an optional mask behind it.
 */
#include "formats/bin_writer.hpp"

#include "base/log.hpp"
#include "formats/adt_writer.hpp"

namespace dh::forge {

std::vector<uint8_t> WriteBINArchive(const std::vector<std::vector<uint8_t>>& items) {
  if (items.empty()) base::Fatal("BIN archive needs at least one item: its first offset is the table size");
  // Summed in 64 bits so the check below sees the true size before offsets are narrowed to 32.
  uint64_t total = 4 * items.size();
  for (const auto& it : items) total += it.size();
  if (total > 0xFFFFFFFFu) base::Fatalf("BIN archive of {} bytes does not fit 32-bit offsets", total);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(total));
  // Items of 10, 0 and 6 bytes get offsets 12, 22 and 22, in a file of 28 bytes.
  uint32_t offset = static_cast<uint32_t>(4 * items.size());
  for (const auto& it : items) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(offset >> (8 * i)));
    offset += static_cast<uint32_t>(it.size());
  }
  for (const auto& it : items) out.insert(out.end(), it.begin(), it.end());
  return out;
}

std::vector<uint8_t> WriteTIMSequence(const std::vector<std::vector<uint8_t>>& tims) {
  std::vector<uint8_t> out;
  for (const auto& t : tims) out.insert(out.end(), t.begin(), t.end());
  return out;
}

std::vector<uint8_t> WriteRoomBackground(std::span<const uint16_t> picture,
                                         const std::optional<std::vector<uint8_t>>& maskTim) {
  // The arranged picture has a fixed size, so a mask starts at byte 0x28000 of the uncompressed
  // data.
  std::vector<uint8_t> raw = ArrangeADTPicture(picture);
  if (maskTim) {
    if (maskTim->empty()) base::Fatal("room background: the mask TIM is empty");
    raw.insert(raw.end(), maskTim->begin(), maskTim->end());
  }
  return CompressADT(raw);
}

}  // namespace dh::forge
