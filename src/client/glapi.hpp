#pragma once
// The OpenGL API the window draws and reads back with: desktop OpenGL through libepoxy, or
// OpenGL ES 3.0 (WebGL 2) in the browser build, whose entry points the page's runtime provides.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
