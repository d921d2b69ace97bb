/*
 * Runs a list page: entering it resets the cursor and marks the page stale, and each frame redraws
 * a stale page, shows it, then turns at most one key action into a cursor move or a call to the
 * derived screen. draw() stores what Describe() returns in view_, so keys act on the rows last
 * drawn.
 */
#include "program/listscreen.hpp"

#include <algorithm>

#include "program/menus.hpp"
#include "render/rendermain.hpp"
#include "render/menumain.hpp"
#include "render/menusave.hpp"

namespace dh::program {

void ListScreen::Enter(GameStateManager& manager) {
  background_ = LoadMenuBackground(setup_.Data, fileio::datatree::kSaveScreenBackground);
  cursor_ = 0;
  // Comes after the cursor reset, so a screen can pick its starting row here with SetCursor().
  Opened();
  dirty_ = true;
  // The key that opened the screen may still be held: it goes back only once let go.
  backArmed_ = false;
  manager.UpdateLastTimeChangeState();
}

void ListScreen::draw() {
  view_ = Describe();
  const int rows = static_cast<int>(view_.Rows.size());
  // With 3 rows a cursor of 5 becomes 2; an empty list is split off because std::clamp needs low
  // <= high.
  cursor_ = rows == 0 ? 0 : std::clamp(cursor_, 0, rows - 1);
  view_.Selected = rows == 0 ? -1 : cursor_;
  const GameText* text = setup_.Context != nullptr ? setup_.Context->Text : nullptr;
  if (text != nullptr && text->Font) {
    render::composeListPage(*setup_.Page, background_, view_, *text->Font);
  } else {
    render::composeSaveScreen(*setup_.Page, background_);
  }
  if (setup_.RenderDef != nullptr) render::uploadScreenImage(*setup_.RenderDef, *setup_.Page);
  dirty_ = false;
}

void ListScreen::Frame(GameStateManager& manager) {
  if (dirty_) draw();
  if (setup_.RenderDef != nullptr) setup_.RenderDef->RenderTransparentVideoBuffer();
  manager.NothingChangesUntil();
  const client::InputSource& live = *manager.Input;
  // Tested before the debounce check, so a release during the delay still counts.
  if (!live.IsActive(client::ActionMenuBack) && !live.IsActive(client::ActionPause)) backArmed_ = true;
  if (!manager.CanUpdateGameState()) return;

  const Screen here = manager.CurrentState;
  const client::InputSource& keys = manager.Polled();
  const int rows = static_cast<int>(view_.Rows.size());
  bool acted = true;
  if (TakeKeys(manager)) {
  } else if (backArmed_ && (keys.IsActive(client::ActionMenuBack) || keys.IsActive(client::ActionPause))) {
    Back(manager);
  } else if (keys.IsActive(client::ActionMenuUp) || keys.IsActive(client::ActionMenuDown)) {
    // Up wins over Down; the cursor stops at both ends.
    const int step = keys.IsActive(client::ActionMenuUp) ? -1 : 1;
    cursor_ = std::clamp(cursor_ + step, 0, std::max(rows - 1, 0));
  } else if (keys.IsActive(client::ActionMenuLeft) || keys.IsActive(client::ActionMenuRight)) {
    if (rows > 0) Change(cursor_, keys.IsActive(client::ActionMenuLeft) ? -1 : 1, manager);
  } else if (keys.WentDown(client::ActionConfirm)) {
    if (rows > 0) Choose(cursor_, manager);
  } else {
    acted = false;
  }
  // An idle frame leaves the debounce alone, so the next key acts at once.
  if (!acted) return;
  manager.UpdateLastTimeChangeState();
  // A hook may have switched screens; the page is then no longer this one's to draw.
  if (manager.CurrentState == here) draw();
}

}  // namespace dh::program
