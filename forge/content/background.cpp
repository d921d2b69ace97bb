/*
 * Turns a room camera into its frame, 16-bit pixels and masks. A camera without a picture is
 * rendered from the room description; one with a picture takes colour and depth from two PNG files
 * laid over a render of the same view. That render supplies the object numbers, which are kept
 * only where both depths agree.
 */
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "content/room.hpp"
#include "formats/png_io.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

int cameraLine(const RoomDesc& room, size_t camera) { return room.cameras.at(camera).line; }

}  // namespace

base::Result<CameraPicture> CameraBackground(const RoomDesc& room, const RoomScene& scene, size_t camera,
                                             const std::string& contentDir) {
  const RoomCamera& cam = room.cameras.at(camera);
  if (cam.picture.empty()) return RenderRoomCamera(room, scene, camera);
  auto fail = [&](const std::string& msg) {
    return base::Error(fmt::format("{}:{}: {}", room.path, cameraLine(room, camera), msg));
  };
  const std::string picturePath = (fs::path(contentDir) / cam.picture).string();
  const std::string depthPath = (fs::path(contentDir) / cam.depthPicture).string();
  auto picture = LoadPNG(picturePath);
  if (!picture) return fail(picture.error().message);
  auto depth = LoadPNG16(depthPath);
  if (!depth) return fail(depth.error().message);
  for (const auto& [what, w, h] : {std::tuple{picturePath, picture->Width, picture->Height},
                                   std::tuple{depthPath, depth->Width, depth->Height}}) {
    // Checked before the pixel loop, which indexes both files by the frame's pixel number and
    // would read past the end of a smaller one.
    if (w != kScreenWidth || h != kScreenHeight)
      return fail(fmt::format("{} is {} x {}, a background is {} x {}", what, w, h, kScreenWidth, kScreenHeight));
  }

  CameraPicture pic;
  // The described room, rendered only to know which scenery each pixel shows.
  pic.frame = RenderScene(scene.scene, cam.spec);
  Frame& f = pic.frame;
  for (size_t i = 0; i < f.depth.size(); ++i) {
    const uint16_t d16 = depth->Pixels[i];
    // With a depthScale of 0.5 a stored 2000 becomes 1000; 0xFFFF stands for no finite depth.
    const float d = d16 == 0xFFFF ? std::numeric_limits<float>::infinity() : static_cast<float>(d16) * cam.depthScale;
    // Compared before the rendered depth is overwritten. The negated test also drops the object
    // when the difference is NaN, as with infinity minus infinity.
    if (f.object[i] >= 0 && !(std::abs(d - f.depth[i]) <= kRenderedDepthTolerance)) f.object[i] = -1;
    f.depth[i] = d;
    const uint8_t* rgba = &picture->Pixels[4 * i];
    f.color[i] = glm::vec3(rgba[0], rgba[1], rgba[2]) / 255.0f;
  }
  if (cam.dither) {
    pic.pixels = FrameToPixels16(f);
  } else {
    pic.pixels.assign(f.height, std::vector<uint16_t>(f.width));
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) pic.pixels[y][x] = PackColor16(f.color[f.Index(x, y)]);
  }
  pic.masks = BuildCameraMasks(f, scene.occluders);
  return pic;
}

}  // namespace dh::forge
