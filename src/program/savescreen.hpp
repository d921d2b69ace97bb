#pragma once
// The load/save screen. From the title it loads (the autosave and the player slots); from the
// inventory's FILE tab it saves (the player slots only). Up and Down choose a slot, Enter loads or
// saves (an occupied slot asks once more first), Backspace goes back to where the screen was
// opened from. Without the game's font the screen is its bare picture and Enter goes back to the
// title, as it always has.
#include <string>
#include <vector>

#include "fileio/datatree.hpp"
#include "program/gamesaves.hpp"
#include "program/gametext.hpp"
#include "program/maingame.hpp"
#include "program/screens.hpp"
#include "render/rgbapicture.hpp"
#include "save/saveslots.hpp"

namespace dh::render {
struct RenderDef;
}  // namespace dh::render

namespace dh::program {

enum class SaveScreenMode {
  Load,  // from the title
  Save,  // from the inventory
};

struct SaveScreenInput {
  render::RenderDef* RenderDef = nullptr;  // none: compose only, draw nothing (tests)
  render::RGBAPicture* Page = nullptr;      // the menu page (not owned)
  fileio::DataTree Data;
  // Its font draws the slots (not owned; none or no font: the bare picture).
  const GameText* Text = nullptr;
  GameSaves* Saves = nullptr;              // not owned
  MainGameStateInput* MainGame = nullptr;  // what a load goes into, and the session a save writes out
  // Which way the next visit goes: the inventory sets Save before opening the screen; leaving the
  // screen sets Load again.
  SaveScreenMode Mode = SaveScreenMode::Load;

  // One visit: the slots as listed on entry, the cursor, and the line at the bottom.
  render::RGBAPicture Background;
  std::vector<save::SlotSummary> Slots;
  int Cursor = 0;
  bool AwaitingConfirmation = false;
  // Enter acts on a slot only when pressed on this screen, not still held from the screen before.
  bool ConfirmArmed = false;
  std::string Status;
};

SaveScreenInput NewSaveScreenInput(render::RenderDef* renderDef, render::RGBAPicture& page, const fileio::DataTree& data,
                                   const GameText* text, GameSaves* saves, MainGameStateInput* mainGame);

// Whether the screen lists slots (a font and a save folder) rather than showing its bare picture.
bool SaveScreenListsSlots(const SaveScreenInput& input);

void handleSaveScreen(SaveScreenInput& input, GameStateManager& manager);

}  // namespace dh::program
