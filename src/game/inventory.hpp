#pragma once
// What the player carries: a fixed number of slots, each an item type and a count.
#include <array>
#include <cstddef>
#include <cstdint>

namespace dh::game {

struct InventoryItem {
  int64_t Id = 0;  // item type; 0 is an empty slot
  int64_t Num = 0;
  int64_t Size = 0;

  bool operator==(const InventoryItem&) const = default;
};

// Slots 0..7 are the grid, 10 the reserved slot; 8 and 9 are not shown.
inline constexpr size_t kInventorySlots = 11;
using Inventory = std::array<InventoryItem, kInventorySlots>;

// What a new game starts with.
Inventory NewInventory();

}  // namespace dh::game
