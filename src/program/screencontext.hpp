#pragma once
// What the program lends every screen: the game in progress, the game's texts, the saved games,
// and how a screen asks for the load/save screen. Screens meet only here; none holds a pointer
// into another screen's data.
#include <functional>

#include "program/gamesaves.hpp"
#include "program/gamesession.hpp"
#include "program/gametext.hpp"
#include "program/screens.hpp"

namespace dh::program {

enum class SaveScreenMode {
  Load,  // from the title
  Save,  // from the inventory
};

struct ScreenContext {
  GameSession* Session = nullptr;
  // Font, item table and the message box (none: no texts at all, as in a test).
  GameText* Text = nullptr;
  GameSaves* Saves = nullptr;
  // Which way the load/save screen's next visit goes: whoever opens it sets it; leaving the
  // screen sets Load again.
  SaveScreenMode SaveScreenOpensFor = SaveScreenMode::Load;
  // Where Backspace leaves the save screen for when it was opened to save (the inventory unless
  // the opener says otherwise); leaving sets it back.
  Screen SaveScreenBackTo = Screen::Inventory;
  // Where the options screen goes back to (the title or the pause page).
  Screen OptionsReturnTo = Screen::Title;
  // Ends the run after this frame (the program autosaves a game being played as it ends).
  std::function<void()> QuitProgram;
  // Autosaves the game being played as it stands (quitting to the title).
  std::function<void()> SaveGameOnQuit;

  // The save screen lists slots (the game has a font) rather than showing its bare picture: only
  // then can the inventory's FILE tab open it to save (without a save folder it says why not).
  bool SaveScreenListsSlots() const { return Text != nullptr && Text->Font.has_value(); }
};

}  // namespace dh::program
