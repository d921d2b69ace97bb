/*
 * Draws a camera's 16-bit background at twice its size and lays the room's floor-plan data over
 * it. PreviewRoomCamera first has PreviewFromPixels16 unpack and enlarge the picture, then paints
 * masks, switch zones, collision shapes and the caller's extra zones, in that order, so later
 * layers cover earlier ones. World outlines go through the camera projection and the near clip in
 * drawLine3D, mask outlines go straight to drawLine2D, and both end in putPixel, which clips to
 * the picture.
 */
#include "content/preview.hpp"

#include <algorithm>
#include <cmath>

#include "base/colour15.hpp"

namespace dh::forge {

namespace {

constexpr int kScale = 2;

// Blends rgb over the pixel by alpha / 255 and drops points outside the picture, so callers need
// no clipping of their own. With alpha 160 a channel of 64 over 200 gives (64 * 160 + 200 * 95) /
// 255 = 114.
void putPixel(RGBAImage& img, int x, int y, uint32_t rgb, int alpha = 255) {
  if (x < 0 || y < 0 || x >= img.Width || y >= img.Height) return;
  uint8_t* p = &img.Pixels[(static_cast<size_t>(y) * img.Width + x) * 4];
  for (int c = 0; c < 3; ++c) {
    int v = (rgb >> (16 - 8 * c)) & 0xFF;
    p[c] = static_cast<uint8_t>((v * alpha + p[c] * (255 - alpha)) / 255);
  }
  // The background is transparent where its raw value was 0; an overlay drawn there must still
  // show.
  p[3] = 255;
}

void drawLine2D(RGBAImage& img, glm::vec2 a, glm::vec2 b, uint32_t rgb) {
  // One step more than the longer axis has pixels: no gaps, and never a division by 0 for a single
  // point.
  int steps = static_cast<int>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))) + 1;
  // Bounds the loop for ends that project far outside the picture.
  steps = std::min(steps, 10000);
  for (int i = 0; i <= steps; ++i) {
    glm::vec2 p = a + (b - a) * (static_cast<float>(i) / steps);
    putPixel(img, static_cast<int>(p.x), static_cast<int>(p.y), rgb);
  }
}

// A world segment clipped to the space in front of the camera, drawn on the scaled picture.
void drawLine3D(RGBAImage& img, const CameraSpec& cam, glm::vec3 a, glm::vec3 b, uint32_t rgb) {
  glm::vec3 dir = glm::normalize(cam.to - cam.from);
  const float nearD = 32.0f;
  // Depths of both ends along the view direction; a segment wholly nearer than nearD is dropped.
  float da = glm::dot(a - cam.from, dir), db = glm::dot(b - cam.from, dir);
  if (da < nearD && db < nearD) return;
  // Moves the near end onto the plane at depth 32. With da = -68 and db = 132 the factor is 100 /
  // 200, the middle of the segment. After the test above at most one of these two lines applies,
  // so da and db still fit their points.
  if (da < nearD) a = a + (b - a) * ((nearD - da) / (db - da));
  if (db < nearD) b = b + (a - b) * ((nearD - db) / (da - db));
  glm::vec2 pa = ProjectToScreen(cam, a).pixel * static_cast<float>(kScale);
  glm::vec2 pb = ProjectToScreen(cam, b).pixel * static_cast<float>(kScale);
  drawLine2D(img, pa, pb, rgb);
}

void drawQuad3D(RGBAImage& img, const CameraSpec& cam, const std::array<glm::vec2, 4>& q, float y, uint32_t rgb) {
  for (int k = 0; k < 4; ++k) {
    glm::vec2 p = q[k], n = q[(k + 1) % 4];
    drawLine3D(img, cam, {p.x, y, p.y}, {n.x, y, n.y}, rgb);
  }
}

}  // namespace

RGBAImage PreviewFromPixels16(const std::vector<std::vector<uint16_t>>& rows, int scale) {
  RGBAImage img;
  img.Height = static_cast<int>(rows.size()) * scale;
  // The first row sets the width, so no other row may be shorter.
  img.Width = rows.empty() ? 0 : static_cast<int>(rows[0].size()) * scale;
  img.Pixels.assign(static_cast<size_t>(img.Width) * img.Height * 4, 0);
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x) {
      // Each source pixel becomes a block of scale x scale: at scale 2, columns 4 and 5 both read
      // source column 2.
      uint16_t v = rows[y / scale][x / scale];
      uint8_t* p = &img.Pixels[(static_cast<size_t>(y) * img.Width + x) * 4];
      const base::Rgb8 c = base::UnpackColour15(v);
      p[0] = c.R;
      p[1] = c.G;
      p[2] = c.B;
      p[3] = v == 0 ? 0 : 255;
    }
  return img;
}

