// A main-game frame of the forged demo's first room, camera 0 (background, masks, items, player,
// overlays and the room script's pass: everything runGameLoop does), next to an empty frame of
// the same window (clear and swap). Both end with a buffer swap, so the GL work is finished inside
// the timed frame. Times are the process's CPU time, llvmpipe's threads included; the ratio
// frame / empty is the counter "ratio" of BM_FrameVsEmpty, whose turns alternate in one loop.
//
// The floor is the least any frame of this game can cost: the same window, cleared, one
// full-window quad sampling one 320 x 240 8-bit RGBA texture through a shader with no branch,
// blending and depth off, swapped. BM_FramesVsFloor takes a turn of every kind of frame (title,
// inventory, main game with the overlays hidden and shown, the same with --render-scale native,
// empty) beside one of the floor in one loop and reports each kind's median over the floor's.
// Run under xvfb-run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_session.hpp"
#include "median.hpp"
#include "program/menus.hpp"
#include "render/rgbapicture.hpp"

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

// The menus the program shows, each with its own state manager so that entering one does not
// disturb the main game's.
struct Menus {
  dh::render::RGBAPicture page = dh::program::NewMenuPage();
  dh::program::MenuStateInput title;
  dh::program::InventoryStateInput inventory;
  dh::program::GameStateManager titleManager;
  dh::program::GameStateManager inventoryManager;
};
Menus* g_menus = nullptr;

void titleFrame() {
  dh::program::handleMainMenu(g_menus->title, g_menus->titleManager);
  glfwSwapBuffers(g_session->window);
  glfwPollEvents();
}

void inventoryFrame() {
  auto& s = *g_session;
  s.clock.now += kFrameSeconds;
  s.clock.frameSeconds = kFrameSeconds;
  dh::program::handleInventory(g_menus->inventory, g_menus->inventoryManager);
  glfwSwapBuffers(s.window);
  glfwPollEvents();
}

constexpr const char* kFloorVertex = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  uv = vec2(corner.x, 1.0 - corner.y);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kFloorFragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D picture;
out vec4 color;
void main() { color = texture(picture, uv); }
)";

GLuint compileStage(GLenum kind, const char* source) {
  const GLuint stage = glCreateShader(kind);
  glShaderSource(stage, 1, &source, nullptr);
  glCompileShader(stage);
  GLint ok = 0;
  glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(stage, sizeof log, nullptr, log);
    std::fprintf(stderr, "floor shader: %s\n", log);
    std::abort();
  }
  return stage;
}

// The floor's own GL objects, made once.
struct Floor {
  GLuint program = 0, vertexArray = 0, texture = 0;
  Floor() {
    program = glCreateProgram();
    const GLuint vs = compileStage(GL_VERTEX_SHADER, kFloorVertex);
    const GLuint fs = compileStage(GL_FRAGMENT_SHADER, kFloorFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glGenVertexArrays(1, &vertexArray);
    // A picture with every texel different, so no driver can treat it as one colour.
    std::vector<uint8_t> rgba(320 * 240 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 + i / 1280);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 320, 240, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  }
};
Floor* g_floor = nullptr;

void floorFrame() {
  // The engine keeps blending and depth on for its own frames: off only for this one.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(g_floor->program);
  glBindVertexArray(g_floor->vertexArray);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g_floor->texture);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glfwSwapBuffers(g_session->window);
  glfwPollEvents();
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void gameFrameWithoutOverlays() {
  auto& render = *g_session->mainGame.MainGameRender;
  render.ShowDebugOverlays = false;
  gameFrame();
  render.ShowDebugOverlays = true;
}

// The game frame with --render-scale native: drawn at 320 x 240, then magnified into the window.
void gameFrameNative(bool overlays) {
  auto& render = *g_session->mainGame.MainGameRender;
  auto& renderDef = *g_session->renderDef;
  render.ShowDebugOverlays = overlays;
  renderDef.SetRenderScale(dh::render::RenderScale::Native);
  renderDef.BeginFrame();
  auto& s = *g_session;
  s.clock.now += kFrameSeconds;
  s.clock.frameSeconds = kFrameSeconds;
  dh::program::handleMainGame(s.mainGame, s.manager);
  renderDef.EndFrame();
  glfwSwapBuffers(s.window);
  glfwPollEvents();
  renderDef.SetRenderScale(dh::render::RenderScale::Window);
  render.ShowDebugOverlays = true;
}
void gameFrameNativeWithoutOverlays() { gameFrameNative(false); }
void gameFrameNativeWithOverlays() { gameFrameNative(true); }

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

void BM_FloorFrame(benchmark::State& state) {
  for (auto _ : state) floorFrame();
}
BENCHMARK(BM_FloorFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_TitleFrame(benchmark::State& state) {
  for (auto _ : state) titleFrame();
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_InventoryFrame(benchmark::State& state) {
  for (auto _ : state) inventoryFrame();
}
BENCHMARK(BM_InventoryFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

double cpuMicroseconds(void (*frame)()) {
  const double t0 = processCpuSeconds();
  frame();
  return (processCpuSeconds() - t0) * 1e6;
}

// Counters: floor_us, the median of each kind of frame, and each over the floor ("x_title" etc.).
void BM_FramesVsFloor(benchmark::State& state) {
  struct Kind {
    const char* name;
    void (*frame)();
    std::vector<double> times;
  };
  std::vector<Kind> kinds = {{"title", titleFrame, {}},
                             {"inventory", inventoryFrame, {}},
                             {"game_no_overlays", gameFrameWithoutOverlays, {}},
                             {"game_overlays", gameFrame, {}},
                             {"game_native_no_overlays", gameFrameNativeWithoutOverlays, {}},
                             {"game_native_overlays", gameFrameNativeWithOverlays, {}},
                             {"empty", emptyFrame, {}}};
  std::vector<double> floor;
  for (auto _ : state) {
    floor.push_back(cpuMicroseconds(floorFrame));
    for (Kind& k : kinds) k.times.push_back(cpuMicroseconds(k.frame));
  }
  const double f = dh::bench::Median(floor);
  state.counters["floor_us"] = f;
  for (const Kind& k : kinds) {
    const double t = dh::bench::Median(k.times);
    state.counters[std::string(k.name) + "_us"] = t;
    state.counters[std::string("x_") + k.name] = f > 0 ? t / f : 0;
  }
}
BENCHMARK(BM_FramesVsFloor)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  return dh::bench::RunInDemoSession(argc, argv, g_session, [](dh::bench::DemoSession& session) {
    session.EnterRoom(1, 0);
    static Floor floor;
    g_floor = &floor;
    static Menus menus;
    g_menus = &menus;
    menus.title = dh::program::NewMenuStateInput(session.renderDef.get(), menus.page, session.data, 4);
    menus.inventory =
        dh::program::NewInventoryStateInput(session.renderDef.get(), menus.page, session.data, session.session.Inventory);
    menus.inventory.Context = &session.context;
    menus.titleManager = dh::program::NewGameStateManager(session.clock);
    menus.titleManager.CurrentState = dh::program::Screen::Title;
    menus.inventoryManager = dh::program::NewGameStateManager(session.clock);
    menus.inventoryManager.CurrentState = dh::program::Screen::Inventory;
    // The first drawn frames upload what each screen needs; they are not what a frame costs.
    for (int i = 0; i < 10; ++i) {
      gameFrame();
      titleFrame();
      inventoryFrame();
      floorFrame();
    }
  });
}
