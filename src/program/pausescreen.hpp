#pragma once
// The pause page, opened from the game with the pause action: Resume, Options, Save, Quit to
// title, Quit. The world waits while it is open (the main game does not run). Quitting writes
// the autosave first, as quitting from the game does.
#include "program/listscreen.hpp"

namespace dh::program {

class PauseScreen final : public ListScreen {
 public:
  enum Row { Resume, Options, Save, QuitToTitle, Quit, RowCount };
  using ListScreen::ListScreen;

 protected:
  render::ListPageView Describe() const override;
  void Choose(int row, GameStateManager& manager) override;
  void Back(GameStateManager& manager) override;
};

}  // namespace dh::program
