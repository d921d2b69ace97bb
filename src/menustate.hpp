#pragma once
// Game state ids, the state manager (which is also the program's one debounce clock) and the
// menu state handlers: title menu, special menu, load/save screen and inventory.
#include <cstdint>
#include <memory>
#include <vector>

#include "client/inputsource.hpp"
#include "gui/inventorymenu.hpp"
#include "gui/menu.hpp"
#include "render/image16bit.hpp"

namespace dh::render {
struct RenderDef;
}  // namespace dh::render

namespace dh {

inline constexpr int64_t GameStateMainMenu = 0;
inline constexpr int64_t GameStateMainGame = 1;
inline constexpr int64_t GameStateInventory = 2;
inline constexpr int64_t GameStateLoadSave = 3;
inline constexpr int64_t GameStateSpecialMenu = 4;

// Minimum time between two state changes or accepted menu keys. Shared by every state, so a key
// that changes the state also holds off the next state's keys.
inline constexpr double kStateChangeDelay = 0.2;

struct GameStateManager {
  int64_t CurrentState = GameStateMainMenu;
  // Cleared on every state change so the new state redoes its one-time setup.
  bool StateInitialized = false;
  double LastTimeChangeState = 0;
  // The clock the times above are read from (the window's clock in the program). The menu
  // states read their keys from it too.
  const client::InputSource* Clock = nullptr;

  // At least the delay since the last change (exactly the delay passes).
  bool CanUpdateGameState() const { return Clock->GetCurrentTime() - LastTimeChangeState >= kStateChangeDelay; }
  // Leaves the time alone: callers pair it with UpdateLastTimeChangeState.
  void UpdateGameState(int64_t newState) {
    CurrentState = newState;
    StateInitialized = false;
  }
  void UpdateLastTimeChangeState() { LastTimeChangeState = Clock->GetCurrentTime(); }
};

inline GameStateManager NewGameStateManager(const client::InputSource& clock) {
  GameStateManager m;
  m.Clock = &clock;
  m.LastTimeChangeState = clock.GetCurrentTime();
  return m;
}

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
