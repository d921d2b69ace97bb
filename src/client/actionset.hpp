#pragma once
// The set of actions held in one frame, and the names actions go by in recordings. Keyboard,
// gamepads and a replay all produce one of these per frame; the game reads it through InputSource.
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/action.hpp"

namespace dh::client {

// Room for every Action value; the table below says which ones exist.
inline constexpr int kActionSlots = 32;
using ActionSet = std::bitset<kActionSlots>;

struct ActionName {
  Action Id;
  std::string_view Name;
};

// Every action with its recording name, in Action order.
const std::vector<ActionName>& ActionNames();
std::optional<Action> ActionFromName(std::string_view name);
std::string_view NameOfAction(Action action);

// Names of the held actions, in table order, separated by single spaces.
std::string FormatActionSet(const ActionSet& actions);

}  // namespace dh::client
