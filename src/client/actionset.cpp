/*
 * Maps actions to their recording names and back through one static table, whose order is also the
 * order held actions are written in.
 */
#include "client/actionset.hpp"

namespace dh::client {

const std::vector<ActionName>& ActionNames() {
  // Written into recordings: renaming one breaks every recording that holds it.
  static const std::vector<ActionName> names = {
      {ActionConfirm, "confirm"},
      {ActionMenuUp, "menu-up"},
      {ActionMenuDown, "menu-down"},
      {ActionMenuLeft, "menu-left"},
      {ActionMenuRight, "menu-right"},
      {ActionPlayerForward, "forward"},
      {ActionPlayerBackward, "backward"},
      {ActionPlayerRotateLeft, "turn-left"},
      {ActionPlayerRotateRight, "turn-right"},
      {ActionInventory, "inventory"},
      {ActionDebugDump, "debug-dump"},
      {ActionQuit, "quit"},
      {ActionToggleDebugOverlays, "toggle-overlays"},
      {ActionToggleMute, "toggle-mute"},
      {ActionReloadRoom, "reload-room"},
      {ActionMenuBack, "menu-back"},
      {ActionPause, "pause"},
  };
  return names;
}

// The match is exact, case included: "Confirm" finds nothing.
std::optional<Action> ActionFromName(std::string_view name) {
  for (const ActionName& a : ActionNames()) {
    if (a.Name == name) return a.Id;
  }
  return std::nullopt;
}

// The view points at a string literal, so it stays valid; an action outside the table gives an
// empty one.
std::string_view NameOfAction(Action action) {
  for (const ActionName& a : ActionNames()) {
    if (a.Id == action) return a.Name;
  }
  return {};
}

std::string FormatActionSet(const ActionSet& actions) {
  std::string out;
  for (const ActionName& a : ActionNames()) {
    // A set bit with no table entry is never visited and so leaves no trace in the text. Bits 5
    // and 0 give "confirm forward".
    if (!actions.test(static_cast<size_t>(a.Id))) continue;
    if (!out.empty()) out.push_back(' ');
    out.append(a.Name);
  }
  return out;
}

}  // namespace dh::client
