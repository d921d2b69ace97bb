#include "game/inventory.hpp"

#include <fmt/format.h>

namespace dh::game {

PickUpResult Inventory::PickUp(int64_t itemId, int64_t amount) {
  if (itemId == 0 || amount < 1) return {PickUpKind::Full, 0};
  for (size_t i = 0; i < kInventoryGridSlots; ++i) {
    if (slots_[i].Id == itemId) {
      slots_[i].Num += amount;
      return {PickUpKind::Stacked, i};
    }
  }
  for (size_t i = 0; i < kInventoryGridSlots; ++i) {
    if (slots_[i].Id == 0) {
      slots_[i] = {itemId, amount, 0};
      return {PickUpKind::Placed, i};
    }
  }
  return {PickUpKind::Full, 0};
}

int Inventory::RemoveType(int64_t itemId) {
  if (itemId == 0) return 0;
  int removed = 0;
  for (InventoryItem& s : slots_) {
    if (s.Id == itemId) {
      s = {};
      ++removed;
    }
  }
  return removed;
}

int64_t Inventory::Count(int64_t itemId) const {
  if (itemId == 0) return 0;
  int64_t n = 0;
  for (const InventoryItem& s : slots_) {
    if (s.Id == itemId) n += s.Num;
  }
  return n;
}

Inventory NewInventory() {
  std::array<InventoryItem, kInventorySlots> slots{};
  slots[0] = {2, 18, 1};
  slots[1] = {1, 1, 0};
  slots[kInventoryReservedSlot] = {47, 1, 0};
  return Inventory(slots);
}

std::string PickUpMessage(const PickUpResult& result, const std::optional<std::string>& name, int64_t itemId,
                          int64_t amount) {
  if (result.Kind == PickUpKind::Full) return "You have no room for it.";
  const std::string what = name ? *name : fmt::format("item {}", itemId);
  if (amount > 1) return fmt::format("You take {} x {}.", amount, what);
  return fmt::format("You take the {}.", what);
}

}  // namespace dh::game
