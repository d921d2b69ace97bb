/*
 * Reads shader files, compiles them and links GL programs, either one general program or variants
 * specialised by defines for one kind of draw. NewShader builds from two files and ends the
 * program if reading or compiling fails. ShaderPrograms holds the sources, builds a kind's variant
 * when it is first asked for and falls back to the general program when that fails. Use makes the
 * chosen program current and sets its uniforms, so it has to run before the draw.
 */
#include "render/shader.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>


#include "base/log.hpp"
#include "render/glapi.hpp"

namespace dh::render {

// Returns the text with a line feed before each line and a NUL at the end: a file of two lines "a"
// and "b" becomes "\na\nb\0". The compiler therefore counts each line one higher than the file
// does.
std::string readShaderCode(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) base::Fatalf("open {}: {}", path, std::strerror(errno));

  std::string text;
  std::string line;
  bool lineOpen = false;  // bytes seen since the last line feed
  size_t lineNumber = 1;
  auto tooLong = [&] {
    base::Fatalf("read {}: line {} is longer than {} bytes", path, lineNumber, kMaxShaderLineBytes);
  };
  auto finishLine = [&] {
    // A CR before the line feed belongs to the line break, not to the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The exact limit, applied once the CR is gone. The test in the read loop stops an endless
    // line from filling memory before its end is found.
    if (line.size() > kMaxShaderLineBytes) tooLong();
    text.push_back('\n');
    text += line;
    line.clear();
    lineOpen = false;
    ++lineNumber;
  };
  char buffer[8192];
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    for (size_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        finishLine();
        continue;
      }
      line.push_back(buffer[i]);
      lineOpen = true;
      // One byte of slack for a CR that may still turn out to be part of the line break.
      if (line.size() > kMaxShaderLineBytes + 1) tooLong();
    }
    // A short read means either end of file or a failure, and only ferror tells them apart.
    if (n < sizeof buffer) {
      if (std::ferror(file.get())) base::Fatalf("read {}: {}", path, std::strerror(errno));
      break;
    }
  }
  // Takes in a last line without a line feed. After a closing line feed nothing is pending, so "a"
  // and "a\n" give the same text.
  if (lineOpen) finishLine();
  text.push_back('\0');
  return text;
}

