// Room loads of the forged demo: the room file (read, decoded, handed to the game), the room's
// start-up script and render lists, then the first camera (view, background picture and masks,
// switch zones), per room, from files already in the page cache. Times are the process's CPU time
// and wall time per load; run under xvfb-run.
#include <benchmark/benchmark.h>

#include "demo_session.hpp"

namespace {

dh::bench::DemoSession* g_session = nullptr;

void BM_RoomLoad(benchmark::State& state) {
  const int64_t room = state.range(0);
  g_session->EnterRoom(1, room);  // warms the page cache
  for (auto _ : state) {
    g_session->EnterRoom(1, room);
    glFinish();
  }
}
BENCHMARK(BM_RoomLoad)->ArgName("room")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  return dh::bench::RunInDemoSession(argc, argv, g_session, [](dh::bench::DemoSession&) {});
}
