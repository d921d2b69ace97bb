/*
 * Implements the window-system calls with GLFW and a plain thread sleep. Going full screen picks a
 * monitor, stores the window's place in the caller's WindowedPlace and hands the window to that
 * monitor; leaving restores it from the same struct. EnterFullscreen therefore has to succeed
 * before LeaveFullscreen has a real place to go back to.
 */
#include <chrono>
#include <thread>

#include <epoxy/gl.h>
// epoxy must come first: it provides the GL declarations GLFW would otherwise pull in.
#include <GLFW/glfw3.h>

#include <fmt/format.h>

#include "base/log.hpp"
#include "client/windowsystem.hpp"

namespace dh::client::windowsystem {

namespace {

// The monitor holding the window's centre; the primary one when none does.
GLFWmonitor* monitorOf(GLFWwindow* window) {
  int x = 0, y = 0, w = 0, h = 0;
  glfwGetWindowPos(window, &x, &y);
  glfwGetWindowSize(window, &w, &h);
  // An 800 wide window at x = 1600 has its centre at 2000, so with two 1920 wide monitors side by
  // side it belongs to the second. The upper bounds below are exclusive, so a shared edge counts
  // for one of them.
  const int cx = x + w / 2, cy = y + h / 2;
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
    if (mode == nullptr) continue;
    int mx = 0, my = 0;
    glfwGetMonitorPos(monitors[i], &mx, &my);
    if (cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) return monitors[i];
  }
  return glfwGetPrimaryMonitor();
}

}  // namespace

// GLFW keeps its last error itself, so there is nothing to set up.
void WatchErrors() {}

std::string LastError() {
  const char* description = nullptr;
  // Reading the error also clears it, so a second call in a row finds none.
  int code = glfwGetError(&description);
  if (description != nullptr) return description;
  return fmt::format("error code {:#x}", code);
}

void HintContext() {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
}

void WaitBeforePresent(double seconds) {
  // Sleep rather than spin: the point of the cap is to leave the processor alone.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void WaitEvents(double seconds) { glfwWaitEventsTimeout(seconds); }

bool EnterFullscreen(GLFWwindow* window, WindowedPlace& place) {
  GLFWmonitor* monitor = monitorOf(window);
  const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
  if (mode == nullptr) {
    base::Log(base::Channel::Render, base::Level::Warn, "Cannot switch to full screen: no monitor found");
    return false;
  }
  // The place must be saved before the switch, after which GLFW would report the full-screen
  // geometry.
  glfwGetWindowPos(window, &place.X, &place.Y);
  glfwGetWindowSize(window, &place.Width, &place.Height);
  glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
  return true;
}

void LeaveFullscreen(GLFWwindow* window, const WindowedPlace& place) {
  glfwSetWindowMonitor(window, nullptr, place.X, place.Y, place.Width, place.Height, GLFW_DONT_CARE);
}

}  // namespace dh::client::windowsystem
