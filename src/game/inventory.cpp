/*
 * Keeps item stacks in a fixed array of slots and words the outcome of a pick-up. PickUp changes
 * the slots and reports what happened in a PickUpResult, which PickUpMessage turns into text given
 * the amount that was offered. PickUp and Count both read a negative slot count as zero.
 */
#include "game/inventory.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace dh::game {

PickUpResult Inventory::PickUp(int64_t itemId, int64_t amount) {
  if (itemId == 0 || amount < 1) return {PickUpKind::Full, 0};
  // The whole grid is searched for the type before an empty slot is used; otherwise a gap ahead of
  // the stack would start a second one.
  for (size_t i = 0; i < kInventoryGridSlots; ++i) {
    if (slots_[i].Id == itemId) {
      // Compared, never added first: a slot's count may come from a file and be anything.
      const int64_t room = slots_[i].Num < kMaxItemCount ? kMaxItemCount - std::max<int64_t>(slots_[i].Num, 0) : 0;
      if (room == 0) return {PickUpKind::AtMaximum, i};
      // With 990 held and 20 offered, room is 9: the slot ends at 999 and 11 are left.
      const int64_t taken = std::min(amount, room);
      slots_[i].Num = std::max<int64_t>(slots_[i].Num, 0) + taken;
      return {PickUpKind::Stacked, i, amount - taken};
    }
  }
  for (size_t i = 0; i < kInventoryGridSlots; ++i) {
    if (slots_[i].Id == 0) {
      const int64_t taken = std::min(amount, kMaxItemCount);
      slots_[i] = {itemId, taken, 0};
      return {PickUpKind::Placed, i, amount - taken};
    }
  }
  return {PickUpKind::Full, 0};
}

int Inventory::RemoveType(int64_t itemId) {
  // Type 0 would match the empty slots and count them as removed.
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
    if (s.Id != itemId || s.Num <= 0) continue;
    // Compares with the headroom before adding, since signed overflow is undefined.
    n = s.Num > std::numeric_limits<int64_t>::max() - n ? std::numeric_limits<int64_t>::max() : n + s.Num;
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
  // Full and AtMaximum must return early: PickUp gives them a Left of 0, which the subtraction
  // below would read as everything taken.
  if (result.Kind == PickUpKind::Full) return "You have no room for it.";
  constexpr const char* kNoMore = "You cannot carry more.";
  if (result.Kind == PickUpKind::AtMaximum) return kNoMore;
  const std::string what = name ? *name : fmt::format("item {}", itemId);
  const int64_t taken = amount - std::clamp<int64_t>(result.Left, 0, amount);
  const std::string line =
      taken > 1 ? fmt::format("You take {} x {}.", taken, what) : fmt::format("You take the {}.", what);
  return result.Left > 0 ? line + "\n" + kNoMore : line;
}

}  // namespace dh::game
