#pragma once
// The menu state handlers: title menu, special menu, load/save screen and inventory.
#include <cstdint>
#include <memory>
#include <vector>

#include "client/inputsource.hpp"
#include "gui/inventorymenu.hpp"
#include "gui/menu.hpp"
#include "render/image16bit.hpp"
#include "statemanager.hpp"

namespace dh::render {
struct RenderDef;
}  // namespace dh::render

namespace dh {

// Title or special menu. The pictures are (re)loaded each time the state is entered.
struct MenuStateInput {
  render::RenderDef* RenderDef = nullptr;  // none: compose only, draw nothing (tests)
  render::Image16Bit MenuBackground;
  std::vector<render::Image16Bit> MenuImages;
  gui::Menu Menu;
};

// Title menu: 4 options; special menu: 2.
MenuStateInput NewMenuStateInput(render::RenderDef* renderDef, int64_t numOptions);

struct InventoryStateInput {
  render::RenderDef* RenderDef = nullptr;  // none: compose only, draw nothing (tests)
  std::vector<render::Image16Bit> InventoryMenuImages;
  std::vector<render::Image16Bit> InventoryItemImages;
  gui::InventoryMenu InventoryMenu;
};

// Loads the inventory's two picture archives once for the whole run. Missing or unreadable files,
// or archives with fewer pictures than the page takes pieces from, end the program.
InventoryStateInput NewInventoryStateInput(render::RenderDef* renderDef);

void handleMainMenu(MenuStateInput& input, GameStateManager& manager);
void handleSpecialMenu(MenuStateInput& input, GameStateManager& manager);
void handleLoadSave(render::RenderDef* renderDef, GameStateManager& manager);
// Uses the window's frame time.
void handleInventory(InventoryStateInput& input, GameStateManager& manager);
// The same with the frame time given.
void handleInventoryFrame(InventoryStateInput& input, GameStateManager& manager, double frameSeconds);

// The three menu bundles the main loop hands to the handlers, built once at start-up (after
// InitRenderer; loads the inventory archives).
struct MenuStates {
  render::RenderDef* RenderDef = nullptr;
  MenuStateInput Title;
  MenuStateInput Special;
  InventoryStateInput Inventory;
};
std::unique_ptr<MenuStates> NewMenuStates(render::RenderDef& renderDef);

}  // namespace dh