RGBAImage PreviewRoomCamera(const RoomDesc& room, size_t camera, const CameraPicture& picture,
                            const std::vector<SwitchZone>& zones, const std::vector<PreviewZone>& extra) {
  RGBAImage img = PreviewFromPixels16(picture.pixels, kScale);
  const CameraSpec& cam = room.cameras[camera].spec;

  // Mask coverage first, as a tint, so the outlines stay readable on top.
  MaskCoverage cov = ComputeMaskCoverage(picture.masks);
  for (int y = 0; y < img.Height; ++y)
    for (int x = 0; x < img.Width; ++x)
      if (cov.covered[static_cast<size_t>(y / kScale) * kScreenWidth + x / kScale] && ((x + y) & 3) == 0)
        putPixel(img, x, y, 0xFF40FF, 160);
  for (const MaskGroup& g : picture.masks.groups)
    for (const MaskPiece& p : g.pieces) {
      // Piece positions count from their group's. A group at 100 with a piece at 8, 16 wide, gives
      // x0 = 216 and x1 = 247, the last column inside it.
      float x0 = static_cast<float>((g.destX + p.destX) * kScale), y0 = static_cast<float>((g.destY + p.destY) * kScale);
      float x1 = x0 + p.width * kScale - 1, y1 = y0 + p.height * kScale - 1;
      uint32_t c = 0xC040C0;
      drawLine2D(img, {x0, y0}, {x1, y0}, c);
      drawLine2D(img, {x1, y0}, {x1, y1}, c);
      drawLine2D(img, {x1, y1}, {x0, y1}, c);
      drawLine2D(img, {x0, y1}, {x0, y0}, c);
    }

  for (const SwitchZone& z : zones) {
    std::array<glm::vec2, 4> q;
    for (int k = 0; k < 4; ++k) q[k] = glm::vec2(z.quad[k]);
    bool own = z.cam0 == static_cast<int>(camera);
    // Zones that lead out of other cameras are skipped.
    if (!own) continue;
    float y = z.floor == 1 ? -1800.0f : 0.0f;
    drawQuad3D(img, cam, q, y, z.floor == 255 ? 0x40FFA0 : 0x40E0FF);
  }
  for (const RoomShape& s : room.shapes) {
    uint32_t c = 0xFF3030;
    if (s.shape == 11 || s.shape == 12) c = 0xFF9020;
    if (s.shape == 9 || s.shape == 10) c = 0xFFFF30;
    // Shapes that exist on floor 0 are drawn at ground height, others one level of 1800 up; up is
    // negative Y.
    float y = (s.floors & 1) ? 0.0f : -1800.0f;
    std::array<glm::vec2, 4> q = {glm::vec2(s.x, s.z), glm::vec2(s.x, s.z + s.d), glm::vec2(s.x + s.w, s.z + s.d),
                                  glm::vec2(s.x + s.w, s.z)};
    // Round shapes become 32 chords. Shape 6 takes its width for both axes, 7 and 8 use width and
    // depth.
    if (s.shape == 6 || s.shape == 7 || s.shape == 8) {
      glm::vec2 c0(s.x + s.w / 2.0f, s.z + (s.shape == 6 ? s.w : s.d) / 2.0f);
      glm::vec2 r(s.w / 2.0f, (s.shape == 6 ? s.w : s.d) / 2.0f);
      for (int k = 0; k < 32; ++k) {
        float a0 = 6.2831853f * k / 32, a1 = 6.2831853f * (k + 1) / 32;
        drawLine3D(img, cam, {c0.x + r.x * std::cos(a0), y, c0.y + r.y * std::sin(a0)},
                   {c0.x + r.x * std::cos(a1), y, c0.y + r.y * std::sin(a1)}, c);
      }
    } else if (s.shape >= 1 && s.shape <= 3) {
      glm::vec2 A = q[0], B = q[1], C = q[2], E = q[3];
      // Each triangle leaves out one corner of the rectangle: 1 drops A, 2 drops E, 3 drops B.
      // addPrism in room.cpp makes the same choice, and the two must agree.
      std::array<glm::vec2, 3> t = s.shape == 1 ? std::array<glm::vec2, 3>{B, C, E}
                                   : s.shape == 2 ? std::array<glm::vec2, 3>{A, B, C}
                                                  : std::array<glm::vec2, 3>{A, C, E};
      for (int k = 0; k < 3; ++k)
        drawLine3D(img, cam, {t[k].x, y, t[k].y}, {t[(k + 1) % 3].x, y, t[(k + 1) % 3].y}, c);
    } else {
      drawQuad3D(img, cam, q, y, c);
    }
  }
  for (const PreviewZone& z : extra) drawQuad3D(img, cam, z.quad, z.y, z.rgb);
  return img;
}

}  // namespace dh::forge
