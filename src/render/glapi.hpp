#pragma once
// The OpenGL API the renderer draws with, and the few places where the two GLs it runs on differ:
// desktop OpenGL 3.3 core through libepoxy, and OpenGL ES 3.0 (WebGL 2) in the browser build
// (glapi_desktop.cpp, glapi_web.cpp). Everything else the renderer uses is common to both.
#include <optional>
#include <string>

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace dh::render::glapi {

// Why the current context cannot run the renderer (its version string given), or nothing.
std::optional<std::string> UnsupportedContext(const char* version);
// The fixed state every frame relies on that only one of the GLs has a switch for.
void EnablePlatformState();
// A shader file's text as this GL's compiler takes it: the files are written for GLSL 3.30
// core; OpenGL ES wants its own version line and a default float precision.
std::string AdaptShaderSource(std::string source);
}  // namespace dh::render::glapi
