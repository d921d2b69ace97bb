#pragma once
// The full-screen background quad of the current camera.
#include <vector>

#include "render/sceneentity.hpp"

namespace dh::render {

inline constexpr float kBackgroundQuadDepth = 0.999f;

// Corners (-1, 1), (-1, -1), (1, -1), (1, 1) at depth 0.999 with texture coordinates (0, 0),
// (0, 1), (1, 1), (1, 0): screen corner 0 is the top-left and shows picture pixel (0, 0). The
// depth sits just inside the far end so mask quads and models can land in front of it.
std::vector<float> buildFullScreenQuad();

// A scene entity holding the full-screen quad; its texture is filled on each camera change.
SceneEntity NewBackgroundImageEntity();

}  // namespace dh::render
