#pragma once
// The player's inventory and the rules of picking items up and losing them. The inventory page
// shows slots 0-7 as its grid and slot 10 as the reserved slot; slots 8 and 9 are not shown.
//
//   game::Inventory inv = game::NewInventory();        // what a new game starts with
//   Enter in an item zone:
//     auto r = inv.PickUp(zone.ItemId, zone.Amount);
//     if (r.TookAll()) { set bit zone.ItemPickedIndex of kPickedItemsBitArray;
//                        hide model zone.Md1ModelId; remove the zone }
//     else if (r.TookSome()) zone.Amount = r.Left;    // the rest stays where it was
//     box.Open(game::PickUpMessage(r, name, zone.ItemId, zone.Amount), widths);
//   SceItemLost:                inv.RemoveType(itemType);
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dh::game {

struct InventoryItem {
  int64_t Id = 0;  // item type; 0 is an empty slot
  int64_t Num = 0;
  int64_t Size = 0;
  friend bool operator==(const InventoryItem&, const InventoryItem&) = default;
};

inline constexpr size_t kInventorySlots = 11;
// Pick-ups fill the grid only.
inline constexpr size_t kInventoryGridSlots = 8;
inline constexpr size_t kInventoryReservedSlot = 10;
// The most units one slot holds: a pick-up stops there (save::kMaxItemCount is the same).
inline constexpr int64_t kMaxItemCount = 999;

// The script bit array that remembers which item zones have been emptied: bit ItemPickedIndex is
// set when the zone's item is taken. Scripts test it with CheckBit BitArray=8.
inline constexpr int kPickedItemsBitArray = 8;

enum class PickUpKind {
  Stacked,    // added to the slot that already held that type
  Placed,     // put into the first empty grid slot
  Full,       // no slot for it: nothing changed
  AtMaximum,  // the slot of that type already holds kMaxItemCount: nothing changed
};

struct PickUpResult {
  PickUpKind Kind = PickUpKind::Full;
  size_t Slot = 0;   // the slot that took it (Stacked, Placed)
  int64_t Left = 0;  // Stacked, Placed: the units the slot had no room for (they stay behind)
  bool TookSome() const { return Kind == PickUpKind::Stacked || Kind == PickUpKind::Placed; }
  bool TookAll() const { return TookSome() && Left == 0; }
  friend bool operator==(const PickUpResult&, const PickUpResult&) = default;
};

class Inventory {
 public:
  Inventory() = default;
  explicit Inventory(const std::array<InventoryItem, kInventorySlots>& slots) : slots_(slots) {}

  // The amount joins the first grid slot (0-7) already holding that type; otherwise the first
  // empty grid slot takes it. A slot takes at most kMaxItemCount units: what it has no room for
  // is left (Left), never spread over another slot. The reserved slot and slots 8-9 are never
  // touched. Item type 0 or an amount below 1 is not an item and changes nothing (reported Full).
  PickUpResult PickUp(int64_t itemId, int64_t amount);
  // Empties every slot holding that type; returns how many slots it emptied.
  int RemoveType(int64_t itemId);
  // The units of that type held in all slots (at most INT64_MAX, whatever the slots hold).
  int64_t Count(int64_t itemId) const;

  const std::array<InventoryItem, kInventorySlots>& Slots() const { return slots_; }
  const InventoryItem& Slot(size_t i) const { return slots_.at(i); }

  friend bool operator==(const Inventory&, const Inventory&) = default;

 private:
  std::array<InventoryItem, kInventorySlots> slots_{};
};

// A new game's inventory: the table the inventory page has always shown.
Inventory NewInventory();

// The line a pick-up shows, in plain text (fileio::EncodeMSGText makes it message bytes):
// "You take the NAME." or "You take 3 x NAME." for more than one, "You have no room for it." when
// full, "You cannot carry more." when the slot is at its maximum, after what was taken when part
// of `amount` was ("You take 2 x NAME.\nYou cannot carry more."). Without a name from the item
// table, NAME is "item N".
std::string PickUpMessage(const PickUpResult& result, const std::optional<std::string>& name, int64_t itemId,
                          int64_t amount);

}  // namespace dh::game
