/*
 * Moves a list cursor one step per call from the held keys, keeping it between the first and last
 * option.
 */
#include "gui/menu.hpp"

namespace dh::gui {

Menu NewMenu(int64_t numOptions) {
  Menu m;
  m.NumOptions = numOptions;
  return m;
}

void Menu::HandleMenuEvent(const client::InputSource& input) {
  OptionSelected = input.IsActive(client::ActionConfirm);
  if (input.IsActive(client::ActionMenuUp)) {
    CurrentOption -= 1;
    if (CurrentOption < 0) CurrentOption = 0;
    OptionChanged = true;
  } else if (input.IsActive(client::ActionMenuDown)) {
    CurrentOption += 1;
    // With 4 options, Down on 3 gives 4, set back to 3.
    if (CurrentOption >= NumOptions) CurrentOption = NumOptions - 1;
    OptionChanged = true;
  } else {
    OptionChanged = false;
  }
}

}  // namespace dh::gui
