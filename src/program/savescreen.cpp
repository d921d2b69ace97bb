/*
 * Runs the screen on which a game is saved or loaded. Setting up lists the slots, puts the cursor
 * on the newest save and draws the page into a picture; each frame then reads the keys, moves the
 * cursor or acts on the selected slot, and redraws only after a change. Replacing an occupied slot
 * takes two presses of Enter, remembered in AwaitingConfirmation, while ConfirmArmed keeps one
 * held press from counting as both. Without a font the page is a bare background that Enter leaves
 * for the title.
 */
#include "program/savescreen.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "base/log.hpp"
#include "program/menus.hpp"
#include "render/menumain.hpp"
#include "render/menusave.hpp"
#include "render/rendermain.hpp"

namespace dh::program {

namespace {

// compose() uses the context and its font unchecked, so it is called only where this has returned
// true.
bool hasFont(const SaveScreenInput& input) { return input.Context != nullptr && input.Context->SaveScreenListsSlots(); }

GameSaves* savesOf(const SaveScreenInput& input) { return input.Context != nullptr ? input.Context->Saves : nullptr; }

// Null either because there is no saves object or because that object has no slots; selectionHint
// tells the two apart.
const save::SaveSlots* slotsOf(const SaveScreenInput& input) {
  return savesOf(input) != nullptr ? savesOf(input)->Slots() : nullptr;
}

// Takes the name from DescribeSlot through an otherwise default summary, so that messages and list
// rows name a slot alike.
std::string slotName(int slot) {
  save::SlotSummary summary;
  summary.Slot = slot;
  return save::DescribeSlot(summary).Name;
}

// True for an empty list as well. A slot that cannot be loaded counts as a save here, so the list
// stays open and can show its problem.
bool noSaveAtAll(const SaveScreenInput& input) {
  return std::all_of(input.Slots.begin(), input.Slots.end(),
                     [](const save::SlotSummary& s) { return s.State == save::SlotState::Empty; });
}

// Null when the cursor is outside the list, which covers cursor 0 in an empty list.
const save::SlotSummary* selected(const SaveScreenInput& input) {
  if (input.Cursor < 0 || input.Cursor >= static_cast<int>(input.Slots.size())) return nullptr;
  return &input.Slots[static_cast<size_t>(input.Cursor)];
}

// What Enter would do on the selected slot, or why it cannot.
std::string selectionHint(const SaveScreenInput& input) {
  const bool loading = input.Mode == SaveScreenMode::Load;
  const save::SlotSummary* slot = selected(input);
  // Has to come first: without slots the list is empty too, and load mode would otherwise claim
  // that there are no saved games yet.
  if (slotsOf(input) == nullptr) {
    return fmt::format("Saving is off: {}", savesOf(input) != nullptr ? savesOf(input)->Problem() : "no save folder");
  }
  if (loading && noSaveAtAll(input)) return "No saved games yet. Enter: back to the title.";
  if (slot == nullptr) return {};
  const char* back = loading ? "Backspace: title." : "Backspace: back.";
  switch (slot->State) {
    case save::SlotState::Empty:
      return loading ? fmt::format("This slot is empty. {}", back) : fmt::format("Enter: save here. {}", back);
    case save::SlotState::Ok:
      return loading ? fmt::format("Enter: load this game. {}", back)
                     : fmt::format("Enter: save over this game. {}", back);
    // Shown in save mode too, where Enter still leads on to the question about replacing the file.
    default:
      return fmt::format("Cannot be loaded: {}", slot->Problem);
  }
}

render::RGBAPicture pictureOf(const save::Thumbnail& t) {
  render::RGBAPicture image = render::NewRGBAPicture(0, 0, t.Width, t.Height);
  for (int y = 0; y < t.Height; ++y) {
    for (int x = 0; x < t.Width; ++x) {
      // Pixels are stored row by row: in a picture 4 wide, x 1 and y 2 is entry 2 * 4 + 1 = 9.
      image.Set(x, y, render::convert16BitColor(t.Pixels[static_cast<size_t>(y) * t.Width + x]));
    }
  }
  return image;
}

// Rebuilds the whole page from Slots, Cursor and Status, so these must be up to date first. It
// only changes the page in memory; show() has to follow to hand it to the renderer.
void compose(SaveScreenInput& input) {
  render::SaveScreenView view;
  for (const save::SlotSummary& slot : input.Slots) {
    const save::SlotText text = save::DescribeSlot(slot);
    // The list has room for the room and the play time; the date is beside it for the selected slot.
    const std::string line = slot.State == save::SlotState::Ok
                                 ? fmt::format("{} {}", slot.RoomLabel.empty() ? save::RoomLabelFor(slot.StageId, slot.RoomId)
                                                                               : slot.RoomLabel,
                                               save::FormatPlayTime(slot.PlayTimeSeconds))
                                 : text.Line;
    view.Rows.push_back({text.Name, line});
  }
  view.Selected = input.Cursor;
  // Declared outside the block below because view.Picture points to it until the page has been
  // composed.
  render::RGBAPicture picture;
  if (const save::SlotSummary* slot = selected(input); slot != nullptr && slot->State == save::SlotState::Ok) {
    if (!slot->Picture.Empty()) {
      picture = pictureOf(slot->Picture);
      view.Picture = &picture;
    }
    const std::string when = save::FormatSavedAt(slot->SavedAtUnixSeconds);
    // Splits the text at its first space into two detail lines. Without a space, substr takes the
    // whole text for the first line and the second stays empty.
    const size_t space = when.find(' ');
    view.Details = {slot->RoomLabel.empty() ? save::RoomLabelFor(slot->StageId, slot->RoomId) : slot->RoomLabel,
                    save::FormatPlayTime(slot->PlayTimeSeconds), when.substr(0, space),
                    space == std::string::npos ? std::string() : when.substr(space + 1)};
  }
  view.Status = input.Status;
  render::composeSaveScreen(*input.Page, input.Background, view, *input.Context->Text->Font);
}

void show(SaveScreenInput& input) {
  if (input.RenderDef != nullptr) render::uploadScreenImage(*input.RenderDef, *input.Page);
}

// Every way out of this screen comes through here. The mode and the return screen go back to their
// defaults, so a request to save does not carry over to the next visit.
void leave(SaveScreenInput& input, GameStateManager& manager, Screen screen) {
  input.Mode = SaveScreenMode::Load;
  if (input.Context != nullptr) {
    input.Context->SaveScreenOpensFor = SaveScreenMode::Load;
    input.Context->SaveScreenBackTo = Screen::Inventory;
  }
  input.AwaitingConfirmation = false;
  manager.UpdateGameState(screen);
  manager.UpdateLastTimeChangeState();
}

// The slot saved last (a player slot rather than the autosave of the same second): where a player
// most likely wants to go on, or save again.
int newestSlot(const std::vector<save::SlotSummary>& slots) {
  int best = 0;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].State != save::SlotState::Ok) continue;
    const auto& b = slots[static_cast<size_t>(best)];
    // On equal times the later slot wins: slots 0 and 1 both saved at 100 give 1. The first test
    // replaces the starting guess of slot 0 when that slot holds no loadable game; if no slot
    // does, the result stays 0.
    if (b.State != save::SlotState::Ok || slots[i].SavedAtUnixSeconds >= b.SavedAtUnixSeconds) best = static_cast<int>(i);
  }
  return best;
}

