#include "client/windowhandler.hpp"

#include <algorithm>

#include "client/glapi.hpp"
// The GL declarations come first: GLFW would otherwise pull in its own.
#include <GLFW/glfw3.h>

#include <fmt/format.h>

#include "base/log.hpp"
#include "client/windowsystem.hpp"

namespace dh::client {

namespace {

WindowHandler* handlerOf(GLFWwindow* window) {
  return static_cast<WindowHandler*>(glfwGetWindowUserPointer(window));
}

void onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
  if (WindowHandler* handler = handlerOf(window)) handler->onKey(key, scancode, action, mods);
}

// The pointer is not an input of the game; moving it only wakes a sleeping still screen, as
// any other event does.
void onCursor(GLFWwindow* window, double, double) {
  if (WindowHandler* handler = handlerOf(window)) handler->onWake();
}

void onRefresh(GLFWwindow* window) {
  if (WindowHandler* handler = handlerOf(window)) handler->onWake();
}

// Gamepads send the window system no events: while asleep, look at them this often.
constexpr double kPadLookSeconds = 1.0 / 30.0;

}  // namespace

WindowHandler::WindowHandler(GLFWwindow* window, std::unique_ptr<InputHandler> input, const WindowOptions& options)
    : glfwWindow(window),
      inputHandler(std::move(input)),
      pads(NewSystemGamepads()),
      frames(*inputHandler, pads.get(), [] { return glfwGetTime(); }),
      capPeriod(FramePeriodForMaxFps(options.MaxFps)) {}

// The window itself is destroyed by glfwTerminate at the end of the run.
WindowHandler::~WindowHandler() = default;

void WindowHandler::pace() {
  double period = capPeriod;
  // A replay shows its frames at the pace they were recorded at, unless frames are uncapped.
  if (period > 0 && frames.Replaying()) period = std::max(period, frames.UpcomingReplaySeconds());
  pacer.SetPeriod(period);
  windowsystem::WaitBeforePresent(pacer.WaitBefore(glfwGetTime()));
}

void WindowHandler::sleepUntilInput(double seconds) {
  woken = false;
  const double deadline = glfwGetTime() + seconds;
  while (!woken && !ShouldClose() && !frames.AnyLiveActionHeld()) {
    const double left = deadline - glfwGetTime();
    if (left <= 0) break;
    windowsystem::WaitEvents(std::min(left, kPadLookSeconds));
  }
}

void WindowHandler::StartFrame() {
  const double sleep = idle.TakeSleep(frames.GetCurrentTime(), frames.Replaying(), frames.HeldActions().any());
  pace();
  glfwSwapBuffers(glfwWindow);
  pacer.Presented(glfwGetTime());
  if (sleep > 0) {
    sleepUntilInput(sleep);
  } else {
    glfwPollEvents();
  }
  frames.BeginFrame();
  // Escape on the keyboard stops a replay too; a tap between two frames counts.
  if (IsActive(ActionQuit) || WentDown(ActionQuit) || inputHandler->IsActive(ActionQuit)) Close();
  if (fullscreenToggleRequested) {
    fullscreenToggleRequested = false;
    SetFullscreen(!fullscreen);
  }
}

void WindowHandler::SetVsync(bool on) { glfwSwapInterval(on ? 1 : 0); }

void WindowHandler::SetMaxFps(int maxFps) { capPeriod = FramePeriodForMaxFps(maxFps); }

bool WindowHandler::ShouldClose() const { return glfwWindowShouldClose(glfwWindow) != 0; }

void WindowHandler::Close() { glfwSetWindowShouldClose(glfwWindow, GLFW_TRUE); }

void WindowHandler::SetFullscreen(bool on) {
  if (on == fullscreen) return;
  if (on) {
    if (!windowsystem::EnterFullscreen(glfwWindow, windowed)) return;
    fullscreen = true;
  } else {
    fullscreen = false;
    windowsystem::LeaveFullscreen(glfwWindow, windowed);
  }
  // The size callback may come only with the next event poll; the next frame must already be
  // drawn into the right rectangle.
  int width = 0, height = 0;
  glfwGetFramebufferSize(glfwWindow, &width, &height);
  onFramebufferSize(width, height);
}

bool WindowHandler::TakeScreenshotRequest() {
  const bool requested = screenshotRequested;
  screenshotRequested = false;
  return requested;
}

FramePixels WindowHandler::ReadPixels() const {
  int width = 0, height = 0;
  glfwGetFramebufferSize(glfwWindow, &width, &height);
  return ReadFramebuffer(width, height);
}

void WindowHandler::onKey(int key, int scancode, int action, int mods) {
  woken = true;
  if (action == GLFW_PRESS) {
    // Alt+Enter belongs to the window: it does not also confirm in a menu.
    if (key == GLFW_KEY_F11 || (key == GLFW_KEY_ENTER && (mods & GLFW_MOD_ALT) != 0)) {
      fullscreenToggleRequested = true;
      return;
    }
    if (key == GLFW_KEY_F12) screenshotRequested = true;
  }
  inputHandler->keyCallback(glfwWindow, key, scancode, action, mods);
}

void WindowHandler::onFramebufferSize(int width, int height) {
  woken = true;
  if (fullscreen) {
    const Viewport v = LetterboxViewport(width, height);
    glViewport(v.X, v.Y, v.Width, v.Height);
  } else {
    glViewport(0, 0, width, height);
  }
}

std::unique_ptr<WindowHandler> NewWindowHandler(int width, int height, const std::string& title,
                                                const WindowOptions& options) {
  windowsystem::HintContext();
  GLFWwindow* window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    base::Panic(fmt::format("Could not create OpenGL renderer: {}", windowsystem::LastError()));
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(options.Vsync ? 1 : 0);
  glfwSetFramebufferSizeCallback(window, resizeCallback);

  auto handler = std::make_unique<WindowHandler>(window, std::make_unique<InputHandler>(options.Bindings), options);
  glfwSetWindowUserPointer(window, handler.get());
  glfwSetKeyCallback(window, onKey);
  glfwSetCursorPosCallback(window, onCursor);
  glfwSetWindowRefreshCallback(window, onRefresh);
  if (options.Fullscreen) handler->SetFullscreen(true);
  return handler;
}

void resizeCallback(GLFWwindow* window, int width, int height) {
  if (WindowHandler* handler = handlerOf(window)) {
    handler->onFramebufferSize(width, height);
  } else {
    glViewport(0, 0, width, height);
  }
}

void InitGlfw() {
  windowsystem::WatchErrors();
  if (glfwInit() != GLFW_TRUE) {
    base::Panic(fmt::format("Could not initialize glfw: {}", windowsystem::LastError()));
  }
}

void TerminateGlfw() { glfwTerminate(); }

void ClearScreen(float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace dh::client
