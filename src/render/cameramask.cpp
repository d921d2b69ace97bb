/*
 * Turns a camera's mask rectangles into a texture and a mesh that put pieces of the background in
 * front of the models. BuildCameraMask supplies the pixels, with the top bit of each word deciding
 * whether it shows, and BuildCameraMaskDepthBuffer supplies one quad per rectangle at its
 * projected depth. UpdateCameraImageMaskEntity joins the two in the scene entity. The depths come
 * from the renderer's camera and matrices, so those must be set for the new camera first.
 */
#include "render/cameramask.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "geometry/quad.hpp"
#include "render/rendermain.hpp"

namespace dh::render {

namespace {
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
// Mask depths are stored in units of 32 world units.
constexpr float kMaskDepthUnit = 32.0f;
constexpr uint16_t kAlphaBit = 0x8000;
}  // namespace

float convertToScreenX(float x) { return x / 320.0f * 2.0f - 1.0f; }
// The sign flips because screen y grows downwards: y = 0 gives 1 (top), y = 240 gives -1 (bottom).
float convertToScreenY(float y) { return -(y / 240.0f * 2.0f - 1.0f); }

float normalizeMaskDepth(const RenderDef& renderDef, float depth) {
  // Depth 0 puts the point on the camera itself, where the projection divides by zero. Such a
  // mask stands as close as anything can: it goes on the near plane and hides every model.
  if (depth == 0.0f) return -1.0f;
  const glm::vec3 d = glm::normalize(renderDef.Camera.GetDirection());
  const glm::mat4 m = renderDef.ProjectionMatrix * renderDef.ViewMatrix;
  // A depth of 100 puts the point 3200 world units from the camera. Being on the view axis, it
  // gives one depth for the whole quad.
  const glm::vec3 p = renderDef.Camera.CameraFrom + d * (depth * kMaskDepthUnit);
  const glm::vec4 c = m * glm::vec4(p, 1.0f);
  // The perspective divide; c.w is zero for a point on the camera, which is why depth 0 returned
  // earlier.
  return c.z / c.w;
}

std::vector<uint16_t> BuildCameraMask(const fileio::RoomImageOutput& roomImage,
                                      const std::vector<fileio::MaskRectangle>& masks) {
  const auto& background = roomImage.BackgroundImage.PixelData;
  CheckPixelRows(background, "room background");
  const size_t width = background[0].size();
  const size_t height = background.size();
  std::vector<uint16_t> out(width * height);
  for (size_t y = 0; y < height; ++y) {
    const uint16_t* in = background[y].data();
    uint16_t* row = out.data() + y * width;
    // Colour bits are kept and the top bit marks opacity: 0x1234 becomes 0x9234, while 0 stays 0.
    for (size_t x = 0; x < width; ++x) row[x] = in[x] == 0 ? 0 : static_cast<uint16_t>(in[x] | kAlphaBit);
  }
  if (masks.empty() || !roomImage.ImageMask) return out;
  const auto& mask = roomImage.ImageMask->PixelData;
  CheckPixelRows(mask, "camera mask image");
  const int64_t maskWidth = static_cast<int64_t>(mask[0].size());
  const int64_t maskHeight = static_cast<int64_t>(mask.size());
  for (const fileio::MaskRectangle& r : masks) {
    // Rows and columns of the rectangle that land on the picture (64-bit: no overflow).
    const int64_t x0 = std::max<int64_t>(0, -int64_t{r.DestX});
    // With DestX = -8 and Width = 20 on a 320-pixel picture, j runs from 8 to 19 and fills columns
    // 0 to 11. A rectangle wholly off the picture gives an empty range.
    const int64_t x1 = std::min<int64_t>(r.Width, static_cast<int64_t>(width) - r.DestX);
    const int64_t y0 = std::max<int64_t>(0, -int64_t{r.DestY});
    const int64_t y1 = std::min<int64_t>(r.Height, static_cast<int64_t>(height) - r.DestY);
    for (int64_t i = y0; i < y1; ++i) {
      uint16_t* row = out.data() + static_cast<size_t>(r.DestY + i) * width;
      const int64_t sy = r.SrcY + i;
      // A source row outside the mask picture leaves src null, which makes the whole row
      // transparent below.
      const uint16_t* src = sy >= 0 && sy < maskHeight ? mask[static_cast<size_t>(sy)].data() : nullptr;
      for (int64_t j = x0; j < x1; ++j) {
        const int64_t sx = r.SrcX + j;
        const bool opaque = src != nullptr && sx >= 0 && sx < maskWidth && src[sx] != 0;
        uint16_t& px = row[r.DestX + j];
        // Only the opacity bit changes, so a background pixel of 0 under an opaque mask pixel
        // becomes 0x8000 and is drawn. Where rectangles overlap, the last in the list decides.
        px = static_cast<uint16_t>(opaque ? px | kAlphaBit : px & ~kAlphaBit);
      }
    }
  }
  return out;
}

std::vector<float> BuildCameraMaskDepthBuffer(const fileio::RoomImageOutput& /*roomImage*/,
                                              const std::vector<fileio::MaskRectangle>& masks,
                                              const RenderDef& renderDef) {
  std::vector<float> vertices;
  vertices.reserve(masks.size() * 30);
  for (const fileio::MaskRectangle& r : masks) {
    const float z = normalizeMaskDepth(renderDef, static_cast<float>(r.Depth));
    const float x0 = static_cast<float>(r.DestX);
    const float y0 = static_cast<float>(r.DestY);
    const float x1 = static_cast<float>(r.DestX + r.Width);
    const float y1 = static_cast<float>(r.DestY + r.Height);
    const std::array<glm::vec2, 4> corners{glm::vec2{x0, y0}, glm::vec2{x1, y0}, glm::vec2{x1, y1}, glm::vec2{x0, y1}};
    std::array<glm::vec3, 4> positions;
    std::array<glm::vec2, 4> uvs;
    for (size_t i = 0; i < 4; ++i) {
      positions[i] = glm::vec3{convertToScreenX(corners[i].x), convertToScreenY(corners[i].y), z};
      // The texture covers the whole screen, so its coordinates follow the screen position and not
      // the rectangle's source: x = 160 gives u = 0.5 at device x = 0.
      uvs[i] = glm::vec2{corners[i].x / static_cast<float>(kScreenWidth), corners[i].y / static_cast<float>(kScreenHeight)};
    }
    const std::vector<float> quad = geometry::NewTexturedRectangle(positions, uvs);
    vertices.insert(vertices.end(), quad.begin(), quad.end());
  }
  return vertices;
}

void UpdateCameraImageMaskEntity(SceneEntity& entity, const RenderDef& renderDef,
                                 const fileio::RoomImageOutput& roomImage,
                                 const std::vector<fileio::MaskRectangle>& masks) {
  if (!roomImage.ImageMask) {
    // The mesh is left alone here; with every texel 0, whatever quads it still holds stay
    // invisible.
    const std::vector<uint16_t> transparent(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    entity.SetTexture(transparent);
    return;
  }
  const std::vector<uint16_t> picture = BuildCameraMask(roomImage, masks);
  std::vector<float> vertices = BuildCameraMaskDepthBuffer(roomImage, masks, renderDef);
  entity.SetTexture(picture);
  entity.SetMesh(std::move(vertices));
}

}  // namespace dh::render
