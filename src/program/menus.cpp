#include "program/menus.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <span>
#include <string>

#include "base/log.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "render/menuinventory.hpp"
#include "render/menumain.hpp"
#include "render/rendermain.hpp"
#include "render/surface2d.hpp"
#include "render/text.hpp"

namespace dh::program {

namespace datatree = fileio::datatree;

namespace {

// The inventory's first tab: the save screen.
constexpr int64_t kTopMenuFile = 0;

// A full-screen background. The ADT reader reports its own decoding errors; a file that gives
// no whole picture cannot be shown, so the program ends naming it.
render::RGBAPicture loadBackground(const fileio::DataTree& data, const char* path) {
  auto adt = fileio::LoadADTFile(data.Path(path));
  if (!adt.ok()) base::FatalOn(adt.error(), fmt::format("{}: cannot decode the picture: ", path));
  if (adt->PixelData.size() != static_cast<size_t>(fileio::kADTHeight) || adt->PixelData[0].size() != fileio::kADTWidth) {
    base::Fatalf("{}: holds no {} x {} picture", path, fileio::kADTWidth, fileio::kADTHeight);
  }
  return render::ConvertPixelsToRGBAPicture(adt->PixelData, path);
}

// Every picture of a TIM archive, in archive order; fewer than `required` ends the program.
std::vector<render::RGBAPicture> loadImageList(const fileio::DataTree& data, const char* path, size_t required) {
  auto tims = fileio::LoadTIMImages(data.Path(path));
  if (!tims.ok()) base::FatalOn(tims.error(), fmt::format("{}: cannot read the pictures: ", path));
  std::vector<render::RGBAPicture> images;
  images.reserve(tims->size());
  for (const fileio::TIMOutput& tim : *tims) images.push_back(render::ConvertPixelsToRGBAPicture(tim.PixelData, path));
  render::requireMenuImages(images, required, path);
  return images;
}

void loadMenuImages(MenuStateInput& input) {
  input.MenuBackground = loadBackground(input.Data, datatree::kTitleBackground);
  input.MenuImages = loadImageList(input.Data, datatree::kMenuGlyphs, render::kMenuGlyphImagesRequired);
}

void upload(render::RenderDef* renderDef, const render::RGBAPicture& page) {
  if (renderDef != nullptr) render::uploadScreenImage(*renderDef, page);
}

void drawTransparent(render::RenderDef* renderDef) {
  if (renderDef != nullptr) renderDef->RenderTransparentVideoBuffer();
}

void drawSolid(render::RenderDef* renderDef) {
  if (renderDef != nullptr) renderDef->RenderSolidVideoBuffer();
}

void changeScreen(GameStateManager& manager, Screen screen) {
  manager.UpdateGameState(screen);
  manager.UpdateLastTimeChangeState();
}

using ComposeMenu = void (*)(render::RGBAPicture&, const render::RGBAPicture&, const std::vector<render::RGBAPicture>&,
                             int64_t);

// The title and special menus differ only in their page and in what each option leads to
// (no target: the option does nothing).
using MenuTargets = std::span<const std::optional<Screen>>;

// Title: load/save screen, new game, special menu, nothing. Special: nothing, back to the title.
constexpr std::optional<Screen> kTitleTargets[] = {Screen::LoadSave, Screen::MainGame, Screen::Special, std::nullopt};
constexpr std::optional<Screen> kSpecialTargets[] = {std::nullopt, Screen::Title};

void enterMenu(MenuStateInput& input, GameStateManager& manager, ComposeMenu compose) {
  loadMenuImages(input);
  input.Menu.CurrentOption = 0;
  compose(*input.Page, input.MenuBackground, input.MenuImages, 0);
  upload(input.RenderDef, *input.Page);
  manager.UpdateLastTimeChangeState();
}

void menuFrame(MenuStateInput& input, GameStateManager& manager, ComposeMenu compose, const MenuTargets& targets) {
  // A recomposed page shows from the next frame: this frame draws what was uploaded before.
  drawTransparent(input.RenderDef);
  manager.NothingChangesUntil();
  if (!manager.CanUpdateGameState()) return;

  gui::Menu& menu = input.Menu;
  menu.HandleMenuEvent(manager.Polled());
  if (menu.OptionSelected) {
    const size_t option = static_cast<size_t>(menu.CurrentOption);
    // An option without a target leaves the debounce alone, so the next key is taken at once.
    if (option < targets.size() && targets[option]) changeScreen(manager, *targets[option]);
    menu.OptionSelected = false;
  } else if (menu.OptionChanged) {
    compose(*input.Page, input.MenuBackground, input.MenuImages, menu.CurrentOption);
    upload(input.RenderDef, *input.Page);
    manager.UpdateLastTimeChangeState();
    menu.OptionChanged = false;
  }
}

void runMenuState(MenuStateInput& input, GameStateManager& manager, ComposeMenu compose, const MenuTargets& targets) {
  if (!manager.StateInitialized) {
    manager.StateInitialized = true;
    enterMenu(input, manager, compose);
  }
  menuFrame(input, manager, compose, targets);
}

// The inventory opens on the item screen with the cursor on slot 0.
void enterInventory(InventoryStateInput& input, GameStateManager& manager) {
  input.InventoryMenu.Reset();
  manager.UpdateLastTimeChangeState();
}

void inventoryFrame(InventoryStateInput& input, GameStateManager& manager);

}  // namespace

render::RGBAPicture LoadMenuBackground(const fileio::DataTree& data, const char* path) {
  return loadBackground(data, path);
}

render::RGBAPicture NewMenuPage() {
  return render::NewRGBAPicture(0, 0, render::kScreenImageWidth, render::kScreenImageHeight);
}

MenuStateInput NewMenuStateInput(render::RenderDef* renderDef, render::RGBAPicture& page, const fileio::DataTree& data,
                                 int64_t numOptions) {
  MenuStateInput input;
  input.RenderDef = renderDef;
  input.Page = &page;
  input.Data = data;
  input.Menu = gui::NewMenu(numOptions);
  return input;
}

InventoryStateInput NewInventoryStateInput(render::RenderDef* renderDef, render::RGBAPicture& page,
                                           const fileio::DataTree& data, const game::Inventory& items) {
  InventoryStateInput input;
  input.RenderDef = renderDef;
  input.Page = &page;
  input.InventoryMenuImages =
      loadImageList(data, datatree::kInventoryMenuPictures, render::kInventoryMenuImagesRequired);
  input.InventoryItemImages =
      loadImageList(data, datatree::kInventoryItemPictures, render::kInventoryItemImagesRequired);
  input.InventoryMenu = gui::NewInventoryMenu();
  input.Items = &items;
  return input;
}

// The title's options: the fourth opens the options screen when the game has a font to show it.
static std::array<std::optional<Screen>, 4> titleTargets(const MenuStateInput& input) {
  std::array<std::optional<Screen>, 4> targets;
  std::copy(std::begin(kTitleTargets), std::end(kTitleTargets), targets.begin());
  if (input.Context != nullptr && input.Context->SaveScreenListsSlots()) {
    input.Context->OptionsReturnTo = Screen::Title;
    targets[3] = Screen::Options;
  }
  return targets;
}

void handleMainMenu(MenuStateInput& input, GameStateManager& manager) {
  runMenuState(input, manager, render::composeMainMenu, titleTargets(input));
}

void handleSpecialMenu(MenuStateInput& input, GameStateManager& manager) {
  runMenuState(input, manager, render::composeSpecialMenu, kSpecialTargets);
}

void MenuScreen::Enter(GameStateManager& manager) {
  enterMenu(input_, manager, kind_ == Kind::Title ? render::composeMainMenu : render::composeSpecialMenu);
}

void MenuScreen::Frame(GameStateManager& manager) {
  if (kind_ == Kind::Title) {
    menuFrame(input_, manager, render::composeMainMenu, titleTargets(input_));
  } else {
    menuFrame(input_, manager, render::composeSpecialMenu, kSpecialTargets);
  }
}

// The description box: the name, count and description of the item under the item cursor, when
// the game has a font and an item table.
static void describeItemUnderCursor(InventoryStateInput& input) {
  const GameText* text = input.Context != nullptr ? input.Context->Text : nullptr;
  if (text == nullptr || !text->Font || !text->Items) return;
  const int64_t slot = input.InventoryMenu.Status_InventoryMainCursor;
  if (slot < 0 || slot >= static_cast<int64_t>(game::kInventorySlots)) return;
  const game::InventoryItem& item = input.Items->Slot(static_cast<size_t>(slot));
  if (item.Id == 0) return;
  const fileio::ItemTable& table = *text->Items;
  const fileio::MSGBytes* description = table.Description(item.Id);
  render::DrawItemDescription(*input.Page, *text->Font, table.NameOrDefault(item.Id), item.Num,
                              description != nullptr ? *description : fileio::MSGBytes{});
}

void handleInventory(InventoryStateInput& input, GameStateManager& manager) {
  if (!manager.StateInitialized) {
    manager.StateInitialized = true;
    enterInventory(input, manager);
  }
  inventoryFrame(input, manager);
}

void InventoryScreen::Enter(GameStateManager& manager) { enterInventory(input_, manager); }
void InventoryScreen::Frame(GameStateManager& manager) { inventoryFrame(input_, manager); }

namespace {

void inventoryFrame(InventoryStateInput& input, GameStateManager& manager) {
  gui::InventoryMenu& menu = input.InventoryMenu;
  // Held keys, and keys pressed and let go since the last poll.
  const client::InputSource& keys = manager.Polled();
  // The rest of the frame still runs after Tab: the page is composed and drawn once more.
  if (keys.IsActive(client::ActionInventory) && manager.CanUpdateGameState()) {
    changeScreen(manager, Screen::MainGame);
  }
  if (keys.IsActive(client::ActionConfirm) && manager.CanUpdateGameState()) {
    if (menu.IsCursorOnTopMenu()) {
      if (menu.IsTopMenuExit()) {
        manager.UpdateGameState(Screen::MainGame);
      } else if (menu.IsTopMenuCursorOnItems()) {
        menu.SetEditItemScreen();
      } else if (menu.GetTopMenuSelectedOption() == kTopMenuFile && input.Context != nullptr &&
                 input.Context->SaveScreenListsSlots()) {
        input.Context->SaveScreenOpensFor = SaveScreenMode::Save;
        manager.UpdateGameState(Screen::LoadSave);
      }
    }
    manager.UpdateLastTimeChangeState();
  }
  // Navigation is a fixed-rate poll: every delay period, whatever direction is held (or was
  // pressed since the last poll) moves the cursor one step.
  if (manager.CanUpdateGameState()) {
    menu.HandleSwitchMenuOption(keys);
    manager.UpdateLastTimeChangeState();
    manager.PressesPolled();
  }
  render::composeInventoryImage(*input.Page, input.InventoryMenuImages, input.InventoryItemImages, menu,
                                keys.GetTimeSinceLastFrame(), input.Animation, input.Items->Slots());
  describeItemUnderCursor(input);
  upload(input.RenderDef, *input.Page);
  drawSolid(input.RenderDef);
}

}  // namespace

}  // namespace dh::program
