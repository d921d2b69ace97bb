#include "menustate.hpp"

#include <optional>
#include <string>

#include "base/log.hpp"
#include "client/windowhandler.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "fileio/datatree.hpp"
#include "render/menuinventory.hpp"
#include "render/menumain.hpp"
#include "render/menusave.hpp"
#include "render/rendermain.hpp"
#include "render/surface2d.hpp"

namespace dh {

namespace datatree = fileio::datatree;

namespace {

// A full-screen background. The ADT reader reports its own decoding errors; a file that gives
// no whole picture cannot be shown, so the program ends naming it.
render::Image16Bit loadBackground(const char* path) {
  auto adt = fileio::LoadADTFile(fileio::DataPath(path));
  if (!adt.ok()) base::FatalOn(adt.error(), fmt::format("{}: cannot decode the picture: ", path));
  if (adt->PixelData.size() != static_cast<size_t>(fileio::kADTHeight) || adt->PixelData[0].size() != fileio::kADTWidth) {
    base::Fatalf("{}: holds no {} x {} picture", path, fileio::kADTWidth, fileio::kADTHeight);
  }
  return render::ConvertPixelsToImage16Bit(adt->PixelData, path);
}

// Every picture of a TIM archive, in archive order; fewer than `required` ends the program.
std::vector<render::Image16Bit> loadImageList(const char* path, size_t required) {
  auto tims = fileio::LoadTIMImages(fileio::DataPath(path));
  if (!tims.ok()) base::FatalOn(tims.error(), fmt::format("{}: cannot read the pictures: ", path));
  std::vector<render::Image16Bit> images;
  images.reserve(tims->size());
  for (const fileio::TIMOutput& tim : *tims) images.push_back(render::ConvertPixelsToImage16Bit(tim.PixelData, path));
  render::requireMenuImages(images, required, path);
  return images;
}

void loadMenuImages(MenuStateInput& input) {
  input.MenuBackground = loadBackground(datatree::kTitleBackground);
  input.MenuImages = loadImageList(datatree::kMenuGlyphs, render::kMenuGlyphImagesRequired);
}

void upload(render::RenderDef* renderDef) {
  if (renderDef != nullptr) render::uploadScreenImage(*renderDef, render::screenImage);
}

void drawTransparent(render::RenderDef* renderDef) {
  if (renderDef != nullptr) renderDef->RenderTransparentVideoBuffer();
}

void drawSolid(render::RenderDef* renderDef) {
  if (renderDef != nullptr) renderDef->RenderSolidVideoBuffer();
}

void changeState(GameStateManager& manager, GameState state) {
  manager.UpdateGameState(state);
  manager.UpdateLastTimeChangeState();
}

using ComposeMenu = void (*)(render::Image16Bit&, const render::Image16Bit&, const std::vector<render::Image16Bit>&,
                             int64_t);

// The title and special menus differ only in their page and in what each option leads to
// (no target: the option does nothing).
using MenuTargets = std::vector<std::optional<GameState>>;
void runMenuState(MenuStateInput& input, GameStateManager& manager, ComposeMenu compose, const MenuTargets& targets) {
  if (!manager.StateInitialized) {
    loadMenuImages(input);
    input.Menu.CurrentOption = 0;
    compose(render::screenImage, input.MenuBackground, input.MenuImages, 0);
    upload(input.RenderDef);
    manager.StateInitialized = true;
    manager.UpdateLastTimeChangeState();
  }
  // A recomposed page shows from the next frame: this frame draws what was uploaded before.
  drawTransparent(input.RenderDef);
  if (!manager.CanUpdateGameState()) return;

  gui::Menu& menu = input.Menu;
  menu.HandleMenuEvent(*manager.Clock);
  if (menu.OptionSelected) {
    const size_t option = static_cast<size_t>(menu.CurrentOption);
    // An option without a target leaves the debounce alone, so the next key is taken at once.
    if (option < targets.size() && targets[option]) changeState(manager, *targets[option]);
    menu.OptionSelected = false;
  } else if (menu.OptionChanged) {
    compose(render::screenImage, input.MenuBackground, input.MenuImages, menu.CurrentOption);
    upload(input.RenderDef);
    manager.UpdateLastTimeChangeState();
    menu.OptionChanged = false;
  }
}

}  // namespace

MenuStateInput NewMenuStateInput(render::RenderDef* renderDef, int64_t numOptions) {
  MenuStateInput input;
  input.RenderDef = renderDef;
  input.Menu = gui::NewMenu(numOptions);
  return input;
}

InventoryStateInput NewInventoryStateInput(render::RenderDef* renderDef) {
  InventoryStateInput input;
  input.RenderDef = renderDef;
  input.InventoryMenuImages = loadImageList(datatree::kInventoryMenuPictures, render::kInventoryMenuImagesRequired);
  input.InventoryItemImages = loadImageList(datatree::kInventoryItemPictures, render::kInventoryItemImagesRequired);
  input.InventoryMenu = gui::NewInventoryMenu();
  return input;
}

void handleMainMenu(MenuStateInput& input, GameStateManager& manager) {
  // Options: load/save screen, new game, special menu, nothing.
  static const MenuTargets targets = {GameStateLoadSave, GameStateMainGame, GameStateSpecialMenu, std::nullopt};
  runMenuState(input, manager, render::composeMainMenu, targets);
}

void handleSpecialMenu(MenuStateInput& input, GameStateManager& manager) {
  // Options: nothing, back to the title.
  static const MenuTargets targets = {std::nullopt, GameStateMainMenu};
  runMenuState(input, manager, render::composeSpecialMenu, targets);
}

void handleLoadSave(render::RenderDef* renderDef, GameStateManager& manager) {
  if (!manager.StateInitialized) {
    const render::Image16Bit background = loadBackground(datatree::kSaveScreenBackground);
    render::composeSaveScreen(render::screenImage, background);
    upload(renderDef);
    manager.StateInitialized = true;
    manager.UpdateLastTimeChangeState();
  }
  drawTransparent(renderDef);
  // Nothing is loaded or saved here: Enter only leads back to the title.
  if (manager.Clock->IsActive(client::ActionConfirm) && manager.CanUpdateGameState()) {
    changeState(manager, GameStateMainMenu);
  }
}

void handleInventoryFrame(InventoryStateInput& input, GameStateManager& manager, double frameSeconds) {
  gui::InventoryMenu& menu = input.InventoryMenu;
  const client::InputSource& keys = *manager.Clock;
  if (!manager.StateInitialized) {
    menu.Reset();
    manager.StateInitialized = true;
    manager.UpdateLastTimeChangeState();
  }
  // The rest of the frame still runs after Tab: the page is composed and drawn once more.
  if (keys.IsActive(client::ActionInventory) && manager.CanUpdateGameState()) {
    changeState(manager, GameStateMainGame);
  }
  if (keys.IsActive(client::ActionConfirm) && manager.CanUpdateGameState()) {
    if (menu.IsCursorOnTopMenu()) {
      if (menu.IsTopMenuExit()) {
        manager.UpdateGameState(GameStateMainGame);
      } else if (menu.IsTopMenuCursorOnItems()) {
        menu.SetEditItemScreen();
      }
    }
    manager.UpdateLastTimeChangeState();
  }
  // Navigation is a fixed-rate poll: every delay period, whatever direction is held moves the
  // cursor one step.
  if (manager.CanUpdateGameState()) {
    menu.HandleSwitchMenuOption(keys);
    manager.UpdateLastTimeChangeState();
  }
  render::composeInventoryImage(render::screenImage, input.InventoryMenuImages, input.InventoryItemImages, menu,
                                frameSeconds, render::menuAnimation, render::inventoryItems);
  upload(input.RenderDef);
  drawSolid(input.RenderDef);
}

void handleInventory(InventoryStateInput& input, GameStateManager& manager) {
  const double frameSeconds = client::windowHandler != nullptr ? client::windowHandler->GetTimeSinceLastFrame() : 0.0;
  handleInventoryFrame(input, manager, frameSeconds);
}

std::unique_ptr<MenuStates> NewMenuStates(render::RenderDef& renderDef) {
  auto states = std::make_unique<MenuStates>();
  states->RenderDef = &renderDef;
  states->Title = NewMenuStateInput(&renderDef, 4);
  states->Special = NewMenuStateInput(&renderDef, 2);
  states->Inventory = NewInventoryStateInput(&renderDef);
  return states;
}

}  // namespace dh
