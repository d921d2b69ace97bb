#pragma once
// Full-screen 2D pictures: menus, the inventory and the save screen are composed in software as
// one 320 x 240 picture and shown stretched over the whole window.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/globject.hpp"

namespace dh::render {

struct RGBAPicture;

struct Surface2D {
  GlTexture TextureId;  // one for the run: every new page is uploaded into it
  std::vector<float> VertexBuffer;  // x, y, z, u, v per vertex
  GlVertexArray VertexArrayObject;
  GlBuffer VertexBufferObject;

  // Uploads the picture at its own size; it is still stretched over the whole window.
  void UpdateSurface(const RGBAPicture& picture);
};

// Width and height of the picture the menu pages are composed into.
inline constexpr int kScreenImageWidth = 320;
inline constexpr int kScreenImageHeight = 240;

// A surface showing a fully transparent black 320 x 240 picture until its first UpdateSurface.
std::unique_ptr<Surface2D> NewSurface2D();
// The full-screen quad at depth 0.999; screen corner 0 (top-left) shows picture pixel (0, 0).
std::vector<float> buildSurface2DVertexBuffer();

}  // namespace dh::render
