/*
 * Keeps the room camera's pose and computes the view matrix and direction from it on each call, so
 * both follow Update at once.
 */
#include "render/camera.hpp"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace dh::render {

Camera NewCamera(glm::vec3 from, glm::vec3 to, glm::vec3 up) {
  Camera camera;
  camera.CameraFrom = from;
  camera.CameraTo = to;
  camera.CameraUp = up;
  camera.CameraFov = 60.0f;
  return camera;
}

void Camera::Update(glm::vec3 from, glm::vec3 to, float fovDegrees) {
  CameraFrom = from;
  CameraTo = to;
  CameraFov = fovDegrees;
}

glm::mat4 Camera::BuildViewMatrix() const { return glm::lookAtRH(CameraFrom, CameraTo, CameraUp); }

// Position and target must differ: a zero vector has no direction.
glm::vec3 Camera::GetDirection() const { return glm::normalize(CameraTo - CameraFrom); }

}  // namespace dh::render
