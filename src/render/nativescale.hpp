#pragma once
// The picture at the backgrounds' own size: with the native render scale every frame (the 3D
// scene, the layer over it and the menu pages) is drawn into a 320 x 240 target and then shown
// magnified by a whole number where the window allows, centred, each picture pixel a square
// block of window pixels. Pixel-art players prefer it to the scene drawn at the window's size.
#include <optional>
#include <string_view>

#include "render/globject.hpp"

namespace dh::render {

enum class RenderScale {
  Window,  // the scene is drawn at the window's size (the default)
  Native,  // drawn at 320 x 240, then magnified
};

// "window" or "native"; nothing for anything else.
std::optional<RenderScale> ParseRenderScale(std::string_view text);
const char* RenderScaleName(RenderScale scale);

// A rectangle of window pixels, from the bottom left as OpenGL counts.
struct PixelRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const PixelRect&) const = default;
};

// Where a 320 x 240 picture shows inside the view: the largest whole magnification that fits,
// centred; a view smaller than the picture gets it shrunk to fit, keeping its 4:3 shape.
PixelRect NativeScaleRect(const PixelRect& view);

// The 320 x 240 colour and depth target and the frame around it.
class NativeTarget {
 public:
  // Makes the target in the current context; ends the program if the driver cannot draw into it.
  static NativeTarget New();

  // Draws go to the target from here: its framebuffer and a 320 x 240 viewport. The window's
  // viewport is kept for Present.
  void Begin();
  // Back to the window's framebuffer and viewport: clears it black and shows the target's
  // picture magnified into NativeScaleRect of the viewport, nearest neighbour.
  void Present();

 private:
  GlFramebuffer framebuffer_;
  GlTexture colour_;
  GlTexture depth_;
  PixelRect windowView_;
  bool begun_ = false;
};

}  // namespace dh::render
