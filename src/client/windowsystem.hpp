#pragma once
// What the window system does differently on the desktop and in a browser tab, behind one set of
// calls (windowsystem_desktop.cpp, windowsystem_web.cpp). The desktop sleeps and blocks; in the
// browser every wait hands the page its turn, which is when the frame is shown and input arrives.
#include <string>

struct GLFWwindow;

namespace dh::client::windowsystem {

// Before glfwInit: where the window system's failures are kept for LastError.
void WatchErrors();
// The window system's most recent failure, in its own words.
std::string LastError();
// Window hints for the context the renderer needs.
void HintContext();

// Waits the given seconds before the next frame is presented (none when 0 or less); in the
// browser it always gives the page its turn.
void WaitBeforePresent(double seconds);
// Waits for window-system events, at most the given seconds.
void WaitEvents(double seconds);

// Where the window was before it went full screen.
struct WindowedPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
// Full screen on the monitor the window is on (false, having said why, when there is none), or
// back to the place it had.
bool EnterFullscreen(GLFWwindow* window, WindowedPlace& place);
void LeaveFullscreen(GLFWwindow* window, const WindowedPlace& place);

}  // namespace dh::client::windowsystem
