#pragma once
// One-column list cursor of the title and special menus. Reads the held keys, never draws; the
// caller decides how often a step runs (its debounce) and what a selection does.
#include <cstdint>

#include "client/inputsource.hpp"

namespace dh::gui {

struct Menu {
  int64_t CurrentOption = 0;
  int64_t NumOptions = 0;
  // Set by the last step when Up or Down was held, even at an end where the cursor cannot move,
  // so the caller redraws and restarts its debounce either way.
  bool OptionChanged = false;
  // Set by the last step when Enter was held.
  bool OptionSelected = false;

  // One input step. Up wins over Down; the cursor stops at both ends (no wrap). Enter and a
  // direction in one step both count: the cursor moves first, the caller acts on the new option.
  void HandleMenuEvent(const client::InputSource& input);
};

Menu NewMenu(int64_t numOptions);

}  // namespace dh::gui
