#pragma once
// The menu screens: title menu, special menu and inventory (the load/save screen is in
// savescreen.hpp). They compose into the program's one 320 x 240 menu page and show it. Each
// screen object owns its bundle; the handle* functions run one frame of a bundle (entering the
// screen first when the manager says it was just changed to), for the screens and for tests.
#include <cstdint>
#include <memory>
#include <vector>

#include "client/inputsource.hpp"
#include "fileio/datatree.hpp"
#include "game/inventory.hpp"
#include "gui/inventorymenu.hpp"
#include "gui/menu.hpp"
#include "program/gametext.hpp"
#include "program/screencontext.hpp"
#include "program/screens.hpp"
#include "render/rgbapicture.hpp"
#include "render/menuplayerhealth.hpp"

namespace dh::render {
struct RenderDef;
}  // namespace dh::render

namespace dh::program {

// The page every menu screen is composed into, 320 x 240, blank.
render::RGBAPicture NewMenuPage();

// A full-screen menu background (an ADT picture of the data tree). A file that gives no whole
// 320 x 240 picture ends the program naming it.
render::RGBAPicture LoadMenuBackground(const fileio::DataTree& data, const char* path);

// Title or special menu. The pictures are (re)loaded each time the screen is entered.
struct MenuStateInput {
  render::RenderDef* RenderDef = nullptr;  // none: compose only, draw nothing (tests)
  render::RGBAPicture* Page = nullptr;      // the menu page (not owned)
  fileio::DataTree Data;
  render::RGBAPicture MenuBackground;
  std::vector<render::RGBAPicture> MenuImages;
  gui::Menu Menu;
  // With the game's font the title's fourth option opens the options screen (not owned; none:
  // the option does nothing, as without a font).
  ScreenContext* Context = nullptr;
};

// Title menu: 4 options; special menu: 2.
MenuStateInput NewMenuStateInput(render::RenderDef* renderDef, render::RGBAPicture& page, const fileio::DataTree& data,
                                 int64_t numOptions);

struct InventoryStateInput {
  render::RenderDef* RenderDef = nullptr;  // none: compose only, draw nothing (tests)
  render::RGBAPicture* Page = nullptr;      // the menu page (not owned)
  std::vector<render::RGBAPicture> InventoryMenuImages;
  std::vector<render::RGBAPicture> InventoryItemImages;
  gui::InventoryMenu InventoryMenu;
  // The page's cursor pulse and health trace, kept for the whole run.
  render::MenuAnimationState Animation;
  // What the page lists: the game in progress's inventory (not owned).
  const game::Inventory* Items = nullptr;
  // With a font and an item table, the description box names the slot under the item cursor and
  // describes it; Enter on the FILE tab opens the save screen to save the game when it lists
  // slots (not owned; none: the box stays empty and the tab does nothing, as in a game without a
  // font).
  ScreenContext* Context = nullptr;
};

// Loads the inventory's two picture archives once for the whole run. Missing or unreadable files,
// or archives with fewer pictures than the page takes pieces from, end the program.
InventoryStateInput NewInventoryStateInput(render::RenderDef* renderDef, render::RGBAPicture& page,
                                           const fileio::DataTree& data, const game::Inventory& items);

// Each reads the keys, the clock and the frame time from the manager's input.
void handleMainMenu(MenuStateInput& input, GameStateManager& manager);
void handleSpecialMenu(MenuStateInput& input, GameStateManager& manager);
void handleInventory(InventoryStateInput& input, GameStateManager& manager);

// The title and special menus: which page they compose and where each option leads.
class MenuScreen final : public GameScreen {
 public:
  enum class Kind { Title, Special };
  MenuScreen(Kind kind, MenuStateInput input) : kind_(kind), input_(std::move(input)) {}
  void Enter(GameStateManager& manager) override;
  void Frame(GameStateManager& manager) override;

 private:
  Kind kind_;
  MenuStateInput input_;
};

class InventoryScreen final : public GameScreen {
 public:
  explicit InventoryScreen(InventoryStateInput input) : input_(std::move(input)) {}
  void Enter(GameStateManager& manager) override;
  void Frame(GameStateManager& manager) override;

 private:
  InventoryStateInput input_;
};

}  // namespace dh::program
