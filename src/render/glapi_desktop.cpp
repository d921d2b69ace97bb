/*
 * Accepts a desktop context only from 3.3 up, and passes shader text through unchanged.
 */
#include "render/glapi.hpp"

#include <fmt/format.h>

namespace dh::render::glapi {

std::optional<std::string> UnsupportedContext(const char* version) {
  // epoxy_gl_version gives ten times major plus minor, so 33 means 3.3.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    return fmt::format("OpenGL 3.3 core or later is required; this context offers {}", version);
  }
  return std::nullopt;
}

void EnablePlatformState() { glEnable(GL_MULTISAMPLE); }

std::string AdaptShaderSource(std::string source) { return source; }

}  // namespace dh::render::glapi
