#include "render/shader.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>


#include "base/log.hpp"
#include "render/glapi.hpp"

namespace dh::render {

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
    if (n < sizeof buffer) {
      if (std::ferror(file.get())) base::Fatalf("read {}: {}", path, std::strerror(errno));
      break;
    }
  }
  if (lineOpen) finishLine();
  text.push_back('\0');
  return text;
}

base::Result<GlShader> compileShader(const std::string& source, uint32_t shaderKind) {
  GlShader shader = NewGlShader(shaderKind);
  const std::string adapted = glapi::AdaptShaderSource(source);
  const GLchar* text = adapted.c_str();
  glShaderSource(shader.Name(), 1, &text, nullptr);
  glCompileShader(shader.Name());

  GLint status = GL_FALSE;
  glGetShaderiv(shader.Name(), GL_COMPILE_STATUS, &status);
  if (status != GL_FALSE) return shader;

  GLint logLength = 0;
  glGetShaderiv(shader.Name(), GL_INFO_LOG_LENGTH, &logLength);
  std::string log(static_cast<size_t>(logLength < 0 ? 0 : logLength) + 1, '\0');
  glGetShaderInfoLog(shader.Name(), static_cast<GLsizei>(log.size()), nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  // The source is shown as plain text, without the terminator the compiler was given.
  std::string shown(source.c_str());
  return base::Error{fmt::format("Failed to compile {}: {}", shown, log)};
}

namespace {

GlShader compileFileOrDie(const std::string& path, uint32_t kind) {
  auto shader = compileShader(readShaderCode(path), kind);
  if (!shader.ok()) base::Fatal(shader.error().message);
  return std::move(*shader);
}

}  // namespace

void Shader::initVertexShader(const std::string& path) { VertexShader = compileFileOrDie(path, GL_VERTEX_SHADER); }

void Shader::initFragmentShader(const std::string& path) {
  FragmentShader = compileFileOrDie(path, GL_FRAGMENT_SHADER);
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

}  // namespace dh::render
