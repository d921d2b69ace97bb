#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/bindings.hpp"
#include "client/inputhandler.hpp"

namespace dh::client {

void PrintTo(const BindingConflict& c, std::ostream* os) {
  *os << (c.On == Device::Keys ? "key " : "pad ") << c.Input << " on " << NameOfAction(c.First) << " and "
      << NameOfAction(c.Second) << " in " << c.Screen;
}

namespace {

// With no settings the keyboard must behave exactly as the fixed key table always has: every
// single key held gives the same actions through the bindings as through the input handler.
TEST(client_Bindings, DefaultKeysAreTheFixedKeyTable) {
  const Bindings defaults = DefaultBindings();
  InputHandler handler(NewActionToKeyMap());
  for (int key = 0; key < kKeyCount; ++key) {
    handler.keyCallback(nullptr, key, 0, KeyPress, 0);
    ActionSet expected;
    for (const ActionName& a : ActionNames()) expected.set(static_cast<size_t>(a.Id), handler.IsActive(a.Id));
    const ActionSet got = KeyboardActions(defaults, [&](int k) { return k == key; });
    EXPECT_EQ(FormatActionSet(got), FormatActionSet(expected)) << "key " << key;
    handler.keyCallback(nullptr, key, 0, KeyRelease, 0);
  }
  for (const auto& [action, key] : NewActionToKeyMap()) {
    EXPECT_EQ(defaults.Keys.at(action), std::vector<int>{key}) << NameOfAction(action);
  }
  EXPECT_TRUE(FindConflicts(defaults).empty());
}

// The fixed pad layout the default bindings must give, written out as rules: D-pad and left
// stick give both the menu arrows and walking/turning; A confirms, B goes back; Y and Start open
// the inventory; Back and Start together quit, and then Start alone does not count.
ActionSet fixedPadLayout(const GamepadState& pad) {
  auto button = [&](GamepadButton b) { return pad.Buttons[static_cast<size_t>(b)]; };
  const float x = pad.Axes[PadLeftX];
  const float y = pad.Axes[PadLeftY];
  const bool up = button(PadDpadUp) || y < -kStickDeadZone;
  const bool down = button(PadDpadDown) || y > kStickDeadZone;
  const bool left = button(PadDpadLeft) || x < -kStickDeadZone;
  const bool right = button(PadDpadRight) || x > kStickDeadZone;
  const bool quit = button(PadBack) && button(PadStart);
  ActionSet set;
  set.set(ActionMenuUp, up).set(ActionPlayerForward, up);
  set.set(ActionMenuDown, down).set(ActionPlayerBackward, down);
  set.set(ActionMenuLeft, left).set(ActionPlayerRotateLeft, left);
  set.set(ActionMenuRight, right).set(ActionPlayerRotateRight, right);
  set.set(ActionConfirm, button(PadA));
  set.set(ActionMenuBack, button(PadB));
  set.set(ActionInventory, button(PadY));
  set.set(ActionPause, button(PadStart) && !quit);
  set.set(ActionQuit, quit);
  return set;
}

// Every combination of buttons, with the sticks and triggers in every direction that matters,
// gives the same actions through the default bindings as the fixed pad layout.
TEST(client_Bindings, DefaultPadIsTheFixedPadLayout) {
  const Bindings defaults = DefaultBindings();
  const std::vector<std::array<float, kPadAxisCount>> axes = {
      {0, 0, 0, 0, -1, -1},      {0, -1, 0, 0, -1, -1},     {0, 1, 0, 0, -1, -1},   {-1, 0, 0, 0, -1, -1},
      {1, 0, 0, 0, -1, -1},      {-0.7f, -0.7f, 0, 0, -1, -1}, {kStickDeadZone, -kStickDeadZone, 0, 0, -1, -1},
      {0, 0, 1, -1, 1, 1},
  };
  for (const auto& a : axes) {
    for (int mask = 0; mask < (1 << kPadButtonCount); ++mask) {
      GamepadState pad;
      pad.Axes = a;
      for (int b = 0; b < kPadButtonCount; ++b) pad.Buttons[static_cast<size_t>(b)] = (mask >> b) & 1;
      const ActionSet expected = fixedPadLayout(pad);
      const ActionSet got = PadActions(defaults, pad);
      if (got != expected) {
        ADD_FAILURE() << "buttons " << mask << " stick " << a[0] << "," << a[1] << ": got \"" << FormatActionSet(got)
                      << "\", the layout gives \"" << FormatActionSet(expected) << "\"";
        return;
      }
    }
  }
}

TEST(client_Bindings, NamesReadWithoutCaseAndWriteInCapitals) {
  struct Case {
    std::string name;
    std::optional<int> key;
  };
  const std::vector<Case> keys = {
      {"W", KeyW},       {"w", KeyW},          {"enter", KeyEnter}, {"Kp_Enter", 335}, {"F3", KeyF3},
      {"BACKSLASH", 92}, {"LEFT_ALT", 342},    {"0", 48},           {"SPACE", 32},     {" UP ", KeyUp},
      {"WW", {}},        {"", {}},             {"KEY_W", {}},       {"MENU", {}},      {"W+S", {}},
  };
  for (const Case& c : keys) {
    EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
    if (c.key) {
      EXPECT_EQ(KeyFromName(KeyName(*c.key)), c.key) << c.name;
    }
  }
  EXPECT_EQ(KeyName(335), "KP_ENTER");

  struct PadCase {
    std::string name;
    std::optional<std::string> written;
  };
  const std::vector<PadCase> pads = {
      {"A", "A"},
      {"cross", "A"},
      {"Triangle", "Y"},
      {"dpad_up", "DPAD_UP"},
      {"START+BACK", "BACK+START"},
      {"back + start + start", "BACK+START"},
      {"left_stick_left", "LEFT_STICK_LEFT"},
      {"RIGHT_TRIGGER", "RIGHT_TRIGGER"},
      {"Z", std::nullopt},
      {"A+", std::nullopt},
      {"", std::nullopt},
      {"UP", std::nullopt},
  };
  for (const PadCase& c : pads) {
    const auto chord = PadChordFromName(c.name);
    ASSERT_EQ(chord.has_value(), c.written.has_value()) << c.name;
    if (chord) {
      EXPECT_EQ(PadChordName(*chord), *c.written) << c.name;
    }
  }
}

TEST(client_Bindings, AKeyOnTwoActionsOfOneScreenConflicts) {
  Bindings b = DefaultBindings();
  // Arrow keys walk in the game and move the cursor in menus: never both on one screen.
  b.Keys[ActionPlayerForward] = {KeyW, KeyUp};
  b.Keys[ActionPlayerBackward] = {KeyS, KeyDown};
  EXPECT_TRUE(FindConflicts(b).empty());

  // W both walks and turns in the game.
  b.Keys[ActionPlayerRotateLeft] = {KeyW};
  // Enter confirms and would open the inventory: both are read in the inventory and the game,
  // reported once.
  b.Keys[ActionInventory] = {KeyEnter};
  // Start on two more actions of the menus, beside the pause page's.
  b.Pad[ActionMenuDown] = {PadChord{{PadStart}}};
  b.Pad[ActionConfirm] = {PadChord{{PadStart}}};
  const std::vector<BindingConflict> expected = {
      {Device::Pad, "START", ActionConfirm, ActionMenuDown, "the menus"},
      // Start is also the pause page's, which the menus read (to leave it) and the game too.
      {Device::Pad, "START", ActionConfirm, ActionPause, "the menus"},
      {Device::Pad, "START", ActionMenuDown, ActionPause, "the menus"},
      {Device::Keys, "ENTER", ActionConfirm, ActionInventory, "the inventory"},
      {Device::Keys, "W", ActionPlayerForward, ActionPlayerRotateLeft, "the game"},
  };
  EXPECT_EQ(FindConflicts(b), expected);

  Bindings settled = b;
  const std::vector<BindingConflict> reported = SettleConflicts(settled);
  EXPECT_TRUE(FindConflicts(settled).empty());
  const Bindings defaults = DefaultBindings();
  // Both actions of a conflict are back to their defaults; what did not conflict is kept.
  EXPECT_EQ(settled.Keys[ActionInventory], defaults.Keys.at(ActionInventory));
  EXPECT_EQ(settled.Keys[ActionConfirm], defaults.Keys.at(ActionConfirm));
  EXPECT_EQ(settled.Keys[ActionPlayerRotateLeft], defaults.Keys.at(ActionPlayerRotateLeft));
  EXPECT_EQ(settled.Keys[ActionPlayerForward], defaults.Keys.at(ActionPlayerForward));
  EXPECT_EQ(settled.Keys[ActionPlayerBackward], (std::vector<int>{KeyS, KeyDown}));
  EXPECT_EQ(settled.Pad[ActionConfirm], defaults.Pad.at(ActionConfirm));
  EXPECT_EQ(settled.Pad[ActionMenuDown], defaults.Pad.at(ActionMenuDown));
  // The pause page's Start conflicts went away with the menus' first one: three were settled.
  EXPECT_EQ(reported, (std::vector<BindingConflict>{expected[0], expected[3], expected[4]}));
}

TEST(client_Bindings, SettlingGoesOnUntilNoConflictIsLeft) {
  // Swapping W and A is fine; giving D to turn-left too reverts turn-left and turn-right, which
  // leaves A on both turn-left and forward: forward is reverted as well.
  Bindings b = DefaultBindings();
  b.Keys[ActionPlayerForward] = {KeyA};
  b.Keys[ActionPlayerRotateLeft] = {KeyW, KeyD};
  const auto reported = SettleConflicts(b);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].Input, "D");
  EXPECT_EQ(reported[1].Input, "A");
  EXPECT_EQ(b, DefaultBindings());
}

