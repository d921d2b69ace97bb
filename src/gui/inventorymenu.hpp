#pragma once
// Two-level cursor of the inventory screen: four top-menu options above a two-column, four-row
// item grid with one reserved slot above its right column, and the pulse of the item cursor.
// Field names follow the status words of the game's own inventory they model.
#include <cstdint>

#include "client/inputsource.hpp"

namespace dh::gui {

// Item-cursor value of the reserved slot (grid slots are 0 to 7).
inline constexpr int64_t kReservedItemSlot = 10;
// Screen mode of the item-edit screen; anything lower is the top menu.
inline constexpr int64_t kEditItemScreen = 3;
// Top-menu options with a meaning of their own.
inline constexpr int64_t kTopMenuItems = 2;
inline constexpr int64_t kTopMenuExit = 3;

struct InventoryMenu {
  int64_t Status_Function0 = 0;            // screen mode: below 3 top menu, 3 item screen
  int64_t Status_Function1 = 0;            // 0 lets the item cursor pulse; anything else holds it
  int64_t Status_MenuCursor0 = 0;          // top-menu option 0..3
  int64_t Status_InventoryMainCursor = 0;  // item cursor 0..7, or 10 for the reserved slot
  bool Status_BlinkSwitch0 = false;        // false while brightening, true while dimming
  int64_t Status_BlinkTimer0 = 0;          // pulse level; brightness is level / 128

  // The item screen with the cursor on slot 0 and the pulse restarted.
  void Reset();

  bool IsCursorOnTopMenu() const { return Status_Function0 < kEditItemScreen; }
  bool IsEditingItemScreen() const {
    return Status_Function0 == kEditItemScreen && Status_MenuCursor0 == kTopMenuItems;
  }
  int64_t GetTopMenuSelectedOption() const { return Status_MenuCursor0; }
  bool IsTopMenuCursorOnItems() const { return Status_MenuCursor0 == kTopMenuItems; }
  bool IsTopMenuExit() const { return Status_MenuCursor0 == kTopMenuExit; }
  void SetCursorTopMenu() { Status_Function0 = 2; }
  void SetEditItemScreen() { Status_Function0 = kEditItemScreen; }

  void NextTopMenuOption();
  void PrevTopMenuOption();
  // Reading order through the grid, stopping at slots 0 and 7; nothing on the reserved slot.
  void NextItemInList();
  void PrevItemInList();
  // Down: reserved slot to slot 1, otherwise one row down while inside the grid.
  void NextRowInItemList();
  // Up: one row up; slot 1 to the reserved slot; the reserved slot leaves for the top menu with
  // the item cursor back on slot 0.
  void PrevRowInItemList();

  bool IsCursorOnReservedItem() const { return Status_InventoryMainCursor == kReservedItemSlot; }
  int64_t GetMainCursorRow() const { return Status_InventoryMainCursor / 2; }
  int64_t GetMainCursorColumn() const { return Status_InventoryMainCursor % 2; }

  // One pulse step: a triangle wave between 44 and 125 in steps of 3 from the reset level 50.
  void UpdateCursorBlink();
  double GetCursorBlinkBrightnessFactor() const { return static_cast<double>(Status_BlinkTimer0) * 0.0078125; }

  // One navigation step from the held keys: Left/Right on the top menu; on the item screen the
  // first held of Left, Right, Up, Down.
  void HandleSwitchMenuOption(const client::InputSource& input);
};

InventoryMenu NewInventoryMenu();

}  // namespace dh::gui
