#pragma once
// The one shader program every draw of the program goes through, built from two GLSL source
// files read at start.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "base/result.hpp"
#include "render/globject.hpp"

namespace dh::render {

struct Shader {
  GlShader VertexShader;
  GlShader FragmentShader;
  GlProgram ProgramShader;
  // The sources as compiled, kept to build the specialised programs from.
  std::string VertexSource;
  std::string FragmentSource;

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

// The kinds of draw the renderer tells apart: the value pairs of the program's `gameState` and
// `renderType` uniforms that its draws use.
enum class DrawKind : size_t {
  Solid2D,        // full-screen picture, every texel opaque
  Transparent2D,  // full-screen picture (or the layer over the game), alpha-0 texels left out
  Background,
  CameraMask,
  Player,
  Sprite,
  Item,
  Debug,
};
inline constexpr size_t kDrawKindCount = 8;

struct DrawKindUniforms {
  int GameState;
  int RenderType;  // 0 for the 2D pictures, which never read it
};
DrawKindUniforms UniformsOf(DrawKind kind);

// The source with "#define FIXED_GAME_STATE g" and "#define FIXED_RENDER_TYPE r" inserted after
// its "#version" line (before everything when it has none). The game's shader files read them to
// fix those two uniforms when compiling; a file that does not simply ignores them.
std::string specialiseShaderSource(std::string_view source, DrawKindUniforms values);

// The values every program of a frame shares. `Version` goes up with every change, so a program
// knows whether it is behind.
struct SharedUniforms {
  glm::mat4 View{1.0f};
  glm::mat4 Projection{1.0f};
  glm::vec3 EnvLight{0.0f};
  uint64_t Version = 1;
};

// One program per kind of draw, built from the two source files on the kind's first use, so that
// each fragment runs only its own kind's code. A kind whose specialised build fails (a shader
// file that cannot take the defines) uses the general program with the two uniforms set, as the
// program always worked; that is said once on standard error.
class ShaderPrograms {
 public:
  ShaderPrograms() = default;
  // `general` is the program built from the files unchanged; the sources are kept to build the
  // kinds from.
  ShaderPrograms(uint32_t general, std::string vertexSource, std::string fragmentSource);

  // Binds the kind's program and brings its shared uniforms, `gameState` and `renderType` up to
  // date; returns its name, for the draw's own uniforms.
  uint32_t Use(DrawKind kind, const SharedUniforms& shared);
  // The program a kind's draws go through, building it when needed (0 before construction).
  uint32_t ProgramOf(DrawKind kind);

 private:
  struct Slot {
    GlProgram Own;             // empty when the kind uses the general program
    uint32_t Name = 0;         // the program used: Own's or the general one
    uint64_t SharedVersion = 0;  // the SharedUniforms version it last received
    bool Built = false;
  };
  uint32_t general_ = 0;
  std::string vertexSource_;
  std::string fragmentSource_;
  std::array<Slot, kDrawKindCount> slots_{};
};

}  // namespace dh::render
