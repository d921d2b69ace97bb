#pragma once
// The forged demo game in a temporary folder and a 1024 x 768 window with a 3.3 core context,
// with the engine's renderer and main-game state set up in it as the program does: what the room
// and frame benchmarks measure on. Needs an X display (run under xvfb-run).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "fileio/datatree.hpp"
#include "game/gamemain.hpp"
#include "game/player.hpp"
#include "program/maingame.hpp"
#include "program/roomload.hpp"
#include "program/screencontext.hpp"
#include "render/rendermain.hpp"

namespace dh::bench {

inline constexpr int kWindowWidth = 1024;
inline constexpr int kWindowHeight = 768;

// A clock the benchmark moves by hand, with no key held.
class StillInput : public client::InputSource {
 public:
  bool IsActive(client::Action) const override { return false; }
  double GetCurrentTime() const override { return now; }
  double GetTimeSinceLastFrame() const override { return frameSeconds; }
  double now = 10.0;
  double frameSeconds = 0;
};

// Standard output goes to /dev/null while one of these lives: room loads print a line each.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

// A folder the game can be started in: the demo forged by this build's forge into dir/data, and
// the shaders the program reads at start in dir/render. False (with the reason printed) on failure.
inline bool PrepareDemoFolder(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::remove_all(dir);
  fs::create_directories(dir / "render");
  const std::string forge = DH_BINARY_DIR "/duskhaven-forge";
  if (std::system((forge + " demo '" + dir.string() + "' >/dev/null 2>&1").c_str()) != 0) {
    std::fprintf(stderr, "forging the demo with %s failed\n", forge.c_str());
    return false;
  }
  for (const char* f : {"duskhaven.vert", "duskhaven.frag"}) {
    fs::copy_file(fs::path(DH_SOURCE_DIR) / "src/render" / f, dir / "render" / f,
                  fs::copy_options::overwrite_existing);
  }
  return true;
}

class DemoSession {
 public:
  // Forges the demo, opens the window and sets up the main game; false (with the reason printed)
  // when something is missing.
  bool Open() {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("dh_bench_" + std::to_string(getpid()));
    if (!PrepareDemoFolder(dir_)) return false;
    data = fileio::DataTree{dir_};
    if (glfwInit() != GLFW_TRUE) {
      std::fprintf(stderr, "no display: run under xvfb-run\n");
      return false;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    window = glfwCreateWindow(kWindowWidth, kWindowHeight, "Duskhaven", nullptr, nullptr);
    if (window == nullptr) {
      std::fprintf(stderr, "could not open a window with a 3.3 core context\n");
      return false;
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(0);
    const std::string shaders = DH_SOURCE_DIR "/src/render/";
    QuietStdout quiet;
    renderDef = render::initRendererWithShaders(kWindowWidth, kWindowHeight, shaders + "duskhaven.vert",
                                                shaders + "duskhaven.frag");
    session = program::NewGameSession();
    manager = program::NewGameStateManager(clock);
    manager.CurrentState = program::Screen::MainGame;
    text = program::LoadGameText(data, {});
    mainGame = program::NewMainGameStateInput(*renderDef, session, data, text);
    context.Session = &session;
    context.Text = &text;
    return true;
  }

  ~DemoSession() {
    mainGame = program::MainGameStateInput{};
    renderDef.reset();
    if (window != nullptr) glfwDestroyWindow(window);
    glfwTerminate();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Loads the room (file, script start-up, render lists) and then its first camera, as the two
  // main-game steps do.
  void EnterRoom(int64_t stage, int64_t room) {
    gameDef.StageId = stage;
    gameDef.RoomId = room;
    gameDef.CameraId = 0;
    QuietStdout quiet;
    program::loadRoomState(mainGame);
    program::loadCameraState(mainGame);
    gameDef.StateStatus = game::RoomLoadStep::RunGameLoop;
  }

  GLFWwindow* window = nullptr;
  StillInput clock;
  fileio::DataTree data;
  std::unique_ptr<render::RenderDef> renderDef;
  program::GameSession session;
  game::GameDef& gameDef = session.Game;
  program::GameStateManager manager;
  program::GameText text;
  program::ScreenContext context;
  program::MainGameStateInput mainGame;

 private:
  std::filesystem::path dir_;
};

// main() of a benchmark program that runs in a DemoSession: `prepare` runs once the session is
// open, before the benchmarks.
template <class Prepare>
int RunInDemoSession(int argc, char** argv, DemoSession*& session, Prepare prepare) {
  benchmark::Initialize(&argc, argv);
  DemoSession s;
  if (!s.Open()) return 1;
  session = &s;
  prepare(s);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  session = nullptr;
  return 0;
}

}  // namespace dh::bench
