#pragma once
// The one shader program every draw of the program goes through, built from two GLSL source
// files read at start.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "render/globject.hpp"

namespace dh::render {

struct Shader {
  GlShader VertexShader;
  GlShader FragmentShader;
  GlProgram ProgramShader;

  // Each reads its source file and compiles it; a compile error ends the program with it.
  void initVertexShader(const std::string& path);
  void initFragmentShader(const std::string& path);
};

// Longest source line accepted, in bytes (line break excluded).
inline constexpr size_t kMaxShaderLineBytes = 65536;

// Compiles both files, links them into one program (the link status is not queried: a link
// failure shows up as nothing drawn) and returns the three objects. The renderer keeps only the
// program: the two shaders, attached to it, are then deleted with it.
Shader NewShader(const std::string& vertexPath, const std::string& fragmentPath);

// The file's lines, each preceded by a line feed (so the text starts with one and a first-line
// "#version" still compiles), with a NUL appended. An unopenable file, a read error or a line
// above kMaxShaderLineBytes ends the program through the fatal logger.
std::string readShaderCode(const std::string& path);

// Compiles one shader of the given kind (GL_VERTEX_SHADER / GL_FRAGMENT_SHADER). On failure
// returns "Failed to compile <source>: <info log>".
base::Result<GlShader> compileShader(const std::string& source, uint32_t shaderKind);

}  // namespace dh::render