void setUp(SaveScreenInput& input, GameStateManager& manager) {
  // Read before anything else, since both the slot list and the hint depend on the mode.
  if (input.Context != nullptr) input.Mode = input.Context->SaveScreenOpensFor;
  input.Background = LoadMenuBackground(input.Data, fileio::datatree::kSaveScreenBackground);
  if (!hasFont(input)) {
    render::composeSaveScreen(*input.Page, input.Background);
  } else {
    const save::SaveSlots* slots = slotsOf(input);
    input.Slots = slots != nullptr ? slots->List(input.Mode == SaveScreenMode::Load) : std::vector<save::SlotSummary>{};
    input.Cursor = newestSlot(input.Slots);
    input.AwaitingConfirmation = false;
    input.Status = selectionHint(input);
    compose(input);
  }
  // The Enter that opened this screen may still be held; it must be let go before Enter acts on a
  // slot.
  input.ConfirmArmed = !manager.Input->IsActive(client::ActionConfirm);
  show(input);
  manager.UpdateLastTimeChangeState();
}

void loadSelected(SaveScreenInput& input, GameStateManager& manager) {
  // The caller has checked that a slot is selected. A slot in the list also means that the saves
  // object exists, so it is used below without a test.
  const save::SlotSummary& slot = *selected(input);
  if (slot.State == save::SlotState::Empty) {
    input.Status = fmt::format("{} is empty.", slotName(slot.Slot));
    return;
  }
  if (slot.State != save::SlotState::Ok) {
    input.Status = fmt::format("{} cannot be loaded: {}", slotName(slot.Slot), slot.Problem);
    return;
  }
  auto game = savesOf(input)->LoadSlot(slot.Slot);
  if (!game) {
    // Changed on disk since the list was made.
    input.Status = game.error().message;
    base::Log(base::Channel::Save, base::Level::Error, game.error().message);
    return;
  }
  // Reached only after the whole save has been read, so a failed load leaves the session
  // untouched.
  ApplySaveGame(*game, *input.Context->Session);
  base::Printf(base::Channel::Save, base::Level::Info, "Save loaded: {}", slotsOf(input)->PathOf(slot.Slot).string());
  std::fflush(stdout);
  leave(input, manager, Screen::MainGame);
}

