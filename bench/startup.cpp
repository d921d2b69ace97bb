// Program start to the first title frame presented, next to the least a program can do to present
// one frame in the same window (startup/minimal_window.cpp). Each start is a new process in the
// forged demo's folder with startup/first_frame_exit.c preloaded, which ends the process right
// after the frame it waits for is presented: the game presents its first title frame with its
// second buffer swap (a frame's swap shows the frame before it), the reference with its first.
// Wall time, since start-up waits on the X server and the disk as much as on the CPU; the ratio
// game / reference is the counter "ratio" of BM_StartupVsWindow, whose turns alternate in one loop.
// Run under xvfb-run.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_session.hpp"
#include "median.hpp"

namespace {

std::filesystem::path g_folder;

// Seconds from fork to the end of a program that presented `presents` frames; negative when it
// failed.
double timeToFrame(const char* program, int presents) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(g_folder.c_str()) != 0) _exit(126);
    setenv("LD_PRELOAD", DH_FIRST_FRAME_EXIT, 1);
    setenv("DH_EXIT_AFTER_PRESENTS", std::to_string(presents).c_str(), 1);
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto t1 = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

void measure(benchmark::State& state, const char* program, int presents) {
  for (auto _ : state) {
    const double s = timeToFrame(program, presents);
    if (s < 0) {
      state.SkipWithError("the program did not present its frame");
      return;
    }
    state.SetIterationTime(s);
  }
}

void BM_GameStartup(benchmark::State& state) { measure(state, DH_BINARY_DIR "/duskhaven", 2); }
BENCHMARK(BM_GameStartup)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowStartup(benchmark::State& state) { measure(state, DH_MINIMAL_WINDOW, 1); }
BENCHMARK(BM_WindowStartup)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartupVsWindow(benchmark::State& state) {
  std::vector<double> game;
  std::vector<double> window;
  for (auto _ : state) {
    const double g = timeToFrame(DH_BINARY_DIR "/duskhaven", 2);
    const double w = timeToFrame(DH_MINIMAL_WINDOW, 1);
    if (g < 0 || w < 0) {
      state.SkipWithError("a program did not present its frame");
      return;
    }
    game.push_back(g * 1e3);
    window.push_back(w * 1e3);
  }
  const double g = dh::bench::Median(game);
  const double w = dh::bench::Median(window);
  state.counters["game_ms"] = g;
  state.counters["window_ms"] = w;
  state.counters["ratio"] = w > 0 ? g / w : 0;
}
BENCHMARK(BM_StartupVsWindow)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_folder = std::filesystem::temp_directory_path() / ("dh_bench_startup_" + std::to_string(getpid()));
  if (!dh::bench::PrepareDemoFolder(g_folder)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(g_folder, ec);
  return 0;
}