// Reports a compile failure as a value instead of ending the program, because buildSpecialised has
// a fallback while compileOrDie has none.
base::Result<GlShader> compileShader(const std::string& source, uint32_t shaderKind) {
  GlShader shader = NewGlShader(shaderKind);
  // Kept in a named variable because `text` points into it. With null lengths, glShaderSource
  // reads up to the first NUL.
  const std::string adapted = glapi::AdaptShaderSource(source);
  const GLchar* text = adapted.c_str();
  glShaderSource(shader.Name(), 1, &text, nullptr);
  glCompileShader(shader.Name());

  GLint status = GL_FALSE;
  glGetShaderiv(shader.Name(), GL_COMPILE_STATUS, &status);
  if (status != GL_FALSE) return shader;

  GLint logLength = 0;
  glGetShaderiv(shader.Name(), GL_INFO_LOG_LENGTH, &logLength);
  // The extra byte keeps the buffer non-empty and terminated even when the driver reports a log
  // length of 0; the resize below then cuts the log at its first NUL.
  std::string log(static_cast<size_t>(logLength < 0 ? 0 : logLength) + 1, '\0');
  glGetShaderInfoLog(shader.Name(), static_cast<GLsizei>(log.size()), nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  // The source is shown as plain text, without the terminator the compiler was given.
  std::string shown(source.c_str());
  return base::Error{fmt::format("Failed to compile {}: {}", shown, log)};
}

namespace {

GlShader compileOrDie(const std::string& source, uint32_t kind) {
  auto shader = compileShader(source, kind);
  if (!shader.ok()) base::Fatal(shader.error().message);
  return std::move(*shader);
}

}  // namespace

void Shader::initVertexShader(const std::string& path) {
  VertexSource = readShaderCode(path);
  VertexShader = compileOrDie(VertexSource, GL_VERTEX_SHADER);
}

void Shader::initFragmentShader(const std::string& path) {
  FragmentSource = readShaderCode(path);
  FragmentShader = compileOrDie(FragmentSource, GL_FRAGMENT_SHADER);
}

Shader NewShader(const std::string& vertexPath, const std::string& fragmentPath) {
  Shader shader;
  shader.initVertexShader(vertexPath);
  shader.initFragmentShader(fragmentPath);
  shader.ProgramShader = NewGlProgram();
  glAttachShader(shader.ProgramShader.Name(), shader.VertexShader.Name());
  glAttachShader(shader.ProgramShader.Name(), shader.FragmentShader.Name());
  glLinkProgram(shader.ProgramShader.Name());
  return shader;
}

// Each pair is the game state, then the render type. The render type matters only where the game
// state is 0; Use does not set it otherwise.
DrawKindUniforms UniformsOf(DrawKind kind) {
  switch (kind) {
    case DrawKind::Solid2D: return {1, 0};
    case DrawKind::Transparent2D: return {2, 0};
    case DrawKind::Background: return {0, 1};
    case DrawKind::CameraMask: return {0, 2};
    case DrawKind::Player: return {0, 3};
    case DrawKind::Sprite: return {0, 4};
    case DrawKind::Item: return {0, 5};
    case DrawKind::Debug: return {0, -1};
  }
  return {0, 0};
}

std::string specialiseShaderSource(std::string_view source, DrawKindUniforms values) {
  // For Debug the second define reads (-1); the parentheses keep the minus sign together with its
  // number wherever the macro is expanded.
  const std::string defines = fmt::format("#define FIXED_GAME_STATE {}\n#define FIXED_RENDER_TYPE ({})\n",
                                          values.GameState, values.RenderType);
  // The directive may follow blank lines and comments only; the defines go on the line after it.
  const size_t version = source.find("#version");
  if (version == std::string_view::npos) return defines + std::string(source);
  const size_t lineEnd = source.find('\n', version);
  std::string out;
  if (lineEnd == std::string_view::npos) {
    // A source that is one directive line (and its terminator).
    const std::string_view body = source.substr(0, source.find('\0'));
    // The body was cut before the NUL, since defines appended behind it would lie past the end of
    // the text the compiler reads.
    out = std::string(body) + "\n" + defines;
    return out;
  }
  out.reserve(source.size() + defines.size());
  // The directive's own line feed is included, so that the first define starts on a new line.
  out.append(source.substr(0, lineEnd + 1));
  out.append(defines);
  out.append(source.substr(lineEnd + 1));
  return out;
}

ShaderPrograms::ShaderPrograms(uint32_t general, std::string vertexSource, std::string fragmentSource)
    : general_(general), vertexSource_(std::move(vertexSource)), fragmentSource_(std::move(fragmentSource)) {}

namespace {

// The kind's program, or nothing (with the reason) when either stage or the link fails.
base::Result<GlProgram> buildSpecialised(const std::string& vertexSource, const std::string& fragmentSource,
                                         DrawKindUniforms values) {
  auto vertex = compileShader(specialiseShaderSource(vertexSource, values), GL_VERTEX_SHADER);
  if (!vertex.ok()) return vertex.error();
  auto fragment = compileShader(specialiseShaderSource(fragmentSource, values), GL_FRAGMENT_SHADER);
  if (!fragment.ok()) return fragment.error();
  GlProgram program = NewGlProgram();
  glAttachShader(program.Name(), vertex->Name());
  glAttachShader(program.Name(), fragment->Name());
  glLinkProgram(program.Name());
  GLint linked = GL_FALSE;
  glGetProgramiv(program.Name(), GL_LINK_STATUS, &linked);
  // Linked, the program keeps the compiled stages; the shader objects can go.
  glDetachShader(program.Name(), vertex->Name());
  glDetachShader(program.Name(), fragment->Name());
  if (linked == GL_FALSE) return base::Error{"the specialised program does not link"};
  return program;
}

}  // namespace

uint32_t ShaderPrograms::ProgramOf(DrawKind kind) {
  Slot& slot = slots_[static_cast<size_t>(kind)];
  if (slot.Built) return slot.Name;
  // Set before the attempt, so a kind that fails is not compiled again at every draw; it keeps the
  // general program assigned next.
  slot.Built = true;
  slot.Name = general_;
  // Without a general program nothing is built, and this kind answers 0 from now on.
  if (general_ == 0) return 0;
  auto built = buildSpecialised(vertexSource_, fragmentSource_, UniformsOf(kind));
  if (built.ok()) {
    slot.Own = std::move(*built);
    // The name is read from the slot after the move, as the slot now holds the program and must
    // keep it for as long as the name is used.
    slot.Name = slot.Own.Name();
  } else {
    // Shared by all kinds and all ShaderPrograms objects: only the first failure of a run is
    // logged.
    static bool said = false;
    if (!said) {
      said = true;
      base::Log(base::Channel::Render, base::Level::Warn,
                fmt::format("The shaders cannot be specialised per kind of draw, the general program draws "
                            "everything: {}",
                            built.error().message));
    }
  }
  return slot.Name;
}

uint32_t ShaderPrograms::Use(DrawKind kind, const SharedUniforms& shared) {
  const uint32_t program = ProgramOf(kind);
  glUseProgram(program);
  if (program == 0) return 0;
  Slot& slot = slots_[static_cast<size_t>(kind)];
  // The general program serves every kind that fell back to it: its two uniforms are set on every
  // use. A specialised program has neither (the locations are -1 and the calls do nothing).
  const DrawKindUniforms values = UniformsOf(kind);
  glUniform1i(glGetUniformLocation(program, "gameState"), values.GameState);
  if (values.GameState == 0) glUniform1i(glGetUniformLocation(program, "renderType"), values.RenderType);
  // Uniform values stay with their program, so a specialised one needs the shared values only when
  // the version differs. Whoever changes a matrix or the light must change Version too, or old
  // values stay in use. The general program may serve several slots, whose versions do not tell
  // what another slot last uploaded, so it is refreshed each time.
  if (slot.SharedVersion != shared.Version || program == general_) {
    glUniformMatrix4fv(glGetUniformLocation(program, "view"), 1, GL_FALSE, &shared.View[0][0]);
    glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, &shared.Projection[0][0]);
    glUniform3fv(glGetUniformLocation(program, "envLight"), 1, &shared.EnvLight[0]);
    // Texture unit 0 is also the one on which drawTexturedQuads binds its texture.
    glUniform1i(glGetUniformLocation(program, "diffuse"), 0);
    slot.SharedVersion = shared.Version;
  }
  return program;
}

}  // namespace dh::render
