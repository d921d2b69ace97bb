/*
 * Turns key and pad names into codes and back, finds and settles clashes between bindings, and
 * works out which actions are held in a frame. The two static name tables serve both reading and
 * writing. DefaultBindings() is what SettleConflicts() falls back on, while FindConflicts() judges
 * clashes screen by screen from the lists in Screens(). KeyboardActions() and PadActions() each
 * turn one device's state into an ActionSet and change nothing else. A chord's parts stay in
 * ascending order throughout, because the subset test between chords depends on it.
 */
#include "client/bindings.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include <GLFW/glfw3.h>

#include "client/inputhandler.hpp"

namespace dh::client {

namespace {

// One table row. The name is a view of a string literal, so rows can be copied freely.
struct Named {
  std::string_view Name;
  int Code;
};

// Spelled as the window system's constants without their prefix, so a player can take names
// from its documentation. The Menu key is left out: the input handler does not track it.
#define DH_KEY(name) Named{#name, GLFW_KEY_##name}
const std::vector<Named>& keyNames() {
  static const std::vector<Named> names = {
      DH_KEY(SPACE),        DH_KEY(APOSTROPHE),    DH_KEY(COMMA),         DH_KEY(MINUS),
      DH_KEY(PERIOD),       DH_KEY(SLASH),         DH_KEY(0),             DH_KEY(1),
      DH_KEY(2),            DH_KEY(3),             DH_KEY(4),             DH_KEY(5),
      DH_KEY(6),            DH_KEY(7),             DH_KEY(8),             DH_KEY(9),
      DH_KEY(SEMICOLON),    DH_KEY(EQUAL),         DH_KEY(A),             DH_KEY(B),
      DH_KEY(C),            DH_KEY(D),             DH_KEY(E),             DH_KEY(F),
      DH_KEY(G),            DH_KEY(H),             DH_KEY(I),             DH_KEY(J),
      DH_KEY(K),            DH_KEY(L),             DH_KEY(M),             DH_KEY(N),
      DH_KEY(O),            DH_KEY(P),             DH_KEY(Q),             DH_KEY(R),
      DH_KEY(S),            DH_KEY(T),             DH_KEY(U),             DH_KEY(V),
      DH_KEY(W),            DH_KEY(X),             DH_KEY(Y),             DH_KEY(Z),
      DH_KEY(LEFT_BRACKET), DH_KEY(BACKSLASH),     DH_KEY(RIGHT_BRACKET), DH_KEY(GRAVE_ACCENT),
      DH_KEY(WORLD_1),      DH_KEY(WORLD_2),       DH_KEY(ESCAPE),        DH_KEY(ENTER),
      DH_KEY(TAB),          DH_KEY(BACKSPACE),     DH_KEY(INSERT),        DH_KEY(DELETE),
      DH_KEY(RIGHT),        DH_KEY(LEFT),          DH_KEY(DOWN),          DH_KEY(UP),
      DH_KEY(PAGE_UP),      DH_KEY(PAGE_DOWN),     DH_KEY(HOME),          DH_KEY(END),
      DH_KEY(CAPS_LOCK),    DH_KEY(SCROLL_LOCK),   DH_KEY(NUM_LOCK),      DH_KEY(PRINT_SCREEN),
      DH_KEY(PAUSE),        DH_KEY(F1),            DH_KEY(F2),            DH_KEY(F3),
      DH_KEY(F4),           DH_KEY(F5),            DH_KEY(F6),            DH_KEY(F7),
      DH_KEY(F8),           DH_KEY(F9),            DH_KEY(F10),           DH_KEY(F11),
      DH_KEY(F12),          DH_KEY(F13),           DH_KEY(F14),           DH_KEY(F15),
      DH_KEY(F16),          DH_KEY(F17),           DH_KEY(F18),           DH_KEY(F19),
      DH_KEY(F20),          DH_KEY(F21),           DH_KEY(F22),           DH_KEY(F23),
      DH_KEY(F24),          DH_KEY(F25),           DH_KEY(KP_0),          DH_KEY(KP_1),
      DH_KEY(KP_2),         DH_KEY(KP_3),          DH_KEY(KP_4),          DH_KEY(KP_5),
      DH_KEY(KP_6),         DH_KEY(KP_7),          DH_KEY(KP_8),          DH_KEY(KP_9),
      DH_KEY(KP_DECIMAL),   DH_KEY(KP_DIVIDE),     DH_KEY(KP_MULTIPLY),   DH_KEY(KP_SUBTRACT),
      DH_KEY(KP_ADD),       DH_KEY(KP_ENTER),      DH_KEY(KP_EQUAL),      DH_KEY(LEFT_SHIFT),
      DH_KEY(LEFT_CONTROL), DH_KEY(LEFT_ALT),      DH_KEY(LEFT_SUPER),    DH_KEY(RIGHT_SHIFT),
      DH_KEY(RIGHT_CONTROL), DH_KEY(RIGHT_ALT),    DH_KEY(RIGHT_SUPER),
  };
  return names;
}
#undef DH_KEY

// The first name of a code is the one written back; the others are other pads' labels. The
// codes are the common layout's slots (client/gamepad.hpp), GLFW's numbering.
const std::vector<Named>& padNames() {
  static const std::vector<Named> names = {
      {"A", PadA},
      {"B", PadB},
      {"X", PadX},
      {"Y", PadY},
      {"LEFT_BUMPER", PadLeftBumper},
      {"RIGHT_BUMPER", PadRightBumper},
      {"BACK", PadBack},
      {"START", PadStart},
      {"GUIDE", PadGuide},
      {"LEFT_THUMB", PadLeftThumb},
      {"RIGHT_THUMB", PadRightThumb},
      {"DPAD_UP", PadDpadUp},
      {"DPAD_RIGHT", PadDpadRight},
      {"DPAD_DOWN", PadDpadDown},
      {"DPAD_LEFT", PadDpadLeft},
      {"CROSS", PadA},
      {"CIRCLE", PadB},
      {"SQUARE", PadX},
      {"TRIANGLE", PadY},
      {"LEFT_STICK_UP", PadLeftStickUp},
      {"LEFT_STICK_DOWN", PadLeftStickDown},
      {"LEFT_STICK_LEFT", PadLeftStickLeft},
      {"LEFT_STICK_RIGHT", PadLeftStickRight},
      {"RIGHT_STICK_UP", PadRightStickUp},
      {"RIGHT_STICK_DOWN", PadRightStickDown},
      {"RIGHT_STICK_LEFT", PadRightStickLeft},
      {"RIGHT_STICK_RIGHT", PadRightStickRight},
      {"LEFT_TRIGGER", PadLeftTriggerPulled},
      {"RIGHT_TRIGGER", PadRightTriggerPulled},
  };
  return names;
}

// Compares names without regard to case. The lambda takes unsigned char because std::toupper is
// undefined for negative values, which a plain char can hold.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

// The first match wins. Several names may share a code, so "cross" and "A" both give PadA.
std::optional<int> codeOf(const std::vector<Named>& table, std::string_view name) {
  for (const Named& n : table) {
    if (sameName(n.Name, name)) return n.Code;
  }
  return std::nullopt;
}

// Takes the first row with the code, so the order of rows decides which label is written: PadA
// comes out as "A", not "CROSS". A code missing from the table comes out as its decimal number.
std::string nameOf(const std::vector<Named>& table, int code) {
  for (const Named& n : table) {
    if (n.Code == code) return std::string(n.Name);
  }
  return std::to_string(code);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Keeps the parts in the order given, so callers must list them in ascending order.
PadChord chord(std::initializer_list<int> parts) { return PadChord{std::vector<int>(parts)}; }

// True when every part of `inner` is in `outer` and `outer` has more.
bool strictlyInside(const PadChord& inner, const PadChord& outer) {
  // std::includes needs both ranges sorted. The size test makes the relation strict, so that two
  // equal chords are never inside each other.
  return inner.Parts.size() < outer.Parts.size() &&
         std::includes(outer.Parts.begin(), outer.Parts.end(), inner.Parts.begin(), inner.Parts.end());
}

}  // namespace

// Each call builds a fresh set, which the caller may change.
Bindings DefaultBindings() {
  Bindings b;
  // Gives every action an entry in both maps, even an empty one, so that the at() lookups in
  // SettleConflicts() find whatever action a conflict names.
  for (const ActionName& a : ActionNames()) {
    b.Keys[a.Id] = {};
    b.Pad[a.Id] = {};
  }
  for (const auto& [action, key] : NewActionToKeyMap()) b.Keys[action] = {key};
  // The d-pad and the left stick both move through menus and walk; each screen reads the one
  // of the pair it knows.
  b.Pad[ActionMenuUp] = b.Pad[ActionPlayerForward] = {chord({PadDpadUp}), chord({PadLeftStickUp})};
  // Sharing an input is fine here because no entry of Screens() lists both actions of such a pair.
  b.Pad[ActionMenuDown] = b.Pad[ActionPlayerBackward] = {chord({PadDpadDown}), chord({PadLeftStickDown})};
  b.Pad[ActionMenuLeft] = b.Pad[ActionPlayerRotateLeft] = {chord({PadDpadLeft}), chord({PadLeftStickLeft})};
  b.Pad[ActionMenuRight] = b.Pad[ActionPlayerRotateRight] = {chord({PadDpadRight}), chord({PadLeftStickRight})};
  b.Pad[ActionConfirm] = {chord({PadA})};
  b.Pad[ActionMenuBack] = {chord({PadB})};
  // Start pauses, as players expect of it; the inventory keeps Y.
  b.Pad[ActionInventory] = {chord({PadY})};
  b.Pad[ActionPause] = {chord({PadStart})};
  // Contains the whole of the pause chord. PadActions() lets the larger chord win, so holding both
  // buttons quits without also pausing.
  b.Pad[ActionQuit] = {chord({PadBack, PadStart})};
  return b;
}

std::optional<int> KeyFromName(std::string_view name) { return codeOf(keyNames(), trim(name)); }

std::string KeyName(int key) { return nameOf(keyNames(), key); }

// Reads names joined by '+', with spaces allowed around each. The set sorts the parts and drops
// repeats, so "start + back" and "BACK+START" give the same chord, and "A+CROSS" is just A.
std::optional<PadChord> PadChordFromName(std::string_view name) {
  std::set<int> parts;
  while (true) {
    const size_t plus = name.find('+');
    // With no '+' left, plus is npos and substr takes the whole rest.
    const auto part = codeOf(padNames(), trim(name.substr(0, plus)));
    // One unknown part refuses the whole chord. An empty part matches no name either, so "" and
    // "A+" are both refused.
    if (!part) return std::nullopt;
    parts.insert(*part);
    if (plus == std::string_view::npos) break;
    name.remove_prefix(plus + 1);
  }
  return PadChord{std::vector<int>(parts.begin(), parts.end())};
}

// Writes the parts in stored order, by their first names; a chord without parts gives an empty
// text.
std::string PadChordName(const PadChord& c) {
  std::string out;
  for (int part : c.Parts) {
    if (!out.empty()) out.push_back('+');
    out += nameOf(padNames(), part);
  }
  return out;
}

// This only answers the question: neither FindConflicts() nor KeyboardActions() consults it.
std::optional<std::string_view> ReservedKeyUse(int key) {
  // The window acts on these before any action sees them.
  if (key == GLFW_KEY_F11) return "switches full screen";
  if (key == GLFW_KEY_F12) return "takes a screenshot";
  return std::nullopt;
}

// Two actions can clash only if they appear together in one of these lists. A new action must be
// added to each screen that reads it, or its clashes there go unseen.
const std::vector<Screen>& Screens() {
  // Where each action is read: the title and special menus, the load/save screen and the list
  // pages (pause, options) move a cursor, change values left and right, confirm and go back; the
  // inventory moves in four directions, confirms and closes with its own key; the game walks,
  // confirms, opens the inventory and the pause page and has its toggles.
  static const std::vector<Screen> screens = {
      {"the menus",
       {ActionConfirm, ActionMenuUp, ActionMenuDown, ActionMenuLeft, ActionMenuRight, ActionMenuBack, ActionPause,
        ActionQuit}},
      {"the inventory",
       {ActionConfirm, ActionInventory, ActionMenuUp, ActionMenuDown, ActionMenuLeft, ActionMenuRight, ActionQuit}},
      {"the game",
       {ActionPlayerForward, ActionPlayerBackward, ActionPlayerRotateLeft, ActionPlayerRotateRight, ActionConfirm,
        ActionInventory, ActionDebugDump, ActionToggleDebugOverlays, ActionToggleMute, ActionReloadRoom, ActionPause,
        ActionQuit}},
  };
  return screens;
}

// Compares every pair of actions live on the same screen, keys first and then chords. Only equal
// chords clash: Start against BACK+START is no conflict, since PadActions() settles that case
// while reading.
std::vector<BindingConflict> FindConflicts(const Bindings& bindings) {
  std::vector<BindingConflict> found;
  // The screen is left out of the comparison, so a clash present on several screens is reported
  // once, under the first. Confirm and menu-up on one key are named for the menus, not again for
  // the inventory.
  auto seen = [&](const BindingConflict& c) {
    return std::any_of(found.begin(), found.end(), [&](const BindingConflict& f) {
      return f.On == c.On && f.Input == c.Input && f.First == c.First && f.Second == c.Second;
    });
  };
  auto add = [&](BindingConflict c) {
    if (!seen(c)) found.push_back(std::move(c));
  };
  // Works on either map and returns a copy; an action without an entry counts as having no inputs.
  auto listOf = [](const auto& map, Action a) {
    const auto it = map.find(a);
    return it == map.end() ? std::remove_reference_t<decltype(it->second)>{} : it->second;
  };
  for (const Screen& screen : Screens()) {
    // In action order, so that a conflict is always reported the same way round.
    std::vector<Action> live = screen.Live;
    // Sorts a copy, because the shared lists are not all in action order: the inventory's has
    // ActionInventory before ActionMenuUp.
    std::sort(live.begin(), live.end());
    for (size_t i = 0; i < live.size(); ++i) {
      for (size_t j = i + 1; j < live.size(); ++j) {
        const Action a = live[i], b = live[j];
        for (int key : listOf(bindings.Keys, a)) {
          const auto other = listOf(bindings.Keys, b);
          if (std::find(other.begin(), other.end(), key) != other.end()) {
            add({Device::Keys, KeyName(key), a, b, screen.Name});
          }
        }
        for (const PadChord& c : listOf(bindings.Pad, a)) {
          const auto other = listOf(bindings.Pad, b);
          if (std::find(other.begin(), other.end(), c) != other.end()) {
            add({Device::Pad, PadChordName(c), a, b, screen.Name});
          }
        }
      }
    }
  }
  return found;
}

// Resets both sides of the first conflict to their defaults, then searches again, because a
// restored default may clash with a third action. With confirm on P and inventory on Enter, round
// one restores confirm and pause; confirm is back on Enter, so round two restores confirm and
// inventory. Each round that changes something returns at least one more list to its default, so
// the rounds come to an end. The result lists what was settled, in order.
std::vector<BindingConflict> SettleConflicts(Bindings& bindings) {
  const Bindings defaults = DefaultBindings();
  std::vector<BindingConflict> settled;
  while (true) {
    const std::vector<BindingConflict> conflicts = FindConflicts(bindings);
    if (conflicts.empty()) break;
    const BindingConflict& c = conflicts.front();
    const Bindings before = bindings;
    // Only the device with the clash is reset; the actions' bindings on the other one are kept.
    if (c.On == Device::Keys) {
      bindings.Keys[c.First] = defaults.Keys.at(c.First);
      bindings.Keys[c.Second] = defaults.Keys.at(c.Second);
    } else {
      bindings.Pad[c.First] = defaults.Pad.at(c.First);
      bindings.Pad[c.Second] = defaults.Pad.at(c.Second);
    }
    settled.push_back(c);
    // Only the defaults themselves could conflict again; they never do, but never loop on it.
    if (bindings == before) break;
  }
  return settled;
}

// An action is held when any one of its keys is.
ActionSet KeyboardActions(const Bindings& bindings, const std::function<bool(int key)>& keyHeld) {
  ActionSet set;
  for (const auto& [action, keys] : bindings.Keys) {
    for (int key : keys) {
      // The range test comes first, so keyHeld is never asked about a code outside the tracked
      // keys.
      if (key >= 0 && key < kKeyCount && keyHeld(key)) set.set(static_cast<size_t>(action));
    }
  }
  return set;
}

// Works in three steps: flatten buttons, sticks and triggers into one array of held inputs,
// collect the chords that are fully held, then drop those that are part of a larger held chord.
ActionSet PadActions(const Bindings& bindings, const GamepadState& pad) {
  std::array<bool, kPadInputCount> held{};
  for (int b = 0; b < kPadButtonCount; ++b) held[static_cast<size_t>(b)] = pad.Buttons[static_cast<size_t>(b)];
  // Relies on the four directions of a stick having consecutive codes: up, down, left, right. A
  // negative y is up. The comparisons are strict, so a stick exactly at the dead zone counts as
  // resting, while a diagonal can hold two directions at once.
  auto lean = [&](GamepadAxis x, GamepadAxis y, int up) {
    held[static_cast<size_t>(up)] = pad.Axes[y] < -kStickDeadZone;
    held[static_cast<size_t>(up + 1)] = pad.Axes[y] > kStickDeadZone;
    held[static_cast<size_t>(up + 2)] = pad.Axes[x] < -kStickDeadZone;
    held[static_cast<size_t>(up + 3)] = pad.Axes[x] > kStickDeadZone;
  };
  lean(PadLeftX, PadLeftY, PadLeftStickUp);
  lean(PadRightX, PadRightY, PadRightStickUp);
  // Triggers rest at -1 and read 1 when pulled all the way.
  held[PadLeftTriggerPulled] = pad.Axes[PadLeftTrigger] > 0;
  // Zero is the middle of the travel, so a trigger counts once it is more than halfway in.
  held[PadRightTriggerPulled] = pad.Axes[PadRightTrigger] > 0;

  // The pointers reach into bindings.Pad, which does not change during the call.
  std::vector<std::pair<Action, const PadChord*>> down;
  for (const auto& [action, chords] : bindings.Pad) {
    for (const PadChord& c : chords) {
      // std::all_of is true for an empty range, so without the first test a chord with no parts
      // would count as held all the time. Codes out of range count as not held.
      const bool all = !c.Parts.empty() && std::all_of(c.Parts.begin(), c.Parts.end(), [&](int p) {
        return p >= 0 && p < kPadInputCount && held[static_cast<size_t>(p)];
      });
      if (all) down.emplace_back(action, &c);
    }
  }
  ActionSet set;
  // Named pair members rather than structured bindings: the browser build's compiler cannot
  // capture those in a lambda.
  for (const auto& entry : down) {
    // With Back and Start down, both pause (Start) and quit (BACK+START) are collected; Start lies
    // strictly inside the other chord, so only quit is set. An action's own larger chord does not
    // suppress it, and the screens play no part in this test.
    const bool partOfLargerChord = std::any_of(down.begin(), down.end(), [&](const auto& other) {
      return other.first != entry.first && strictlyInside(*entry.second, *other.second);
    });
    if (!partOfLargerChord) set.set(static_cast<size_t>(entry.first));
  }
  return set;
}

}  // namespace dh::client
