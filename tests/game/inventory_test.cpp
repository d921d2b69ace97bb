// The inventory rules: what a pick-up does to the slots, what SceItemLost takes away and the line
// a pick-up shows. Which item zones stay empty because their item was taken is the main game's
// (tests/program/gl/maingame_test.cpp).
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/inventory.hpp"
#include "game/sceneinstructions.hpp"

namespace dh::game {
namespace {

// Grid slots 0-7 from a list of types (0 empty), with the new game's reserved slot.
Inventory withGrid(const std::vector<int64_t>& types) {
  // Value-initialised, so slots beyond the list are empty. A type of 0 gets a count of 0 as well,
  // which makes such a slot equal to a default InventoryItem.
  std::array<InventoryItem, kInventorySlots> slots{};
  for (size_t i = 0; i < types.size(); ++i) slots[i] = {types[i], types[i] ? 1 : 0, 0};
  slots[kInventoryReservedSlot] = {47, 1, 0};
  return Inventory(slots);
}

// Stacking is possible even when the grid is full; otherwise the lowest empty grid slot is used.
// The reserved slot takes no part in a pick-up but does count: picking up type 47 places it in
// slot 1, and Count gives 2, one from each slot. Full also answers requests that name no item or
// no amount, so it does not prove that the grid has no hole.
TEST(game_Inventory, PickUpStacksOntoItsTypeOrTakesTheFirstEmptyGridSlot) {
  struct Case {
    const char* name;
    std::vector<int64_t> grid;
    int64_t item, amount;
    PickUpResult result;
    int64_t countAfter;
  };
  const std::vector<Case> cases = {
      {"same type stacks", {2, 1, 9}, 9, 3, {PickUpKind::Stacked, 2}, 4},
      {"new type takes the first hole", {2, 0, 9, 0}, 5, 1, {PickUpKind::Placed, 1}, 1},
      {"after the last used slot", {2, 1}, 5, 2, {PickUpKind::Placed, 2}, 2},
      {"a full grid says so", {1, 2, 3, 4, 5, 6, 7, 8}, 9, 1, {PickUpKind::Full, 0}, 0},
      {"a full grid still stacks", {1, 2, 3, 4, 5, 6, 7, 8}, 8, 2, {PickUpKind::Stacked, 7}, 3},
      {"the reserved slot's type goes to the grid", {2}, 47, 1, {PickUpKind::Placed, 1}, 2},
      {"type 0 is no item", {2}, 0, 1, {PickUpKind::Full, 0}, 0},
      {"no amount is no item", {2}, 5, 0, {PickUpKind::Full, 0}, 0},
  };
  for (const Case& c : cases) {
    Inventory inv = withGrid(c.grid);
    // A copy from before the call, so that slots the pick-up must not touch can be compared whole.
    const Inventory before = inv;
    EXPECT_EQ(inv.PickUp(c.item, c.amount), c.result) << c.name;
    EXPECT_EQ(inv.Count(c.item), c.countAfter) << c.name;
    EXPECT_EQ(inv.Slot(kInventoryReservedSlot), before.Slot(kInventoryReservedSlot)) << c.name;
    EXPECT_EQ(inv.Slot(8), InventoryItem{}) << c.name << ": slots 8 and 9 are never filled";
    EXPECT_EQ(inv.Slot(9), InventoryItem{}) << c.name;
    if (c.result.Kind == PickUpKind::Full) {
      EXPECT_EQ(inv, before) << c.name << ": nothing changes when full";
    }
  }
}

// A slot holds at most 999: a pick-up fills it to that and leaves the rest; a slot already full
// (or holding more, from a file) takes nothing. No count wraps, whatever a slot held.
TEST(game_Inventory, StacksStopAtTheirMaximum) {
  // The largest value a count can hold, so adding even one unit without a check would overflow.
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* name;
    int64_t held;  // units of type 3 in slot 0 (0: slot 0 empty)
    int64_t amount;
    PickUpResult result;
    int64_t countAfter;
  };
  // The third result field is the amount left behind: 998 plus 5 takes 1 and leaves 4, and 1500
  // into an empty slot takes 999 and leaves 501. AtMaximum reports 0 there although nothing was
  // taken, so a caller must look at the kind before reading 0 as everything taken. A held count of
  // -5 is treated as 0, so picking up 3 gives 3, not -2.
  const std::vector<Case> cases = {
      {"fills to the maximum", 990, 9, {PickUpKind::Stacked, 0, 0}, 999},
      {"the rest is left", 998, 5, {PickUpKind::Stacked, 0, 4}, 999},
      {"a full slot takes nothing", 999, 1, {PickUpKind::AtMaximum, 0, 0}, 999},
      {"a slot past the maximum takes nothing", kHuge, 1, {PickUpKind::AtMaximum, 0, 0}, kHuge},
      {"a large amount into an empty slot", 0, 1500, {PickUpKind::Placed, 0, 501}, 999},
      {"a negative count from a file counts as none", -5, 3, {PickUpKind::Stacked, 0, 0}, 3},
  };
  for (const Case& c : cases) {
    std::array<InventoryItem, kInventorySlots> slots{};
    if (c.held != 0) slots[0] = {3, c.held, 0};
    Inventory inv(slots);
    const Inventory before = inv;
    EXPECT_EQ(inv.PickUp(3, c.amount), c.result) << c.name;
    EXPECT_EQ(inv.Count(3), c.countAfter) << c.name;
    if (c.result.Kind == PickUpKind::AtMaximum) EXPECT_EQ(inv, before) << c.name;
    EXPECT_EQ(inv.Slot(1), InventoryItem{}) << c.name << ": the rest never goes into another slot";
  }
  // Counts over several slots add up without wrapping.
  std::array<InventoryItem, kInventorySlots> slots{};
  // Two slots at the largest value make the sum stop at that value. Slot 9 is included, so Count
  // looks beyond the slots a pick-up fills.
  slots[0] = {3, kHuge, 0};
  slots[9] = {3, kHuge, 0};
  EXPECT_EQ(Inventory(slots).Count(3), kHuge);
}

// Slots 0 and 1 are in use from the start, so the first new type lands in slot 2, with its third
// field 0.
TEST(game_Inventory, NewGameStartsWithTheKnownTableAndPicksIntoSlotTwo) {
  Inventory inv = NewInventory();
  EXPECT_EQ(inv.Slot(0), (InventoryItem{2, 18, 1}));
  EXPECT_EQ(inv.Slot(1), (InventoryItem{1, 1, 0}));
  EXPECT_EQ(inv.Slot(kInventoryReservedSlot), (InventoryItem{47, 1, 0}));
  EXPECT_EQ(inv.PickUp(60, 1), (PickUpResult{PickUpKind::Placed, 2}));
  EXPECT_EQ(inv.Slot(2), (InventoryItem{60, 1, 0}));
}

// Removal reaches past the grid, into slot 9 and the reserved slot. It returns the number of slots
// emptied, not of units: the 2 + 1 + 4 = 7 units of type 5 sit in three slots, so the result is 3.
// A repeated call finds nothing and returns 0.
TEST(game_Inventory, LosingATypeEmptiesEverySlotOfItAndNothingElse) {
  std::array<InventoryItem, kInventorySlots> slots{};
  slots[0] = {5, 2, 0};
  slots[3] = {6, 1, 0};
  slots[9] = {5, 1, 0};
  slots[kInventoryReservedSlot] = {5, 4, 0};
  Inventory inv(slots);
  EXPECT_EQ(inv.Count(5), 7);
  EXPECT_EQ(inv.RemoveType(5), 3);
  EXPECT_EQ(inv.Count(5), 0);
  EXPECT_EQ(inv.Slot(3), (InventoryItem{6, 1, 0}));
  EXPECT_EQ(inv.RemoveType(5), 0);
  EXPECT_EQ(inv.RemoveType(0), 0) << "empty slots are not an item type";
  EXPECT_EQ(inv.Count(0), 0);
  // A lost item's slot is free for the next pick-up.
  EXPECT_EQ(inv.PickUp(7, 1), (PickUpResult{PickUpKind::Placed, 0}));
}

// The amount shown is what was taken, the request less the rest: 5 with 4 left is one, so the line
// has no number, and 1500 with 501 left shows 999. A rest above 0 adds a second line. Without a
// name the item's number stands in, and Full and AtMaximum ignore both name and amount.
TEST(game_Inventory, PickUpMessages) {
  const PickUpResult placed{PickUpKind::Placed, 2};
  EXPECT_EQ(PickUpMessage(placed, "Brass Key", 60, 1), "You take the Brass Key.");
  EXPECT_EQ(PickUpMessage(placed, "Small Gem", 61, 3), "You take 3 x Small Gem.");
  EXPECT_EQ(PickUpMessage({PickUpKind::Stacked, 0}, std::nullopt, 61, 1), "You take the item 61.");
  EXPECT_EQ(PickUpMessage({PickUpKind::Full, 0}, "Brass Key", 60, 1), "You have no room for it.");
  EXPECT_EQ(PickUpMessage({PickUpKind::AtMaximum, 0}, "emerald", 3, 2), "You cannot carry more.");
  EXPECT_EQ(PickUpMessage({PickUpKind::Stacked, 0, 4}, "emerald", 3, 5), "You take the emerald.\nYou cannot carry more.");
  EXPECT_EQ(PickUpMessage({PickUpKind::Placed, 0, 501}, "emerald", 3, 1500),
            "You take 999 x emerald.\nYou cannot carry more.");
}

// The byte is read as unsigned, so 200 stays 200. A message instruction of two bytes gives nothing
// even though byte one is present, and a lost-item instruction needs its second byte.
TEST(game_SceneInstructions, OperandByteOneNamesTheMessageAndTheLostItem) {
  EXPECT_EQ(MessageOnIndex(std::vector<uint8_t>{0x2B, 7, 0, 0, 0, 0}), 7);
  EXPECT_EQ(MessageOnIndex(std::vector<uint8_t>{0x2B, 200, 1, 2, 3, 4}), 200);
  EXPECT_EQ(MessageOnIndex(std::vector<uint8_t>{0x2B, 7}), std::nullopt);
  EXPECT_EQ(SceItemLostType(std::vector<uint8_t>{0x62, 60}), 60);
  EXPECT_EQ(SceItemLostType(std::vector<uint8_t>{0x62}), std::nullopt);
}

}  // namespace
}  // namespace dh::game
