#pragma once
// Fixture for tests that need a real OpenGL 3.3 core context: a hidden 1024x768 window made
// current for the test, and a read-back of what was drawn. Needs a display (Xvfb in CI).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace dh::test {

class GLContextTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_EQ(glfwInit(), GLFW_TRUE) << "glfwInit failed";
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window = glfwCreateWindow(kWidth, kHeight, "test", nullptr, nullptr);
    ASSERT_NE(window, nullptr) << "could not create a 3.3 core context";
    glfwMakeContextCurrent(window);
    glViewport(0, 0, kWidth, kHeight);
  }

  void TearDown() override {
    if (window != nullptr) glfwDestroyWindow(window);
    window = nullptr;
    glfwTerminate();
  }

  // The back buffer as RGBA bytes, bottom row first (GL's order).
  std::vector<uint8_t> ReadFramebufferRGBA() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // One pixel of ReadFramebufferRGBA's result, x from the left, y from the bottom.
  static std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& rgba, int x, int y) {
    size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }

  GLFWwindow* window = nullptr;
};

}  // namespace dh::test
