#pragma once
// BIN containers: the indexed archive (offset table + items), TIM sequences, and the room
// background entry that the background archive holds per camera.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dh::forge {

// An indexed archive: a table of one u32 offset per item (the first also being the table's
// size), then the items in order. An empty item gets the offset of the item after it (or the
// file's end), so its entry stays in the index with length 0: a 0 offset would be dropped by
// the reader and shift every later item.
std::vector<uint8_t> WriteBINArchive(const std::vector<std::vector<uint8_t>>& items);

// TIM images back to back with no table.
std::vector<uint8_t> WriteTIMSequence(const std::vector<std::vector<uint8_t>>& tims);

// One camera's entry of the background archive: the 320 x 240 picture (raw 16-bit pixels,
// row-major) in its stored 256-wide arrangement, followed by the mask TIM file when given, all
// ADT-compressed.
std::vector<uint8_t> WriteRoomBackground(std::span<const uint16_t> picture,
                                         const std::optional<std::vector<uint8_t>>& maskTim = std::nullopt);

}  // namespace dh::forge
