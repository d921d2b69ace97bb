// A main-game frame of the forged demo's first room, camera 0 (background, masks, items, player,
// overlays and the room script's pass: everything runGameLoop does), next to an empty frame of
// the same window (clear and swap). Both end with a buffer swap, so the GL work is finished inside
// the timed frame. Times are the process's CPU time, llvmpipe's threads included; the ratio
// frame / empty is the counter "ratio" of BM_FrameVsEmpty, whose turns alternate in one loop.
// Run under xvfb-run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "demo_session.hpp"
#include "median.hpp"

namespace {

dh::bench::DemoSession* g_session = nullptr;
constexpr double kFrameSeconds = 1.0 / 60.0;

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void gameFrame() {
  auto& s = *g_session;
  s.clock.now += kFrameSeconds;
  s.clock.frameSeconds = kFrameSeconds;
  dh::program::handleMainGame(s.mainGame, s.manager);
  glfwSwapBuffers(s.window);
  glfwPollEvents();
}

void emptyFrame() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glfwSwapBuffers(g_session->window);
  glfwPollEvents();
}

void BM_GameFrame(benchmark::State& state) {
  for (auto _ : state) gameFrame();
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The same frame with the debug overlays hidden (F3), as a player who only plays sees it.
void BM_GameFrameWithoutOverlays(benchmark::State& state) {
  auto& render = *g_session->mainGame.MainGameRender;
  render.ShowDebugOverlays = false;
  for (auto _ : state) gameFrame();
  render.ShowDebugOverlays = true;
}
BENCHMARK(BM_GameFrameWithoutOverlays)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_EmptyFrame(benchmark::State& state) {
  for (auto _ : state) emptyFrame();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_FrameVsEmpty(benchmark::State& state) {
  std::vector<double> game;
  std::vector<double> empty;
  for (auto _ : state) {
    const double t0 = processCpuSeconds();
    gameFrame();
    const double t1 = processCpuSeconds();
    emptyFrame();
    const double t2 = processCpuSeconds();
    game.push_back((t1 - t0) * 1e6);
    empty.push_back((t2 - t1) * 1e6);
  }
  const double g = dh::bench::Median(game);
  const double e = dh::bench::Median(empty);
  state.counters["frame_us"] = g;
  state.counters["empty_us"] = e;
  state.counters["ratio"] = e > 0 ? g / e : 0;
}
BENCHMARK(BM_FrameVsEmpty)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  return dh::bench::RunInDemoSession(argc, argv, g_session, [](dh::bench::DemoSession& session) {
    session.EnterRoom(1, 0);
    // The first drawn frames upload what the room needs; they are not what a frame costs.
    for (int i = 0; i < 10; ++i) gameFrame();
  });
}
