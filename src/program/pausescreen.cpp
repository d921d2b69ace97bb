/*
 * Turns the rows of the pause page into state changes. Describe lists them in the order of the Row
 * enum that Choose switches on, so both must change together. For the options and save screens,
 * Choose first writes into the shared context where they return to.
 */
#include "program/pausescreen.hpp"

namespace dh::program {

render::ListPageView PauseScreen::Describe() const {
  render::ListPageView view;
  view.Heading = "PAUSED";
  view.Rows = {{"Resume"}, {"Options"}, {"Save"}, {"Quit to title"}, {"Quit"}};
  if (!Context().SaveScreenListsSlots()) view.Rows[Save].Dim = true;
  view.Help = "Enter: choose. Backspace or pause: back to the game.";
  return view;
}

void PauseScreen::Choose(int row, GameStateManager& manager) {
  ScreenContext& context = Context();
  switch (row) {
    case Resume:
      manager.UpdateGameState(Screen::MainGame);
      break;
    case Options:
      context.OptionsReturnTo = Screen::Pause;
      manager.UpdateGameState(Screen::Options);
      break;
    case Save:
      if (!context.SaveScreenListsSlots()) return;
      context.SaveScreenOpensFor = SaveScreenMode::Save;
      context.SaveScreenBackTo = Screen::Pause;
      manager.UpdateGameState(Screen::LoadSave);
      break;
    case QuitToTitle:
      // This saves while the game still counts as being played; the program's callback then ends
      // that, so closing later does not save it again.
      if (context.SaveGameOnQuit) context.SaveGameOnQuit();
      manager.UpdateGameState(Screen::Title);
      break;
    case Quit:
      // The program autosaves the game being played as it ends.
      if (context.QuitProgram) context.QuitProgram();
      break;
    default:
      break;
  }
}

void PauseScreen::Back(GameStateManager& manager) { manager.UpdateGameState(Screen::MainGame); }

}  // namespace dh::program
