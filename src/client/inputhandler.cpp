/*
 * Turns key events into answers about actions, by way of two tables indexed by key code.
 * keyCallback fills both; IsActive looks in the held table, while TakePresses looks in the press
 * table and then empties it, so a second call sees just what arrived in between. Bindings are
 * consulted at query time, so replaced keys also apply to state already recorded.
 */
#include "client/inputhandler.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace dh::client {

namespace {

Bindings fromKeyMap(const std::map<Action, int>& map) {
  Bindings b = DefaultBindings();
  for (auto& [action, keys] : b.Keys) {
    const auto it = map.find(action);
    // Replaces the whole default list, so an action with several default keys is left with one.
    keys = {it == map.end() ? 0 : it->second};
  }
  return b;
}

bool anyKeyIn(const std::vector<int>& keys, const std::array<bool, kKeyCount>& table) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](int key) { return key >= 0 && key < kKeyCount && table[static_cast<std::size_t>(key)]; });
}

}  // namespace

InputHandler::InputHandler(const std::map<Action, int>& map) : InputHandler(fromKeyMap(map)) {}

InputHandler::InputHandler(client::Bindings b) : bindings(std::move(b)) {}

bool InputHandler::IsActive(Action action) const {
  const auto it = bindings.Keys.find(action);
  return it != bindings.Keys.end() && anyKeyIn(it->second, keysPressed);
}

void InputHandler::keyCallback(GLFWwindow*, int key, int, int action, int) {
  if (key < 0 || key >= kKeyCount) return;
  if (action == KeyPress) {
    keysPressed[static_cast<std::size_t>(key)] = true;
    keysPressedSinceFrame[static_cast<std::size_t>(key)] = true;
    lastKeyPressed = key;
  } else if (action == KeyRelease) {
    keysPressed[static_cast<std::size_t>(key)] = false;
  }
}

ActionSet InputHandler::TakePresses() {
  ActionSet pressed;
  for (const auto& [action, keys] : bindings.Keys) {
    if (anyKeyIn(keys, keysPressedSinceFrame)) pressed.set(static_cast<size_t>(action));
  }
  keysPressedSinceFrame.fill(false);
  return pressed;
}

}  // namespace dh::client
