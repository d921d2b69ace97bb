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
    keys = {it == map.end() ? 0 : it->second};
  }
  return b;
}

}  // namespace

InputHandler::InputHandler(const std::map<Action, int>& map) : InputHandler(fromKeyMap(map)) {}

InputHandler::InputHandler(client::Bindings b) : bindings(std::move(b)) { (void)keysPressedOnce; }

bool InputHandler::IsActive(Action action) const {
  const auto it = bindings.Keys.find(action);
  if (it == bindings.Keys.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [&](int key) { return key >= 0 && key < kKeyCount && keysPressed[static_cast<std::size_t>(key)]; });
}

void InputHandler::keyCallback(GLFWwindow*, int key, int, int action, int) {
  if (key < 0 || key >= kKeyCount) return;
  if (action == KeyPress) {
    keysPressed[static_cast<std::size_t>(key)] = true;
  } else if (action == KeyRelease) {
    keysPressed[static_cast<std::size_t>(key)] = false;
  }
}

void InputHandler::mouseCallback(GLFWwindow*, double x, double y) {
  if (firstCursorAction) {
    cursorLast = {x, y};
    firstCursorAction = false;
  }
  bufferedCursorChange.X += x - cursorLast.X;
  bufferedCursorChange.Y += cursorLast.Y - y;
  cursorLast = {x, y};
}

void InputHandler::updateCursor() {
  cursorChange = bufferedCursorChange;
  cursor = cursorLast;
  bufferedCursorChange = {0, 0};
}

}  // namespace dh::client