TEST(client_Bindings, RebindingChangesWhichKeyGivesTheAction) {
  Bindings b = DefaultBindings();
  b.Keys[ActionPlayerForward] = {KeyUp, 328 /* KP_8 */};
  auto held = [&](std::set<int> keys) {
    return FormatActionSet(KeyboardActions(b, [&](int k) { return keys.count(k) != 0; }));
  };
  EXPECT_EQ(held({KeyW}), "");
  EXPECT_EQ(held({328}), "forward");
  EXPECT_EQ(held({KeyUp}), "menu-up forward");
  // Key codes outside what the handler tracks are never asked about.
  b.Keys[ActionConfirm] = {-1, kKeyCount};
  EXPECT_EQ(held({-1, kKeyCount}), "");
}

TEST(client_Bindings, APadChordHidesItsPartsFromOtherActions) {
  Bindings b = DefaultBindings();
  b.Pad[ActionToggleMute] = {*PadChordFromName("LEFT_BUMPER+A")};
  b.Pad[ActionPlayerForward] = {*PadChordFromName("RIGHT_TRIGGER")};
  auto pad = [](std::initializer_list<int> buttons, float rightTrigger = -1) {
    GamepadState p;
    for (int x : buttons) p.Buttons[static_cast<size_t>(x)] = true;
    p.Axes[PadLeftTrigger] = -1;
    p.Axes[PadRightTrigger] = rightTrigger;
    return p;
  };
  EXPECT_EQ(FormatActionSet(PadActions(b, pad({PadA}))), "confirm");
  EXPECT_EQ(FormatActionSet(PadActions(b, pad({PadA, PadLeftBumper}))), "toggle-mute");
  EXPECT_EQ(FormatActionSet(PadActions(b, pad({PadLeftBumper}))), "");
  EXPECT_EQ(FormatActionSet(PadActions(b, pad({}, 0.5f))), "forward");
  EXPECT_EQ(FormatActionSet(PadActions(b, pad({}, -0.2f))), "");
}

TEST(client_Bindings, TheWindowKeepsItsOwnKeys) {
  EXPECT_TRUE(ReservedKeyUse(*KeyFromName("F11")));
  EXPECT_TRUE(ReservedKeyUse(*KeyFromName("F12")));
  EXPECT_FALSE(ReservedKeyUse(KeyEnter));
  // No default binding uses a key the window keeps.
  for (const auto& [action, keys] : DefaultBindings().Keys) {
    for (int key : keys) EXPECT_FALSE(ReservedKeyUse(key)) << NameOfAction(action);
  }
}

}  // namespace
}  // namespace dh::client
