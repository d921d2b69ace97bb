/*
 * Keeps the inventory screen's cursors and blink timer. HandleSwitchMenuOption routes a direction
 * key either to the top menu or to the item list, and the step methods hold each cursor within its
 * range. The list is walked as two columns of slots 0 to 7, with a reserved slot reached from
 * above the right column.
 */
#include "gui/inventorymenu.hpp"

namespace dh::gui {

InventoryMenu NewInventoryMenu() {
  InventoryMenu m;
  m.Reset();
  return m;
}

void InventoryMenu::Reset() {
  Status_Function0 = kEditItemScreen;
  Status_Function1 = 0;
  Status_MenuCursor0 = kTopMenuItems;
  Status_InventoryMainCursor = 0;
  Status_BlinkSwitch0 = false;
  Status_BlinkTimer0 = 50;
}

void InventoryMenu::NextTopMenuOption() {
  if (Status_MenuCursor0 < 3) ++Status_MenuCursor0;
}

void InventoryMenu::PrevTopMenuOption() {
  if (Status_MenuCursor0 > 0) --Status_MenuCursor0;
}

void InventoryMenu::NextItemInList() {
  // Left and right do nothing on the reserved slot; only the row methods leave it.
  if (IsCursorOnReservedItem()) return;
  if (Status_InventoryMainCursor < 7) ++Status_InventoryMainCursor;
}

void InventoryMenu::PrevItemInList() {
  if (IsCursorOnReservedItem()) return;
  if (Status_InventoryMainCursor > 0) --Status_InventoryMainCursor;
}

void InventoryMenu::NextRowInItemList() {
  if (IsCursorOnReservedItem()) {
    Status_InventoryMainCursor = 1;
    return;
  }
  // The column is kept and the last row stops: 5 goes to 7, but 6 stays because 8 is past the end.
  if (Status_InventoryMainCursor + 2 < 8) Status_InventoryMainCursor += 2;
}

void InventoryMenu::PrevRowInItemList() {
  if (IsCursorOnReservedItem()) {
    // The list cursor is put back on slot 0 before the top menu takes over, so it no longer points
    // at the reserved slot.
    Status_InventoryMainCursor = 0;
    SetCursorTopMenu();
    return;
  }
  // Only slot 1 leads up to the reserved slot; slot 0 falls through to the last test and stays.
  if (Status_InventoryMainCursor == 1) {
    Status_InventoryMainCursor = kReservedItemSlot;
    return;
  }
  if (Status_InventoryMainCursor - 2 >= 0) Status_InventoryMainCursor -= 2;
}

void InventoryMenu::UpdateCursorBlink() {
  if (Status_Function1 != 0) {
    // The timer is held at 60 while Status_Function1 is set; the direction switch is untouched, so
    // the wave resumes the way it was going.
    Status_BlinkTimer0 = 60;
    return;
  }
  // The bound is tested before the step, which is why the wave overshoots to 125 and 44.
  if (!Status_BlinkSwitch0) {
    if (Status_BlinkTimer0 > 120) Status_BlinkSwitch0 = true;
    Status_BlinkTimer0 += 3;
  } else {
    if (Status_BlinkTimer0 < 50) Status_BlinkSwitch0 = false;
    Status_BlinkTimer0 -= 3;
  }
}

void InventoryMenu::HandleSwitchMenuOption(const client::InputSource& input) {
  using client::ActionMenuDown;
  using client::ActionMenuLeft;
  using client::ActionMenuRight;
  using client::ActionMenuUp;
  // The top menu is tested first and returns, so one key never moves both cursors. The else-if
  // chains allow one step per call, with left winning over the others.
  if (IsCursorOnTopMenu()) {
    if (input.IsActive(ActionMenuLeft)) {
      PrevTopMenuOption();
    } else if (input.IsActive(ActionMenuRight)) {
      NextTopMenuOption();
    }
    return;
  }
  if (!IsEditingItemScreen()) return;
  if (input.IsActive(ActionMenuLeft)) {
    PrevItemInList();
  } else if (input.IsActive(ActionMenuRight)) {
    NextItemInList();
  } else if (input.IsActive(ActionMenuUp)) {
    PrevRowInItemList();
  } else if (input.IsActive(ActionMenuDown)) {
    NextRowInItemList();
  }
}

}  // namespace dh::gui
