#include "client/windowhandler.hpp"

#include <epoxy/gl.h>
// epoxy must come first: it provides the GL declarations GLFW would otherwise pull in.
#include <GLFW/glfw3.h>

#include <fmt/format.h>

#include "base/log.hpp"

namespace dh::client {

WindowHandler* windowHandler = nullptr;

namespace {

std::string lastGlfwError() {
  const char* description = nullptr;
  int code = glfwGetError(&description);
  if (description != nullptr) return description;
  return fmt::format("error code {:#x}", code);
}

InputHandler* inputOf(GLFWwindow* window) {
  return static_cast<InputHandler*>(glfwGetWindowUserPointer(window));
}

void onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
  if (InputHandler* input = inputOf(window)) input->keyCallback(window, key, scancode, action, mods);
}

void onCursor(GLFWwindow* window, double x, double y) {
  if (InputHandler* input = inputOf(window)) input->mouseCallback(window, x, y);
}

}  // namespace

WindowHandler::WindowHandler(GLFWwindow* window, std::unique_ptr<InputHandler> input)
    : glfwWindow(window), inputHandler(std::move(input)) {}

// The window itself is destroyed by glfwTerminate at the end of the run.
WindowHandler::~WindowHandler() = default;

void WindowHandler::StartFrame() {
  glfwSwapBuffers(glfwWindow);
  glfwPollEvents();
  if (IsActive(ActionQuit)) glfwSetWindowShouldClose(glfwWindow, GLFW_TRUE);
  clock.Tick(glfwGetTime());
  inputHandler->updateCursor();
}

bool WindowHandler::ShouldClose() const { return glfwWindowShouldClose(glfwWindow) != 0; }

double WindowHandler::GetCurrentTime() const { return glfwGetTime(); }

std::unique_ptr<WindowHandler> NewWindowHandler(int width, int height, const std::string& title) {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    base::Panic(fmt::format("Could not create OpenGL renderer: {}", lastGlfwError()));
  }
  glfwMakeContextCurrent(window);
  glfwSetWindowSizeCallback(window, resizeCallback);

  auto input = std::make_unique<InputHandler>(NewActionToKeyMap());
  glfwSetWindowUserPointer(window, input.get());
  glfwSetKeyCallback(window, onKey);
  glfwSetCursorPosCallback(window, onCursor);
  return std::make_unique<WindowHandler>(window, std::move(input));
}

void resizeCallback(GLFWwindow*, int width, int height) { glViewport(0, 0, width, height); }

void InitGlfw() {
  if (glfwInit() != GLFW_TRUE) {
    base::Panic(fmt::format("Could not initialize glfw: {}", lastGlfwError()));
  }
}

void TerminateGlfw() { glfwTerminate(); }

void ClearScreen(float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace dh::client
