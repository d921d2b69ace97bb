#include <gtest/gtest.h>

#include "game/inventory.hpp"

namespace dh::game {
namespace {

// A new game carries the fixed table the inventory page has always shown.
TEST(game_Inventory, NewGameStartsWithTheFixedItemTable) {
  const Inventory inventoryItems = NewInventory();
  EXPECT_EQ(inventoryItems[0].Id, 2);
  EXPECT_EQ(inventoryItems[0].Num, 18);
  EXPECT_EQ(inventoryItems[0].Size, 1);
  EXPECT_EQ(inventoryItems[1].Id, 1);
  for (size_t i = 2; i < 10; ++i) EXPECT_EQ(inventoryItems[i].Id, 0);
  EXPECT_EQ(inventoryItems[10].Id, 47);
}

}  // namespace
}  // namespace dh::game
