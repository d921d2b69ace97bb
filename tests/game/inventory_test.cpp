// The inventory rules: what a pick-up does to the slots, what SceItemLost takes away and the line
// a pick-up shows. Which item zones stay empty because their item was taken is the main game's
// (tests/program/gl/maingame_test.cpp).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/inventory.hpp"
#include "game/sceneinstructions.hpp"

namespace dh::game {
namespace {

// Grid slots 0-7 from a list of types (0 empty), with the new game's reserved slot.
Inventory withGrid(const std::vector<int64_t>& types) {
  std::array<InventoryItem, kInventorySlots> slots{};
  for (size_t i = 0; i < types.size(); ++i) slots[i] = {types[i], types[i] ? 1 : 0, 0};
  slots[kInventoryReservedSlot] = {47, 1, 0};
  return Inventory(slots);
}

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

TEST(game_Inventory, NewGameStartsWithTheKnownTableAndPicksIntoSlotTwo) {
  Inventory inv = NewInventory();
  EXPECT_EQ(inv.Slot(0), (InventoryItem{2, 18, 1}));
  EXPECT_EQ(inv.Slot(1), (InventoryItem{1, 1, 0}));
  EXPECT_EQ(inv.Slot(kInventoryReservedSlot), (InventoryItem{47, 1, 0}));
  EXPECT_EQ(inv.PickUp(60, 1), (PickUpResult{PickUpKind::Placed, 2}));
  EXPECT_EQ(inv.Slot(2), (InventoryItem{60, 1, 0}));
}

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

TEST(game_Inventory, PickUpMessages) {
  const PickUpResult placed{PickUpKind::Placed, 2};
  EXPECT_EQ(PickUpMessage(placed, "Brass Key", 60, 1), "You take the Brass Key.");
  EXPECT_EQ(PickUpMessage(placed, "Small Gem", 61, 3), "You take 3 x Small Gem.");
  EXPECT_EQ(PickUpMessage({PickUpKind::Stacked, 0}, std::nullopt, 61, 1), "You take the item 61.");
  EXPECT_EQ(PickUpMessage({PickUpKind::Full, 0}, "Brass Key", 60, 1), "You have no room for it.");
}

TEST(game_SceneInstructions, OperandByteOneNamesTheMessageAndTheLostItem) {
  EXPECT_EQ(MessageOnIndex(std::vector<uint8_t>{0x2B, 7, 0, 0, 0, 0}), 7);
  EXPECT_EQ(MessageOnIndex(std::vector<uint8_t>{0x2B, 200, 1, 2, 3, 4}), 200);
  EXPECT_EQ(MessageOnIndex(std::vector<uint8_t>{0x2B, 7}), std::nullopt);
  EXPECT_EQ(SceItemLostType(std::vector<uint8_t>{0x62, 60}), 60);
  EXPECT_EQ(SceItemLostType(std::vector<uint8_t>{0x62}), std::nullopt);
}

}  // namespace
}  // namespace dh::game
