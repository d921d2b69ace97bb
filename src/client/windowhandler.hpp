#pragma once
// The one desktop window: OpenGL 3.3 core context, frame clock, close flag and keyboard.
#include <memory>
#include <string>

#include "client/inputhandler.hpp"
#include "client/inputsource.hpp"

struct GLFWwindow;

namespace dh::client {

// Frame timing kept apart from the window so it can be checked without one. The very first
// tick has no previous frame to measure against, so it reports 0 rather than the time since
// the clock started.
struct FrameClock {
  bool firstFrame = true;
  double deltaTime = 0;
  double lastFrameTime = 0;

  void Tick(double now) {
    if (firstFrame) {
      lastFrameTime = now;
      firstFrame = false;
    }
    deltaTime = now - lastFrameTime;
    lastFrameTime = now;
  }
};

class WindowHandler final : public InputSource {
 public:
  WindowHandler(GLFWwindow* window, std::unique_ptr<InputHandler> input);
  ~WindowHandler() override;
  WindowHandler(const WindowHandler&) = delete;
  WindowHandler& operator=(const WindowHandler&) = delete;

  // Presents the previous frame, delivers pending events, raises the close flag while Escape is
  // held (the caller's frame still runs) and measures the frame time.
  void StartFrame();
  bool ShouldClose() const;
  double GetCurrentTime() const override;
  double GetTimeSinceLastFrame() const { return clock.deltaTime; }
  bool IsActive(Action action) const override { return inputHandler->IsActive(action); }

  InputHandler& Input() { return *inputHandler; }
  GLFWwindow* Window() const { return glfwWindow; }

 private:
  GLFWwindow* glfwWindow;
  std::unique_ptr<InputHandler> inputHandler;
  FrameClock clock;
};

// Creates the window with a 3.3 core, forward-compatible, resizable context, makes it current and
// hooks up the key, cursor and size callbacks. Stops the program with "Could not create OpenGL
// renderer: ..." when the window or context cannot be made. Call after InitGlfw.
std::unique_ptr<WindowHandler> NewWindowHandler(int width, int height, const std::string& title);

// Window-size callback: the viewport follows the window; the projection stays as it was, so the
// picture stretches.
void resizeCallback(GLFWwindow* window, int width, int height);

// Stops the program with "Could not initialize glfw: ..." when the window system is unavailable.
void InitGlfw();
void TerminateGlfw();

// Fills the current framebuffer with one colour (used until a state draws something of its own).
void ClearScreen(float r, float g, float b);

// The program's window, set once at start-up; state handlers and menus read input and time here.
extern WindowHandler* windowHandler;

}  // namespace dh::client
