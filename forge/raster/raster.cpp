/*
 * Draws a scene into a frame in software and converts the result to 16-bit pixels. Each triangle
 * is projected, clipped at the near plane, split into a fan and tested per pixel against the depth
 * buffer, and pixels that pass are shaded from a procedural pattern, point lights and fog. Colour,
 * depth and object id are written together, so the three buffers always describe the same surface.
 * Depth is distance along the view axis, which the mask builder relies on when it reads the frame.
 * Projecting single points goes through the same two camera matrices as drawing.
 */
#include "raster/raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "base/colour15.hpp"

namespace dh::forge {

namespace {

constexpr float kNear = 16.0f;
constexpr float kFar = 45000.0f;

// Value noise on an integer lattice: deterministic (no global random state) so that forging
// twice gives identical bytes.
float hash2(int x, int y) {
  // Negative coordinates wrap to large unsigned values, and unsigned overflow is well defined, so
  // lattice points left of or above zero hash as repeatably as the others.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// Blends the hashes of the four surrounding lattice points. Using floor instead of a plain cast
// keeps the fractions in 0..1 for negative input: x = -0.25 gives cell -1 and fraction 0.75. The
// cubic easing flattens the slope at cell borders, which would otherwise show as creases.
float valueNoise(float x, float y) {
  int xi = static_cast<int>(std::floor(x));
  int yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hash2(xi, yi), b = hash2(xi + 1, yi), c = hash2(xi, yi + 1), d = hash2(xi + 1, yi + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// The weights add up to 1, so the sum stays within 0..1 like the noise it is built from.
float fbm(float x, float y) {
  return 0.5f * valueNoise(x, y) + 0.3f * valueNoise(x * 2.1f, y * 2.1f) +
         0.2f * valueNoise(x * 4.3f, y * 4.3f);
}

glm::vec3 albedo(const Material& m, glm::vec2 uv) {
  float s = std::max(m.scale, 1.0f);
  float u = uv.x / s, v = uv.y / s;
  switch (m.pattern) {
    case Pattern::kPlain:
      return m.color * (0.92f + 0.08f * valueNoise(uv.x / 300.0f, uv.y / 300.0f));
    case Pattern::kTiles: {
      float fu = u - std::floor(u), fv = v - std::floor(v);
      float grout = 0.035f;
      if (fu < grout || fv < grout) return m.color2;
      float tint = 0.85f + 0.15f * hash2(static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v)));
      return m.color * tint * (0.93f + 0.07f * valueNoise(uv.x / 90.0f, uv.y / 90.0f));
    }
    case Pattern::kPlanks: {
      // Boards are a quarter of the scale wide, with staggered butt joints.
      float row = std::floor(v * 4.0f);
      float fv = v * 4.0f - row;
      // The hash depends on the row alone, so a whole row shifts by one amount. Boards are 3 units
      // long here, hence a shift of 0 to 3 can put the joint anywhere along a board.
      float along = u + hash2(static_cast<int>(row), 7) * 3.0f;
      float fu = along / 3.0f - std::floor(along / 3.0f);
      if (fv < 0.06f || fu < 0.01f) return m.color2;
      float grain = 0.8f + 0.2f * std::sin(uv.x / 23.0f + 6.0f * valueNoise(uv.x / 400.0f, row * 3.1f));
      return m.color * grain * (0.85f + 0.15f * hash2(static_cast<int>(row), static_cast<int>(along / 3.0f)));
    }
    case Pattern::kBricks: {
      float row = std::floor(v * 2.0f);
      float fv = v * 2.0f - row;
      // Odd rows move by half a brick. A negative odd row gives a remainder of -1, which is also
      // not 0, so the bond continues across the origin.
      float shifted = u + (static_cast<int>(row) % 2 == 0 ? 0.0f : 0.5f);
      float fu = shifted - std::floor(shifted);
      if (fv < 0.05f || fu < 0.025f) return m.color2;
      float tint = 0.8f + 0.2f * hash2(static_cast<int>(std::floor(shifted)), static_cast<int>(row));
      return m.color * tint * (0.85f + 0.15f * fbm(uv.x / 60.0f, uv.y / 60.0f));
    }
    case Pattern::kStone:
      return glm::mix(m.color2, m.color, 0.35f + 0.65f * fbm(u * 3.0f, v * 3.0f));
    case Pattern::kCarpet: {
      float du = std::abs((u - std::floor(u)) - 0.5f), dv = std::abs((v - std::floor(v)) - 0.5f);
      float diamond = du + dv;
      float weave = 0.9f + 0.1f * std::sin(uv.x / 9.0f) * std::sin(uv.y / 9.0f);
      // The sum is 0 at the cell centre and 0.5 at the middle of each cell edge, so this band
      // outlines a diamond that touches its neighbours.
      return (diamond > 0.42f && diamond < 0.5f ? m.color2 : m.color) * weave;
    }
    case Pattern::kMetal:
      // Noise stretched along u and tight along v gives brushed streaks.
      return m.color * (0.8f + 0.2f * valueNoise(uv.x / 500.0f, uv.y / 12.0f));
  }
  return m.color;
}

struct ClipVertex {
  glm::vec4 clip;
  glm::vec3 world;
  glm::vec3 normal;
  glm::vec2 uv;
};

ClipVertex lerpVertex(const ClipVertex& a, const ClipVertex& b, float t) {
  return {glm::mix(a.clip, b.clip, t), glm::mix(a.world, b.world, t), glm::mix(a.normal, b.normal, t),
          glm::mix(a.uv, b.uv, t)};
}

// Sutherland-Hodgman against the near plane (clip z >= -w). Far-plane clipping is not needed:
// rooms are far smaller than the far plane.
std::vector<ClipVertex> clipNear(const std::array<ClipVertex, 3>& in) {
  // Yields no vertices when the triangle is wholly behind the plane, three or four when it is cut,
  // and the original three when it is wholly in front.
  std::vector<ClipVertex> out;
  for (int i = 0; i < 3; ++i) {
    const ClipVertex& a = in[i];
    const ClipVertex& b = in[(i + 1) % 3];
    float da = a.clip.z + a.clip.w, db = b.clip.z + b.clip.w;
    if (da >= 0) out.push_back(a);
    // The signed distances differ in sign here, so the divisor is never zero. With da = 3 and db =
    // -1 the cut lies at t = 0.75.
    if ((da >= 0) != (db >= 0)) out.push_back(lerpVertex(a, b, da / (da - db)));
  }
  return out;
}

glm::vec3 shade(const Scene& scene, const Material& m, const glm::vec3& world, glm::vec3 normal,
                const glm::vec2& uv, const glm::vec3& eye) {
  glm::vec3 base = albedo(m, uv);
  normal = glm::normalize(normal);
  // Surfaces are lit from whichever side faces the camera: rooms are seen from inside.
  if (glm::dot(normal, eye - world) < 0) normal = -normal;
  glm::vec3 light = scene.ambient;
  // A soft sky term: faces looking up (toward -Y) catch a little more ambient than walls.
  light *= 0.85f + 0.3f * std::max(0.0f, -normal.y);
  for (const PointLight& l : scene.lights) {
    glm::vec3 d = l.pos - world;
    float dist = glm::length(d);
    if (dist < 1e-3f || dist > l.range) continue;
    float lambert = std::max(0.0f, glm::dot(normal, d / dist));
    // Squaring makes the light fade smoothly to zero at its range; at half range a quarter is
    // left.
    float fall = 1.0f - dist / l.range;
    light += l.color * lambert * fall * fall;
  }
  // A fully emissive material shows its plain colour, without pattern or lighting, though fog
  // still applies.
  glm::vec3 c = base * light * (1.0f - m.emissive) + m.color * m.emissive;
  float viewDist = glm::length(world - eye);
  if (viewDist > scene.fogStart) {
    float f = std::min(1.0f, (viewDist - scene.fogStart) / std::max(1.0f, scene.fogEnd - scene.fogStart));
    c = glm::mix(c, scene.fogColor, f);
  }
  return glm::clamp(c, glm::vec3(0.0f), glm::vec3(1.0f));
}

}  // namespace

// The field drops its low 7 bits first: 15360 becomes 120, giving 2 * atan(1) = 90 degrees. Values
// below 128 become 0 and return the limit of 180 instead of dividing by zero.
float CameraFovDegrees(uint16_t distanceToScreen) {
  int d = distanceToScreen >> 7;
  if (d == 0) return 180.0f;
  float rad = static_cast<float>(2.0 * std::atan(120.0 / static_cast<double>(d)));
  return rad * 180.0f / static_cast<float>(M_PI);
}

glm::mat4 CameraViewMatrix(const CameraSpec& cam) {
  // World Y points down, so up is -Y. The view direction must be neither zero nor parallel to Y,
  // or no sideways axis can be derived.
  return glm::lookAt(cam.from, cam.to, glm::vec3(0.0f, -1.0f, 0.0f));
}

glm::mat4 CameraProjectionMatrix(const CameraSpec& cam) {
  float fovRad = CameraFovDegrees(cam.distanceToScreen) * 3.1415927f / 180.0f;
  float aspect = static_cast<float>(1024.0 / 768.0);
  return glm::perspective(fovRad, aspect, kNear, kFar);
}

Projected ProjectToScreen(const CameraSpec& cam, const glm::vec3& world) {
  glm::vec4 c = CameraProjectionMatrix(cam) * CameraViewMatrix(cam) * glm::vec4(world, 1.0f);
  Projected p;
  p.viewDepth = c.w;
  // Tests the near plane only; a point beyond the screen's edges still counts as visible.
  p.visible = c.z >= -c.w && c.w > 0;
  if (c.w != 0) {
    p.pixel = {(c.x / c.w + 1.0f) * 0.5f * kScreenWidth, (1.0f - c.y / c.w) * 0.5f * kScreenHeight};
  }
  return p;
}

Frame RenderScene(const Scene& scene, const CameraSpec& cam) {
  Frame f;
  const size_t n = static_cast<size_t>(f.width) * f.height;
  f.color.assign(n, scene.fogColor);
  f.depth.assign(n, std::numeric_limits<float>::infinity());
  f.object.assign(n, -1);
  const glm::mat4 vp = CameraProjectionMatrix(cam) * CameraViewMatrix(cam);

  for (const Triangle& tri : scene.triangles) {
    std::array<ClipVertex, 3> cv;
    for (int i = 0; i < 3; ++i) {
      cv[i] = {vp * glm::vec4(tri.v[i].pos, 1.0f), tri.v[i].pos, tri.v[i].normal, tri.v[i].uv};
    }
    std::vector<ClipVertex> poly = clipNear(cv);
    if (poly.size() < 3) continue;
    const Material& mat = scene.materials.at(tri.material);

    // Screen positions plus 1/w, and attributes divided by w for perspective-correct lerp.
    struct Screen {
      glm::vec2 p;
      float invW;
      glm::vec3 worldW, normalW;
      glm::vec2 uvW;
    };
    std::vector<Screen> sv;
    for (const ClipVertex& v : poly) {
      // After clipping, w is about kNear or more, so this cannot divide by zero.
      float invW = 1.0f / v.clip.w;
      sv.push_back({{(v.clip.x * invW + 1.0f) * 0.5f * f.width, (1.0f - v.clip.y * invW) * 0.5f * f.height},
                    invW, v.world * invW, v.normal * invW, v.uv * invW});
    }
    // Fan-triangulate the clipped polygon.
    for (size_t k = 1; k + 1 < sv.size(); ++k) {
      const Screen& a = sv[0];
      const Screen& b = sv[k];
      const Screen& c = sv[k + 1];
      // Twice the signed area. Dividing the weights by it makes them positive inside for either
      // winding, so triangles are drawn from both sides.
      float area = (b.p.x - a.p.x) * (c.p.y - a.p.y) - (b.p.y - a.p.y) * (c.p.x - a.p.x);
      if (std::abs(area) < 1e-9f) continue;
      int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.p.x, b.p.x, c.p.x}))));
      int x1 = std::min(f.width - 1, static_cast<int>(std::ceil(std::max({a.p.x, b.p.x, c.p.x}))));
      int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.p.y, b.p.y, c.p.y}))));
      int y1 = std::min(f.height - 1, static_cast<int>(std::ceil(std::max({a.p.y, b.p.y, c.p.y}))));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          glm::vec2 q(x + 0.5f, y + 0.5f);
          float w0 = ((c.p.x - b.p.x) * (q.y - b.p.y) - (c.p.y - b.p.y) * (q.x - b.p.x)) / area;
          float w1 = ((a.p.x - c.p.x) * (q.y - c.p.y) - (a.p.y - c.p.y) * (q.x - c.p.x)) / area;
          float w2 = 1.0f - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          float invW = w0 * a.invW + w1 * b.invW + w2 * c.invW;
          if (invW <= 0) continue;
          // 1/w is linear across the screen while w is not: halfway between depths 100 and 300
          // this gives 150, not 200.
          float depth = 1.0f / invW;
          size_t idx = f.Index(x, y);
          // On equal depth the earlier triangle stays, so scene order decides between coplanar
          // surfaces.
          if (depth >= f.depth[idx]) continue;
          glm::vec3 world = (w0 * a.worldW + w1 * b.worldW + w2 * c.worldW) * depth;
          glm::vec3 normal = (w0 * a.normalW + w1 * b.normalW + w2 * c.normalW) * depth;
          glm::vec2 uv = (w0 * a.uvW + w1 * b.uvW + w2 * c.uvW) * depth;
          f.depth[idx] = depth;
          f.object[idx] = tri.object;
          f.color[idx] = shade(scene, mat, world, normal, uv, cam.from);
        }
      }
    }
  }
  return f;
}

uint16_t PackColor16(const glm::vec3& rgb) { return base::PackOpaqueColour15Nearest(rgb.r, rgb.g, rgb.b); }

std::vector<std::vector<uint16_t>> FrameToPixels16(const Frame& frame) {
  // An ordered dither hides the banding of 5-bit channels in the dim gradients of lit rooms.
  static constexpr float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<std::vector<uint16_t>> rows(frame.height, std::vector<uint16_t>(frame.width));
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      // Offsets run from -0.5 to +0.4375 of one 5-bit step, so dithering shifts a channel by no
      // more than half a level.
      float d = (kBayer[y & 3][x & 3] / 16.0f - 0.5f) / 31.0f;
      rows[y][x] = PackColor16(frame.color[frame.Index(x, y)] + glm::vec3(d));
    }
  }
  return rows;
}

}  // namespace dh::forge
