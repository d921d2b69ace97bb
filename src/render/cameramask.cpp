#include "render/cameramask.hpp"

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
}  // namespace

float convertToScreenX(float x) { return x / 320.0f * 2.0f - 1.0f; }
float convertToScreenY(float y) { return -(y / 240.0f * 2.0f - 1.0f); }

float normalizeMaskDepth(const RenderDef& renderDef, float depth) {
  // Depth 0 puts the point on the camera itself, where the projection divides by zero. Such a
  // mask stands as close as anything can: it goes on the near plane and hides every model.
  if (depth == 0.0f) return -1.0f;
  const glm::vec3 d = glm::normalize(renderDef.Camera.GetDirection());
  const glm::mat4 m = renderDef.ProjectionMatrix * renderDef.ViewMatrix;
  const glm::vec3 p = renderDef.Camera.CameraFrom + d * (depth * kMaskDepthUnit);
  const glm::vec4 c = m * glm::vec4(p, 1.0f);
  return c.z / c.w;
}

Image16Bit BuildCameraMask(const fileio::RoomImageOutput& roomImage, const std::vector<fileio::MaskRectangle>& masks) {
  Image16Bit result = ConvertPixelsToImage16Bit(roomImage.BackgroundImage.PixelData, "room background");
  if (masks.empty() || !roomImage.ImageMask) return result;
  const Image16Bit mask = ConvertPixelsToImage16Bit(roomImage.ImageMask->PixelData, "camera mask image");
  for (const fileio::MaskRectangle& r : masks) {
    result.ApplyMask(r.DestX, r.DestY, mask, Rect{r.SrcX, r.SrcY, r.SrcX + r.Width, r.SrcY + r.Height});
  }
  return result;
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
    const std::vector<uint16_t> transparent(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    entity.SetTexture(transparent);
    return;
  }
  const Image16Bit picture = BuildCameraMask(roomImage, masks);
  std::vector<float> vertices = BuildCameraMaskDepthBuffer(roomImage, masks, renderDef);
  entity.SetTexture(picture.GetPixelsForRendering());
  entity.SetMesh(std::move(vertices));
}

}  // namespace dh::render
