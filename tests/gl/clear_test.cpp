/*
 * Checks clearing and viewport handling in the GL context that the shared fixture provides. Clears
 * are verified by reading pixels back, the resize callback by querying GL state.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "client/windowhandler.hpp"
#include "support/glcontext.hpp"

namespace dh {
namespace {

using gl_Context = test::GLContextTest;

TEST_F(gl_Context, IsCoreProfile33OrLater) {
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  // Version 3.3 becomes 33 and 4.0 becomes 40, so a higher major version passes with any minor.
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST_F(gl_Context, ClearFillsTheWholeFramebuffer) {
  client::ClearScreen(1.0f, 0.0f, 0.0f);
  // Must be read before the next clear overwrites the same framebuffer.
  auto red = ReadFramebufferRGBA();
  client::ClearScreen(0.0f, 0.0f, 1.0f);
  auto blue = ReadFramebufferRGBA();
  // Two opposite corners and the centre, so a clear confined to one part would show.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{1023, 767}, std::pair{512, 384}}) {
    EXPECT_EQ(PixelAt(red, x, y), (std::vector<uint8_t>{255, 0, 0, 255})) << x << "," << y;
    EXPECT_EQ(PixelAt(blue, x, y), (std::vector<uint8_t>{0, 0, 255, 255})) << x << "," << y;
  }
}

TEST_F(gl_Context, ResizeCallbackSetsTheViewport) {
  client::resizeCallback(window, 640, 480);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 480);
}

}  // namespace
}  // namespace dh
