// The game's inventory starts as the table the inventory page has always shown.
#include <gtest/gtest.h>

#include "game/inventory.hpp"
#include "render/menuinventory.hpp"

namespace dh::render {
namespace {

TEST(render_InventoryTable, ANewGameInventoryIsThePageTable) {
  InitializeInventoryItems();
  const game::Inventory inv = game::NewGameInventory();
  ASSERT_EQ(game::kInventorySlots, kInventorySlots);
  for (size_t i = 0; i < kInventorySlots; ++i) {
    EXPECT_EQ(inv.Slot(i).Id, inventoryItems[i].Id) << "slot " << i;
    EXPECT_EQ(inv.Slot(i).Num, inventoryItems[i].Num) << "slot " << i;
    EXPECT_EQ(inv.Slot(i).Size, inventoryItems[i].Size) << "slot " << i;
  }
}

}  // namespace
}  // namespace dh::render
