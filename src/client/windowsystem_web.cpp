#include <algorithm>
#include <cmath>

#include <GLFW/glfw3.h>
#include <emscripten.h>

#include "client/windowsystem.hpp"

namespace dh::client::windowsystem {

namespace {

// The browser's GLFW has no glfwGetError: its error callback keeps the last message instead.
std::string lastError = "no error reported";

void keepError(int code, const char* description) {
  lastError = description != nullptr ? description : "error code " + std::to_string(code);
}

// Gives the page its turn for about this long: the browser runs the input handlers (which call
// back into the window handler) and comes back.
void yieldToPage(double seconds) {
  emscripten_sleep(static_cast<unsigned>(std::lround(std::max(0.0, seconds) * 1000.0)));
}

// Until the browser's next display refresh: it shows what was drawn, and the page (its
// compositor, its screenshots) gets its turn however busy the game is.
EM_ASYNC_JS(void, waitForAnimationFrame, (), {
  await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});

// One refresh of a 60 Hz display: waits longer than this are slept first.
constexpr double kRefreshSeconds = 1.0 / 60.0;

}  // namespace

void WatchErrors() { glfwSetErrorCallback(keepError); }

std::string LastError() { return lastError; }

void HintContext() {
  // The page decides the canvas's size; its picture is opaque, whatever alpha a blend leaves.
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_ALPHA_BITS, 0);
}

// A frame is presented at the display refresh that follows it, as the browser does for every
// page; a frame cap below the refresh rate (or a replay's slow frames) waits out the rest first.
void WaitBeforePresent(double seconds) {
  if (seconds > kRefreshSeconds) yieldToPage(seconds - kRefreshSeconds);
  waitForAnimationFrame();
}

void WaitEvents(double seconds) { yieldToPage(seconds); }

// Full screen is the page's: the element that holds the canvas fills the screen and the canvas
// keeps its 4:3 shape inside it (web/index.html). The browser allows it only shortly after a key
// press or click, which is when F11 or Alt+Enter asks.
bool EnterFullscreen(GLFWwindow*, WindowedPlace&) {
  return EM_ASM_INT({ return Module.dhSetFullscreen ? Module.dhSetFullscreen(true) : 0; }) != 0;
}

void LeaveFullscreen(GLFWwindow*, const WindowedPlace&) {
  EM_ASM({ if (Module.dhSetFullscreen) Module.dhSetFullscreen(false); });
}

}  // namespace dh::client::windowsystem
