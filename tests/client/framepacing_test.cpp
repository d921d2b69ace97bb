#include <vector>

#include <gtest/gtest.h>

#include "client/framepacing.hpp"

namespace dh::client {
namespace {

TEST(client_FramePacing, CapPeriods) {
  EXPECT_DOUBLE_EQ(FramePeriodForMaxFps(120), 1.0 / 120);
  EXPECT_DOUBLE_EQ(FramePeriodForMaxFps(1), 1.0);
  EXPECT_DOUBLE_EQ(FramePeriodForMaxFps(0), 0.0);
}

TEST(client_FramePacing, FastFramesWaitForAFixedGrid) {
  FramePacer pacer;
  pacer.SetPeriod(0.01);
  EXPECT_DOUBLE_EQ(pacer.WaitBefore(5.0), 0.0);  // nothing presented yet
  pacer.Presented(5.0);
  // A frame drawn in 2 ms waits the other 8.
  EXPECT_NEAR(pacer.WaitBefore(5.002), 0.008, 1e-12);
  // Woken 1 ms late: the next deadline stays on the grid (5.02), it does not move to 5.021.
  pacer.Presented(5.011);
  EXPECT_NEAR(pacer.WaitBefore(5.012), 0.008, 1e-12);
  // Over 100 frames that each overshoot by 0.5 ms, the rate still averages the cap.
  double now = 5.011;
  for (int i = 0; i < 100; ++i) {
    now += pacer.WaitBefore(now) + 0.0005;
    pacer.Presented(now);
  }
  EXPECT_NEAR(now, 5.01 + 100 * 0.01 + 0.0005, 1e-9);
}

TEST(client_FramePacing, SlowFramesNeitherWaitNorRushToCatchUp) {
  FramePacer pacer;
  pacer.SetPeriod(0.01);
  pacer.Presented(1.0);
  // Slower than the period: no wait.
  EXPECT_DOUBLE_EQ(pacer.WaitBefore(1.015), 0.0);
  // Presented half a period late: the next deadline is still on the grid...
  pacer.Presented(1.015);
  EXPECT_NEAR(pacer.WaitBefore(1.015), 0.005, 1e-12);
  // ...but after a stall of several periods the grid restarts, so no burst of frames follows.
  pacer.Presented(1.5);
  EXPECT_NEAR(pacer.WaitBefore(1.5), 0.01, 1e-12);
}

TEST(client_FramePacing, NoCapNeverWaits) {
  FramePacer pacer;
  pacer.SetPeriod(0);
  for (double t : {0.0, 0.0001, 0.0002}) {
    EXPECT_DOUBLE_EQ(pacer.WaitBefore(t), 0.0);
    pacer.Presented(t);
  }
  // Turning the cap on later starts a fresh grid at the next present.
  pacer.SetPeriod(0.5);
  EXPECT_DOUBLE_EQ(pacer.WaitBefore(0.0003), 0.0);
  pacer.Presented(0.0003);
  EXPECT_NEAR(pacer.WaitBefore(0.0003), 0.5, 1e-12);
}

TEST(client_FramePacing, FullScreenPictureKeepsFourByThreeCentred) {
  struct Case {
    int w, h;
    Viewport want;
  };
  const std::vector<Case> cases = {
      {1024, 768, {0, 0, 1024, 768}},   // exactly 4:3
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {1280, 800, {107, 0, 1066, 800}},    // odd leftover: the extra pixel goes right
      {1280, 1024, {0, 32, 1280, 960}},    // tall: bars top and bottom
      {3840, 2160, {480, 0, 2880, 2160}},  // a scaled display's framebuffer
      {0, 0, {0, 0, 0, 0}},                // minimised
  };
  for (const Case& c : cases) EXPECT_EQ(LetterboxViewport(c.w, c.h), c.want) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace dh::client
