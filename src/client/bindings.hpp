#pragma once
// Which keys and gamepad buttons give which action. Keys are named as the window system names
// them (GLFW_KEY_W is "W", GLFW_KEY_KP_ENTER is "KP_ENTER"), pad buttons likewise ("A",
// "DPAD_UP", with "CROSS", "CIRCLE", "SQUARE", "TRIANGLE" for the other common labels). Names are
// read without regard to case and written in capitals.
//
// On a pad an entry may also be a stick direction ("LEFT_STICK_UP"), a trigger pulled past
// halfway ("LEFT_TRIGGER"), or several of these held together ("BACK+START"). While such a
// chord is held, the entries made only of its parts do not count for other actions: holding
// Back and Start quits without also opening the inventory that Start alone opens.
//
// Recordings hold actions, not keys, so a replay plays the same whatever the bindings are.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/action.hpp"
#include "client/actionset.hpp"
#include "client/gamepad.hpp"

namespace dh::client {

// Pad inputs beyond the buttons, numbered after them.
enum PadExtra : int {
  PadLeftStickUp = kPadButtonCount,
  PadLeftStickDown,
  PadLeftStickLeft,
  PadLeftStickRight,
  PadRightStickUp,
  PadRightStickDown,
  PadRightStickLeft,
  PadRightStickRight,
  PadLeftTriggerPulled,
  PadRightTriggerPulled,
};
inline constexpr int kPadInputCount = PadRightTriggerPulled + 1;

// One pad entry: the parts that must all be held (one part for a plain button).
struct PadChord {
  std::vector<int> Parts;  // sorted, no repeats
  bool operator==(const PadChord&) const = default;
  bool operator<(const PadChord& o) const { return Parts < o.Parts; }
};

struct Bindings {
  // Every action has an entry in both maps; an empty list leaves the action without a key.
  std::map<Action, std::vector<int>> Keys;  // key codes
  std::map<Action, std::vector<PadChord>> Pad;
  bool operator==(const Bindings&) const = default;
};

// The keys and pad layout the game has always had.
Bindings DefaultBindings();

// Name lookups. Key names cover every key the input handler tracks.
std::optional<int> KeyFromName(std::string_view name);
std::string KeyName(int key);
std::optional<PadChord> PadChordFromName(std::string_view name);
std::string PadChordName(const PadChord& chord);

// A key that the window keeps for itself, with what it does there; nullopt for the others.
std::optional<std::string_view> ReservedKeyUse(int key);

// The screens of the game and the actions each one reads. Quitting is read on every screen.
struct Screen {
  std::string_view Name;  // as a warning says it: "used in the game"
  std::vector<Action> Live;
};
const std::vector<Screen>& Screens();

enum class Device { Keys, Pad };

// One key or pad entry given to two actions that a screen reads both of.
struct BindingConflict {
  Device On = Device::Keys;
  std::string Input;  // the key or pad entry's name
  Action First = ActionConfirm;
  Action Second = ActionConfirm;
  std::string_view Screen;
  bool operator==(const BindingConflict&) const = default;
};

std::vector<BindingConflict> FindConflicts(const Bindings& bindings);

// Gives both actions of every conflict their default bindings again, until none is left, and
// returns the conflicts in the order they were settled.
std::vector<BindingConflict> SettleConflicts(Bindings& bindings);

// The actions held on the keyboard, given which key codes are down.
ActionSet KeyboardActions(const Bindings& bindings, const std::function<bool(int key)>& keyHeld);
// The actions one pad holds.
ActionSet PadActions(const Bindings& bindings, const GamepadState& pad);

}  // namespace dh::client
