/*
 * Makes and deletes OpenGL objects and keeps a live count per kind. Each New function hands a
 * fresh name to Adopt, which calls countGlObject; the owner's Reset later calls deleteGlObject,
 * which lowers the count again. Both ends ignore name 0, so an empty owner never shifts the
 * counts.
 */
#include "render/globject.hpp"

#include <array>

#include "render/glapi.hpp"

namespace dh::render {

namespace {

// The renderer makes and deletes GL objects on the thread that owns the context only, so the
// counts need no locking.
std::array<int64_t, kGlKindCount> liveCounts{};

// The enumerator's value is the index, so GlKind must stay numbered from 0 and kGlKindCount must
// cover it.
int64_t& liveCount(GlKind kind) { return liveCounts[static_cast<size_t>(kind)]; }

}  // namespace

int64_t LiveGlObjects(GlKind kind) { return liveCount(kind); }

void countGlObject(GlKind kind, uint32_t name) {
  if (name != 0) ++liveCount(kind);
}

void deleteGlObject(GlKind kind, uint32_t name) {
  if (name == 0) return;
  switch (kind) {
    case GlKind::Texture: glDeleteTextures(1, &name); break;
    case GlKind::Buffer: glDeleteBuffers(1, &name); break;
    case GlKind::VertexArray: glDeleteVertexArrays(1, &name); break;
    case GlKind::Shader: glDeleteShader(name); break;
    case GlKind::Program: glDeleteProgram(name); break;
    case GlKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
  }
  --liveCount(kind);
}

GlTexture NewGlTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return GlTexture::Adopt(name);
}

GlBuffer NewGlBuffer() {
  GLuint name = 0;
  glGenBuffers(1, &name);
  return GlBuffer::Adopt(name);
}

GlVertexArray NewGlVertexArray() {
  GLuint name = 0;
  glGenVertexArrays(1, &name);
  return GlVertexArray::Adopt(name);
}

// glCreateShader returns 0 on failure; the owner is then empty and nothing is counted.
GlShader NewGlShader(uint32_t shaderKind) { return GlShader::Adopt(glCreateShader(shaderKind)); }

GlProgram NewGlProgram() { return GlProgram::Adopt(glCreateProgram()); }

GlFramebuffer NewGlFramebuffer() {
  GLuint name = 0;
  glGenFramebuffers(1, &name);
  return GlFramebuffer::Adopt(name);
}

}  // namespace dh::render
