#pragma once
// The view camera: where the current room camera stands, what it looks at and its field of view.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace dh::render {

struct Camera {
  glm::vec3 CameraFrom{0.0f};
  glm::vec3 CameraTo{0.0f};
  glm::vec3 CameraUp{0.0f, -1.0f, 0.0f};  // world Y points down
  float CameraFov = 60.0f;                 // degrees, vertical

  // Position, target and field of view change with the room camera; the up vector never does.
  void Update(glm::vec3 from, glm::vec3 to, float fovDegrees);
  // Right-handed look-at: the view direction maps to -Z.
  glm::mat4 BuildViewMatrix() const;
  // Unit vector from the position towards the target.
  glm::vec3 GetDirection() const;
};

Camera NewCamera(glm::vec3 from, glm::vec3 to, glm::vec3 up);

}  // namespace dh::render
