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
#include "program/screencontext.hpp"
#include "program/screens.hpp"
#include "render/rgbapicture.hpp"
#include "save/saveslots.hpp"

namespace dh::render {
struct RenderDef;
}  // namespace dh::render

namespace dh::program {

struct SaveScreenInput {
  render::RenderDef* RenderDef = nullptr;  // none: compose only, draw nothing (tests)
  render::RGBAPicture* Page = nullptr;      // the menu page (not owned)
  fileio::DataTree Data;
  // The game in progress (what a load replaces and a save writes out), the font that draws the
  // slots (none or no font: the bare picture), the saves, and which way the visit goes (not
  // owned; the context's mode is read on entry and set back to Load on leaving).
  ScreenContext* Context = nullptr;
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
                                   ScreenContext& context);

void handleSaveScreen(SaveScreenInput& input, GameStateManager& manager);

class SaveScreen final : public GameScreen {
 public:
  explicit SaveScreen(SaveScreenInput input) : input_(std::move(input)) {}
  void Enter(GameStateManager& manager) override;
  void Frame(GameStateManager& manager) override;

 private:
  SaveScreenInput input_;
};

}  // namespace dh::program