void saveSelected(SaveScreenInput& input, GameStateManager& manager) {
  const save::SaveSlots* slots = slotsOf(input);
  if (slots == nullptr) {
    input.Status = selectionHint(input);
    return;
  }
  const save::SlotSummary& slot = *selected(input);
  // The first Enter on an occupied slot only sets the flag and asks; the second finds the flag set
  // and goes on to write. An empty slot is written at the first press. Moving the cursor or
  // pressing Backspace clears the flag, so the question has to be asked again.
  if (slot.State != save::SlotState::Empty && !input.AwaitingConfirmation) {
    input.AwaitingConfirmation = true;
    input.Status = slot.State == save::SlotState::Ok
                       ? fmt::format("Replace the game in {}? Enter: yes. Backspace: no.", slotName(slot.Slot))
                       : fmt::format("{} holds a file that cannot be loaded. Enter: replace it (it is kept aside). "
                                     "Backspace: no.",
                                     slotName(slot.Slot));
    return;
  }
  input.AwaitingConfirmation = false;
  // Follows what the player was told: only the question about an unloadable file promises to keep
  // it aside, so a slot listed as good passes Refuse. An empty slot passes SetAside as well.
  const auto ifUnreadable =
      slot.State == save::SlotState::Ok ? save::IfUnreadable::Refuse : save::IfUnreadable::SetAside;
  if (auto written = savesOf(input)->SaveToSlot(slot.Slot, *input.Context->Session, ifUnreadable); !written) {
    // The old save stays as it was and the game goes on: the player may pick another slot.
    input.Status = fmt::format("Could not save: {}", written.error().Describe());
    base::Logf(base::Channel::Save, base::Level::Error, "Could not save the game: {}", written.error().Describe());
    // Lists the slots again so that the rows show the state after the failed attempt; false is
    // what setUp passes in save mode too. The reference slot points into the old list and must not
    // be used after this.
    input.Slots = slots->List(false);
    return;
  }
  base::Printf(base::Channel::Save, base::Level::Info, "Game saved: {}", slots->PathOf(slot.Slot).string());
  std::fflush(stdout);
  leave(input, manager, Screen::MainGame);
}

// Declared ahead because the entry points below call it before its body appears.
void saveScreenFrame(SaveScreenInput& input, GameStateManager& manager);

}  // namespace

// The page and the context are kept as pointers and must outlive the returned input. A null
// renderDef is allowed: the page is then composed but neither uploaded nor drawn.
SaveScreenInput NewSaveScreenInput(render::RenderDef* renderDef, render::RGBAPicture& page, const fileio::DataTree& data,
                                   ScreenContext& context) {
  SaveScreenInput input;
  input.RenderDef = renderDef;
  input.Page = &page;
  input.Data = data;
  input.Context = &context;
  return input;
}

