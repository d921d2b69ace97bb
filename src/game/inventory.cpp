#include "game/inventory.hpp"

namespace dh::game {

Inventory NewInventory() {
  Inventory items{};
  items[0] = {2, 18, 1};
  items[1] = {1, 1, 0};
  items[10] = {47, 1, 0};
  return items;
}

}  // namespace dh::game
