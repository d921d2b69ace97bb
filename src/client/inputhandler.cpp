#include "client/inputhandler.hpp"

#include <cstddef>
#include <utility>

namespace dh::client {

InputHandler::InputHandler(std::map<Action, int> map) : actionToKeyMap(std::move(map)) {
  (void)keysPressedOnce;
}

bool InputHandler::IsActive(Action action) const {
  auto it = actionToKeyMap.find(action);
  int key = it == actionToKeyMap.end() ? 0 : it->second;
  if (key < 0 || key >= kKeyCount) return false;
  return keysPressed[static_cast<std::size_t>(key)];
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
