#include "render/glapi.hpp"

namespace dh::render::glapi {

// The page is built for WebGL 2 only and says so itself when the browser has none.
std::optional<std::string> UnsupportedContext(const char*) { return std::nullopt; }

// WebGL multisamples when the canvas was made so; there is no switch for it.
void EnablePlatformState() {}

std::string AdaptShaderSource(std::string source) {
  // OpenGL ES wants the version line as the very first line; the file's own version line and
  // the empty lines before it give way to it, and everything after stays as written.
  const size_t at = source.find("#version");
  if (at == std::string::npos) return source;
  const size_t end = source.find('\n', at);
  const std::string es = "#version 300 es\nprecision highp float;\nprecision highp int;";
  return es + (end == std::string::npos ? std::string() : source.substr(end));
}

}  // namespace dh::render::glapi
