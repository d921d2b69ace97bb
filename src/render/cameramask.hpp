#pragma once
// Camera masks: pieces of the pre-rendered background that stand in front of the 3D models. The
// pieces are drawn as quads at their own depth, so the depth test hides whatever models stand
// behind that scenery.
#include <vector>

#include "fileio/bin.hpp"
#include "fileio/rdt_pri.hpp"
#include "render/rgbapicture.hpp"
#include "render/sceneentity.hpp"

namespace dh::render {

struct RenderDef;

// Screen pixel to normalised device coordinates (320 x 240 screen, y pointing down).
float convertToScreenX(float x);
float convertToScreenY(float y);

// Normalised-device depth of the point `depth` x 32 world units in front of the camera along its
// view axis, with the renderer's current camera, view and projection. Depth 0 (the camera
// itself) gives -1, the near plane.
float normalizeMaskDepth(const RenderDef& renderDef, float depth);

// The mask texture: the background (a pixel of 0 transparent, every other opaque) with, inside
// every rectangle, the transparency of the mask picture at the rectangle's source position (a
// source outside the mask picture is transparent). Outside the rectangles the picture is never
// drawn (no quad covers it). Width x height 16-bit pixels, row-major, as uploaded; the width is
// the background's first row's. Works on the 16-bit words directly: the result is what composing
// through RGBAPicture and converting back gives, without the two 8-bit copies.
std::vector<uint16_t> BuildCameraMask(const fileio::RoomImageOutput& roomImage,
                                      const std::vector<fileio::MaskRectangle>& masks);
// One textured quad (30 floats) per rectangle, in list order, at the rectangle's depth.
std::vector<float> BuildCameraMaskDepthBuffer(const fileio::RoomImageOutput& roomImage,
                                              const std::vector<fileio::MaskRectangle>& masks,
                                              const RenderDef& renderDef);

// Rebuilds the mask entity for the camera just loaded; the view matrix must already be the new
// camera's. A camera without a mask picture gets a fully transparent texture and keeps the old
// quads, which then show and hide nothing.
void UpdateCameraImageMaskEntity(SceneEntity& entity, const RenderDef& renderDef,
                                 const fileio::RoomImageOutput& roomImage,
                                 const std::vector<fileio::MaskRectangle>& masks);

}  // namespace dh::render
