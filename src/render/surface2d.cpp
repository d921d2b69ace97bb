#include "render/surface2d.hpp"

#include "render/background.hpp"
#include "render/glapi.hpp"
#include "render/rgbapicture.hpp"
#include "render/rendermain.hpp"
#include "render/texture.hpp"

namespace dh::render {

std::vector<float> buildSurface2DVertexBuffer() { return buildFullScreenQuad(); }

std::unique_ptr<Surface2D> NewSurface2D() {
  auto surface = std::make_unique<Surface2D>();
  surface->VertexArrayObject = NewGlVertexArray();
  surface->VertexBufferObject = NewGlBuffer();
  const std::vector<uint16_t> transparent(static_cast<size_t>(kScreenImageWidth) * kScreenImageHeight, 0);
  surface->TextureId = BuildTexture(transparent, kScreenImageWidth, kScreenImageHeight);
  surface->VertexBuffer = buildSurface2DVertexBuffer();
  return surface;
}

void Surface2D::UpdateSurface(const RGBAPicture& picture) {
  // The composed picture goes to the texture in one step, not through the 16-bit pixels.
  static thread_local std::vector<uint8_t> rgba;
  picture.GetTextureBytes(rgba);
  UpdateTextureRGBA8(TextureId, rgba, picture.GetWidth(), picture.GetHeight());
}

void RenderDef::RenderSurface2D(const Surface2D* surface) {
  if (surface == nullptr || surface->VertexBuffer.empty()) return;
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  drawTexturedQuads(static_cast<uint32_t>(program), surface->VertexArrayObject.Name(), surface->VertexBufferObject.Name(),
                    surface->TextureId.Name(), surface->VertexBuffer);
}

void RenderDef::RenderOverlay(const RGBAPicture& picture) {
  if (!Overlay) Overlay = NewSurface2D();
  Overlay->UpdateSurface(picture);
  // Over everything drawn so far, whatever its depth: the 2D kinds draw without the depth test.
  UseDrawKind(DrawKind::Transparent2D);
  RenderSurface2D(Overlay.get());
}

// The 2D pages clear only colour: they draw without the depth test, and the next game frame clears
// depth itself.
void RenderDef::RenderSolidVideoBuffer() {
  glClear(GL_COLOR_BUFFER_BIT);
  UseDrawKind(DrawKind::Solid2D);
  RenderSurface2D(VideoBuffer.get());
}

void RenderDef::RenderTransparentVideoBuffer() {
  glClear(GL_COLOR_BUFFER_BIT);
  UseDrawKind(DrawKind::Transparent2D);
  RenderSurface2D(VideoBuffer.get());
}

}  // namespace dh::render
