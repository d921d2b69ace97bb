#pragma once
// The one desktop window: OpenGL 3.3 core context, frame clock and pacing, close flag, keyboard
// and gamepads, full screen and screenshots.
#include <memory>
#include <string>

#include "client/bindings.hpp"
#include "client/framepacing.hpp"
#include "client/frameinput.hpp"
#include "client/gamepad.hpp"
#include "client/idlewait.hpp"
#include "client/inputhandler.hpp"
#include "client/inputsource.hpp"
#include "client/screenshot.hpp"
#include "client/windowsystem.hpp"

struct GLFWwindow;

namespace dh::client {

struct WindowOptions {
  bool Fullscreen = false;
  // Present at most once per display refresh.
  bool Vsync = true;
  // Never more frames per second than this; 0 for no cap.
  int MaxFps = kDefaultMaxFps;
  // The keys and pad buttons of each action.
  client::Bindings Bindings = DefaultBindings();
};

class WindowHandler final : public InputSource {
 public:
  WindowHandler(GLFWwindow* window, std::unique_ptr<InputHandler> input, const WindowOptions& options);
  ~WindowHandler() override;
  WindowHandler(const WindowHandler&) = delete;
  WindowHandler& operator=(const WindowHandler&) = delete;

  // Waits out the rest of the frame period, presents the previous frame, delivers pending events
  // (after a still frame, sleeping first until input, the time the screen named, or an expose or
  // resize), settles this frame's input and time (FrameInput), raises the close flag while quit
  // is held (the caller's frame still runs) and switches full screen when asked.
  void StartFrame();
  bool ShouldClose() const;
  void Close();
  double GetCurrentTime() const override { return frames.GetCurrentTime(); }
  double GetTimeSinceLastFrame() const override { return frames.GetTimeSinceLastFrame(); }
  bool IsActive(Action action) const override { return frames.IsActive(action); }
  bool WentDown(Action action) const override { return frames.WentDown(action); }
  bool WentUp(Action action) const override { return frames.WentUp(action); }

  InputHandler& Input() { return *inputHandler; }
  FrameInput& Frames() { return frames; }
  // Where the screens say that what they drew stays until input.
  IdleWait& Idle() { return idle; }
  GLFWwindow* Window() const { return glfwWindow; }

  bool IsFullscreen() const { return fullscreen; }
  // The options screen's changes: presenting once per refresh, and the frame cap (0: none).
  void SetVsync(bool on);
  void SetMaxFps(int maxFps);
  // Full screen on the monitor the window is on, or back to the window as it was.
  void SetFullscreen(bool on);
  // F12 was pressed since the last call.
  bool TakeScreenshotRequest();
  // The framebuffer as drawn so far this frame.
  FramePixels ReadPixels() const;

  // Window-system events, routed here from the callbacks.
  void onKey(int key, int scancode, int action, int mods);
  void onFramebufferSize(int width, int height);
  // Input, an expose or anything else after which the picture must be drawn again.
  void onWake() { woken = true; }

 private:
  void pace();
  void sleepUntilInput(double seconds);

  GLFWwindow* glfwWindow;
  std::unique_ptr<InputHandler> inputHandler;
  std::unique_ptr<GamepadSource> pads;
  FrameInput frames;
  FramePacer pacer;
  IdleWait idle;
  bool woken = false;
  double capPeriod = 0;
  bool fullscreen = false;
  bool fullscreenToggleRequested = false;
  bool screenshotRequested = false;
  windowsystem::WindowedPlace windowed;
};

// Creates the window with a 3.3 core, forward-compatible, resizable context, makes it current,
// sets the swap interval and hooks up the key, cursor and framebuffer-size callbacks. Stops the
// program with "Could not create OpenGL renderer: ..." when the window or context cannot be made.
// Call after InitGlfw.
std::unique_ptr<WindowHandler> NewWindowHandler(int width, int height, const std::string& title,
                                                const WindowOptions& options = {});

// Framebuffer-size callback. In a window the viewport covers the whole framebuffer and the
// picture stretches with it (the projection stays as it was); in full screen the picture keeps
// its 4:3 shape between black bars. The framebuffer size, not the window size, because on a
// scaled display the two differ and the window size would cover only part of the picture.
void resizeCallback(GLFWwindow* window, int width, int height);

// Stops the program with "Could not initialize glfw: ..." when the window system is unavailable.
void InitGlfw();
void TerminateGlfw();

// Fills the current framebuffer with one colour (used until a state draws something of its own).
void ClearScreen(float r, float g, float b);

}  // namespace dh::client
