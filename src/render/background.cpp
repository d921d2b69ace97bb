/*
 * Builds the camera picture's quad directly in normalised device coordinates, so it fills the view
 * wherever the camera stands.
 */
#include "render/background.hpp"

#include <array>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "geometry/quad.hpp"

namespace dh::render {

std::vector<float> buildFullScreenQuad() {
  constexpr float z = kBackgroundQuadDepth;
  // Corners and texture coordinates pair up by index, so both lists must keep the same order.
  return geometry::NewTexturedRectangle(
      {glm::vec3{-1.0f, 1.0f, z}, glm::vec3{-1.0f, -1.0f, z}, glm::vec3{1.0f, -1.0f, z}, glm::vec3{1.0f, 1.0f, z}},
      {glm::vec2{0.0f, 0.0f}, glm::vec2{0.0f, 1.0f}, glm::vec2{1.0f, 1.0f}, glm::vec2{1.0f, 0.0f}});
}

SceneEntity NewBackgroundImageEntity() {
  SceneEntity entity = NewSceneEntity();
  entity.SetMesh(buildFullScreenQuad());
  return entity;
}

}  // namespace dh::render
