#include "render/surface2d.hpp"


#include "render/background.hpp"
#include "render/glapi.hpp"
#include "render/image16bit.hpp"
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

void Surface2D::UpdateSurface(const Image16Bit& picture) {
  UpdateTexture(TextureId, picture.GetPixelsForRendering(), picture.GetWidth(), picture.GetHeight());
}

void RenderDef::RenderSurface2D(const Surface2D* surface) {
  if (surface == nullptr || surface->VertexBuffer.empty()) return;
  drawTexturedQuads(ProgramShader.Name(), surface->VertexArrayObject.Name(), surface->VertexBufferObject.Name(),
                    surface->TextureId.Name(), surface->VertexBuffer);
}

void RenderDef::RenderOverlay(const Image16Bit& picture) {
  if (!Overlay) Overlay = NewSurface2D();
  Overlay->UpdateSurface(picture);
  // Over everything drawn so far, whatever its depth.
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(ProgramShader.Name());
  setUniformInt(ProgramShader.Name(), "gameState", static_cast<int>(DrawMode::Transparent2D));
  RenderSurface2D(Overlay.get());
}

void RenderDef::RenderSolidVideoBuffer() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(ProgramShader.Name());
  setUniformInt(ProgramShader.Name(), "gameState", static_cast<int>(DrawMode::Solid2D));
  RenderSurface2D(VideoBuffer.get());
}

void RenderDef::RenderTransparentVideoBuffer() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(ProgramShader.Name());
  setUniformInt(ProgramShader.Name(), "gameState", static_cast<int>(DrawMode::Transparent2D));
  RenderSurface2D(VideoBuffer.get());
}

}  // namespace dh::render