void handleSaveScreen(SaveScreenInput& input, GameStateManager& manager) {
  // Setting up and the first frame happen in the same call, so keys are already read on the frame
  // that opens the screen.
  if (!manager.StateInitialized) {
    manager.StateInitialized = true;
    setUp(input, manager);
  }
  saveScreenFrame(input, manager);
}

void SaveScreen::Enter(GameStateManager& manager) { setUp(input_, manager); }
void SaveScreen::Frame(GameStateManager& manager) { saveScreenFrame(input_, manager); }

namespace {

void saveScreenFrame(SaveScreenInput& input, GameStateManager& manager) {
  // Draws what was uploaded earlier, so a change made by the keys below is seen from the next
  // frame on.
  if (input.RenderDef != nullptr) input.RenderDef->RenderTransparentVideoBuffer();
  // A still page: the program may wait for input; whatever changes below says so.
  manager.NothingChangesUntil();

  // Held keys, and keys pressed and let go since the last poll.
  const client::InputSource& keys = manager.Polled();
  const bool enter = keys.IsActive(client::ActionConfirm);
  // Enter let go, or pressed and let go again on this screen: the next Enter is for this screen.
  if (!manager.Input->IsActive(client::ActionConfirm)) input.ConfirmArmed = true;
  // Stands after the arming above, so that letting go of Enter during the debounce wait is not
  // missed.
  if (!manager.CanUpdateGameState()) return;

  const bool loading = input.Mode == SaveScreenMode::Load;
  // The bare picture, and a title with nothing to load: Enter goes back, also while still held.
  if (!hasFont(input) || (loading && noSaveAtAll(input))) {
    // In load mode this also covers saving being turned off, since the list is then empty.
    if (enter || (hasFont(input) && keys.IsActive(client::ActionMenuBack))) leave(input, manager, Screen::Title);
    return;
  }

  if (keys.IsActive(client::ActionMenuBack)) {
    // While a replacement is being asked about, Backspace only takes the question back; it needs
    // another press to leave.
    if (input.AwaitingConfirmation) {
      input.AwaitingConfirmation = false;
      input.Status = selectionHint(input);
      compose(input);
      show(input);
      manager.UpdateLastTimeChangeState();
      return;
    }
    // The return screen is read and passed by value before leave() resets it in the context.
    leave(input, manager, loading ? Screen::Title : input.Context != nullptr ? input.Context->SaveScreenBackTo : Screen::Inventory);
    return;
  }
  const bool up = keys.IsActive(client::ActionMenuUp);
  const bool down = keys.IsActive(client::ActionMenuDown);
  if (up || down) {
    // Up wins over Down; the cursor stops at both ends.
    const int last = static_cast<int>(input.Slots.size()) - 1;
    // With four slots and the cursor on 3, Down gives 4 and is clamped back to 3. An empty list
    // makes last -1, and the max keeps the upper bound from falling below the lower one, which
    // std::clamp does not allow.
    input.Cursor = std::clamp(input.Cursor + (up ? -1 : 1), 0, std::max(last, 0));
    // A question asked about one slot must not be answered by Enter on another.
    input.AwaitingConfirmation = false;
    input.Status = selectionHint(input);
  } else if (enter && input.ConfirmArmed && selected(input) != nullptr) {
    // Used up by this press, so holding Enter cannot also confirm the replacement it has just
    // asked about.
    input.ConfirmArmed = false;
    if (loading) {
      loadSelected(input, manager);
    } else {
      saveSelected(input, manager);
    }
    // A finished load or save has already left for another screen, so this page must not be
    // uploaded again.
    if (manager.CurrentState != Screen::LoadSave) return;
  } else {
    // No key was acted on, so the page stays as it is and the debounce time is not restarted.
    return;
  }
  compose(input);
  show(input);
  manager.UpdateLastTimeChangeState();
}

}  // namespace

}  // namespace dh::program
