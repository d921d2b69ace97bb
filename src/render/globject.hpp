#pragma once
// Owners of OpenGL objects. Every texture, buffer, vertex array, shader and program the renderer
// makes is held by exactly one owner and deleted when that owner is replaced or destroyed, so a
// room or camera load frees what the previous one made instead of leaving it on the driver.
//
// An owner must be destroyed while the context it was made in is current. Deleting without a
// context is not harmless here: libepoxy resolves an entry point on its first call and aborts when
// there is no context to resolve it against. The program therefore lets go of everything it drew
// before it ends GLFW, and GL test fixtures release their renderer in TearDown. An empty owner
// (name 0, or moved from) never calls OpenGL, so renderer state made without a context (unit
// tests) can be destroyed anywhere.
#include <cstdint>
#include <utility>

namespace dh::render {

enum class GlKind { Texture, Buffer, VertexArray, Shader, Program, Framebuffer };
inline constexpr int kGlKindCount = 6;

// Objects of that kind made by owners and not yet deleted: what a leak test watches.
int64_t LiveGlObjects(GlKind kind);

// Deletes the object of that kind (a name of 0 is ignored) and takes it off the live count.
void deleteGlObject(GlKind kind, uint32_t name);
// Counts an object just made; the owner that adopts it will delete it.
void countGlObject(GlKind kind, uint32_t name);

template <GlKind K>
class GlObject {
 public:
  GlObject() = default;
  // Takes over a name made by the matching glGen*/glCreate* call.
  static GlObject Adopt(uint32_t name) {
    countGlObject(K, name);
    GlObject owner;
    owner.name_ = name;
    return owner;
  }

  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;
  GlObject(GlObject&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  GlObject& operator=(GlObject&& other) noexcept {
    if (this != &other) {
      Reset();
      name_ = std::exchange(other.name_, 0);
    }
    return *this;
  }
  ~GlObject() { Reset(); }

  // The OpenGL name, for binding; 0 when the owner holds nothing. Valid while the owner lives.
  uint32_t Name() const { return name_; }
  explicit operator bool() const { return name_ != 0; }

  // Deletes the object now; the owner is empty afterwards.
  void Reset() { deleteGlObject(K, std::exchange(name_, 0)); }

 private:
  uint32_t name_ = 0;
};

using GlTexture = GlObject<GlKind::Texture>;
using GlBuffer = GlObject<GlKind::Buffer>;
using GlVertexArray = GlObject<GlKind::VertexArray>;
using GlShader = GlObject<GlKind::Shader>;
using GlProgram = GlObject<GlKind::Program>;
using GlFramebuffer = GlObject<GlKind::Framebuffer>;

// Each makes one object in the current context.
GlTexture NewGlTexture();
GlBuffer NewGlBuffer();
GlVertexArray NewGlVertexArray();
// `shaderKind`: GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
GlShader NewGlShader(uint32_t shaderKind);
GlProgram NewGlProgram();
GlFramebuffer NewGlFramebuffer();

}  // namespace dh::render
