/*
 * Draws a frame into a small fixed-size framebuffer, then copies it to the window with nearest
 * filtering, enlarged by a whole factor where one fits. Begin saves the current viewport and
 * redirects drawing; Present restores both, asks NativeScaleRect for the destination and blits the
 * colour there. The begun_ flag pairs the two, so a Present with no Begin before it leaves GL
 * untouched.
 */
#include "render/nativescale.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "render/glapi.hpp"
#include "render/surface2d.hpp"

namespace dh::render {

std::optional<RenderScale> ParseRenderScale(std::string_view text) {
  if (text == "window") return RenderScale::Window;
  if (text == "native") return RenderScale::Native;
  return std::nullopt;
}

const char* RenderScaleName(RenderScale scale) { return scale == RenderScale::Native ? "native" : "window"; }

PixelRect NativeScaleRect(const PixelRect& view) {
  // Integer division rounds down and the tighter axis wins: a 1366 x 768 view gives min(4, 3) = 3,
  // so 960 x 720 placed 203 in and 24 up. A factor of 0 means the picture does not fit even once.
  const int factor = std::min(view.Width / kScreenImageWidth, view.Height / kScreenImageHeight);
  PixelRect shown;
  if (factor >= 1) {
    shown.Width = kScreenImageWidth * factor;
    shown.Height = kScreenImageHeight * factor;
  } else if (view.Width * kScreenImageHeight <= view.Height * kScreenImageWidth) {
    // Narrower than 4:3: the width decides.
    shown.Width = std::max(view.Width, 0);
    // A 200 x 200 view lands here, since 48000 <= 64000, and shows 200 x 150, raised by 25.
    shown.Height = shown.Width * kScreenImageHeight / kScreenImageWidth;
  } else {
    shown.Height = std::max(view.Height, 0);
    shown.Width = shown.Height * kScreenImageWidth / kScreenImageHeight;
  }
  shown.X = view.X + (view.Width - shown.Width) / 2;
  shown.Y = view.Y + (view.Height - shown.Height) / 2;
  return shown;
}

namespace {

void allocate(const GlTexture& texture, GLint internalFormat, GLenum format, GLenum type) {
  glBindTexture(GL_TEXTURE_2D, texture.Name());
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, kScreenImageWidth, kScreenImageHeight, 0, format, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // GL's default minifying filter expects mipmaps, and only level 0 exists here.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

}  // namespace

NativeTarget NativeTarget::New() {
  NativeTarget target;
  target.framebuffer_ = NewGlFramebuffer();
  target.colour_ = NewGlTexture();
  target.depth_ = NewGlTexture();
  allocate(target.colour_, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
  // The same depth format as the window's, so masks and models meet as they do there.
  allocate(target.depth_, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer_.Name());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colour_.Name(), 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, target.depth_.Name(), 0);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    base::Fatalf("The native render scale needs a 320 x 240 drawing target, which this OpenGL driver refuses "
                 "(status {:#x}); start without --render-scale native",
                 status);
  }
  return target;
}

void NativeTarget::Begin() {
  GLint view[4] = {};
  glGetIntegerv(GL_VIEWPORT, view);
  // Read before glViewport below overwrites it. A second Begin without a Present would save the
  // target's own viewport instead.
  windowView_ = {view[0], view[1], view[2], view[3]};
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Name());
  glViewport(0, 0, kScreenImageWidth, kScreenImageHeight);
  begun_ = true;
}

void NativeTarget::Present() {
  if (!begun_) return;
  begun_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(windowView_.X, windowView_.Y, windowView_.Width, windowView_.Height);
  // Blackens the bars that the blit leaves uncovered, so it has to come first.
  glClear(GL_COLOR_BUFFER_BIT);
  const PixelRect shown = NativeScaleRect(windowView_);
  // Only the read binding moves; the draw binding stays on the window, which makes the blit go
  // from target to window.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.Name());
  glBlitFramebuffer(0, 0, kScreenImageWidth, kScreenImageHeight, shown.X, shown.Y, shown.X + shown.Width,
                    shown.Y + shown.Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

}  // namespace dh::render
