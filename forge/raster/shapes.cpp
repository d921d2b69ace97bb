/*
 * Turns simple solids into triangles appended to a scene's list, each carrying the material and
 * object id that the caller passes. Flat faces go through AddQuad, which derives one normal and
 * the texture coordinates from the corner positions alone, so the order of corners decides both.
 * Boxes are made of such quads, ramps of quads plus triangles for the tapering sides, and
 * cylinders write their own vertices to get smooth normals. Nothing is merged or looked up, so the
 * calls can come in any order.
 */
#include "raster/shapes.hpp"

#include <cmath>

namespace dh::forge {

// The normal is the cross product of a->b and a->d: edges along +X and +Z give (0, -1, 0), which
// is up. It is measured at corner a only, so the four corners should lie in one plane. If the
// cross product is zero, the normal falls back to up instead of dividing by zero.
void AddQuad(Scene& scene, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, uint16_t material,
             int32_t object) {
  glm::vec3 n = glm::cross(b - a, d - a);
  float len = glm::length(n);
  n = len > 0 ? n / len : glm::vec3(0, -1, 0);
  glm::vec3 ue = b - a, ve = d - a;
  float ul = glm::length(ue), vl = glm::length(ve);
  glm::vec3 un = ul > 0 ? ue / ul : glm::vec3(1, 0, 0);
  glm::vec3 vn = vl > 0 ? ve / vl : glm::vec3(0, 0, 1);
  auto uv = [&](glm::vec3 p) { return glm::vec2(glm::dot(p - a, un), glm::dot(p - a, vn)); };
  Vertex va{a, n, uv(a)}, vb{b, n, uv(b)}, vc{c, n, uv(c)}, vd{d, n, uv(d)};
  scene.triangles.push_back({{va, vb, vc}, material, object});
  scene.triangles.push_back({{va, vc, vd}, material, object});
}

// Y points down, so lo.y is the top of the box. The digits in a corner's name choose lo (0) or hi
// (1) for x, y and z: p101 is (hi.x, lo.y, hi.z). A skip of 8 drops the underside, and 12 drops
// top and underside.
void AddBox(Scene& scene, glm::vec3 lo, glm::vec3 hi, uint16_t material, int32_t object, uint8_t skip) {
  glm::vec3 p000(lo.x, lo.y, lo.z), p100(hi.x, lo.y, lo.z), p010(lo.x, hi.y, lo.z), p110(hi.x, hi.y, lo.z);
  glm::vec3 p001(lo.x, lo.y, hi.z), p101(hi.x, lo.y, hi.z), p011(lo.x, hi.y, hi.z), p111(hi.x, hi.y, hi.z);
  if (!(skip & 1)) AddQuad(scene, p001, p000, p010, p011, material, object);   // -X
  if (!(skip & 2)) AddQuad(scene, p100, p101, p111, p110, material, object);   // +X
  if (!(skip & 4)) AddQuad(scene, p000, p100, p101, p001, material, object);   // -Y (top)
  if (!(skip & 8)) AddQuad(scene, p010, p011, p111, p110, material, object);   // +Y (bottom)
  if (!(skip & 16)) AddQuad(scene, p000, p010, p110, p100, material, object);  // -Z
  if (!(skip & 32)) AddQuad(scene, p001, p101, p111, p011, material, object);  // +Z
}

void AddCylinder(Scene& scene, float cx, float cz, float rx, float rz, float yTop, float yBottom,
                 uint16_t material, int32_t object, int segments, bool capTop) {
  const float twoPi = 6.2831853f;
  // Texture width of one segment, from the circumference of a circle with the mean radius: rx = rz
  // = 100 and 24 segments give about 26.2 units.
  float perimeterStep = twoPi * 0.5f * (rx + rz) / segments;
  for (int i = 0; i < segments; ++i) {
    float a0 = twoPi * i / segments, a1 = twoPi * (i + 1) / segments;
    // Dividing by the half-axes gives the true normal of an ellipse, so neither may be zero. With
    // rx 200 and rz 100, the 45 degree point gets about (0.45, 0, 0.89), leaning towards the short
    // axis.
    glm::vec3 n0(std::cos(a0) / rx, 0, std::sin(a0) / rz), n1(std::cos(a1) / rx, 0, std::sin(a1) / rz);
    n0 = glm::normalize(n0);
    n1 = glm::normalize(n1);
    glm::vec3 t0(cx + rx * std::cos(a0), yTop, cz + rz * std::sin(a0));
    glm::vec3 t1(cx + rx * std::cos(a1), yTop, cz + rz * std::sin(a1));
    glm::vec3 b0(t0.x, yBottom, t0.z), b1(t1.x, yBottom, t1.z);
    float u0 = perimeterStep * i, u1 = perimeterStep * (i + 1);
    Vertex vt0{t0, n0, {u0, yTop}}, vt1{t1, n1, {u1, yTop}}, vb0{b0, n0, {u0, yBottom}}, vb1{b1, n1, {u1, yBottom}};
    scene.triangles.push_back({{vt0, vt1, vb1}, material, object});
    scene.triangles.push_back({{vt0, vb1, vb0}, material, object});
    if (capTop) {
      glm::vec3 up(0, -1, 0);
      Vertex c{{cx, yTop, cz}, up, {cx, cz}};
      Vertex e0{t0, up, {t0.x, t0.z}}, e1{t1, up, {t1.x, t1.z}};
      scene.triangles.push_back({{c, e0, e1}, material, object});
    }
  }
}

void AddRamp(Scene& scene, float x0, float z0, float x1, float z1, float height, int axis,
             uint16_t topMaterial, uint16_t sideMaterial, int32_t object) {
  // Height (negative Y) at each floor corner.
  auto h = [&](float x, float z) {
    // The result is used directly as Y, so a ramp that rises needs a negative height. Axis 0 with
    // x from 0 to 1000 and height -600 gives 0 at x0 and -600 at x1. The rectangle must have some
    // length along the chosen axis, or this divides by zero.
    switch (axis) {
      case 0: return height * (x - x0) / (x1 - x0);
      case 1: return height * (x1 - x) / (x1 - x0);
      case 2: return height * (z - z0) / (z1 - z0);
      default: return height * (z1 - z) / (z1 - z0);
    }
  };
  glm::vec3 a(x0, h(x0, z0), z0), b(x1, h(x1, z0), z0), c(x1, h(x1, z1), z1), d(x0, h(x0, z1), z1);
  AddQuad(scene, a, b, c, d, topMaterial, object);
  // Side walls down to the floor wherever the top is raised.
  auto side = [&](glm::vec3 p, glm::vec3 q) {
    if (p.y == 0 && q.y == 0) return;
    glm::vec3 pf(p.x, 0, p.z), qf(q.x, 0, q.z);
    // Here p already lies on the floor, so the wall is a triangle. AddQuad would get a and d at
    // the same point and fall back to the upward normal, so the normal is computed here from the
    // three real corners.
    if (p.y == 0) {
      scene.triangles.push_back({{{p, {0, 0, 0}, {0, 0}}, {q, {0, 0, 0}, {1, 0}}, {qf, {0, 0, 0}, {1, 1}}}, sideMaterial, object});
      glm::vec3 n = glm::normalize(glm::cross(q - p, qf - p));
      for (int k = 0; k < 3; ++k) scene.triangles.back().v[k].normal = n;
      return;
    }
    if (q.y == 0) {
      scene.triangles.push_back({{{p, {0, 0, 0}, {0, 0}}, {q, {0, 0, 0}, {1, 0}}, {pf, {0, 0, 0}, {0, 1}}}, sideMaterial, object});
      glm::vec3 n = glm::normalize(glm::cross(q - p, pf - p));
      for (int k = 0; k < 3; ++k) scene.triangles.back().v[k].normal = n;
      return;
    }
    AddQuad(scene, p, q, qf, pf, sideMaterial, object);
  };
  side(a, b);
  side(b, c);
  side(c, d);
  side(d, a);
}

}  // namespace dh::forge
