// Program entry: read the command line, check the data tree, open the window and run one state
// handler per frame until the window is asked to close.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/options.hpp"
#include "app/paths.hpp"
#include "audio/soundoutput.hpp"
#include "base/log.hpp"
#include "client/replay.hpp"
#include "client/screenshot.hpp"
#include "client/windowhandler.hpp"
#include "fileio/datatree.hpp"
#include "game/filevalidation.hpp"
#include "game/gamemain.hpp"
#include "game/player.hpp"
#include "gamestate.hpp"
#include "menustate.hpp"
#include "render/rendermain.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dh;

constexpr int kExitUsage = 2;

int usageError(const std::string& message) {
  fmt::print(stderr, "duskhaven: {}\n{}", message, app::UsageText());
  return kExitUsage;
}

// Everything the frame loop does besides running the state handlers.
struct Session {
  app::ProgramOptions Options;
  fs::path LaunchDir;

  // Files the user names are relative to the folder the program was started in. With --data they
  // are named in full in messages, so that they cannot be mistaken for places in the data.
  std::string UserPath(const std::string& path) const {
    return !Options.DataDir.empty() && fs::path(path).is_relative() ? (LaunchDir / path).string() : path;
  }
  // Screenshots go under the folder the program was started in, never into the data.
  std::string ScreenshotPath(std::chrono::system_clock::time_point when) const {
    return UserPath((fs::path("screenshots") / client::ScreenshotFileName(when)).string());
  }
};

// Why the folder cannot be the data root (the system's words), or nothing when it can.
std::optional<std::string> unusableFolder(const std::string& dir) {
  struct stat st{};
  if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (access(dir.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  return std::nullopt;
}

// One line that pins down where a replay left the game, compared across runs.
std::string gameStateLine(int64_t frame, const GameStateManager& manager, const game::GameDef& gameDef) {
  const game::Player& player = *gameDef.Player;
  return fmt::format("Replay finished frame {} state {} room {} camera {} position {} {} {} angle {}", frame,
                     static_cast<int64_t>(manager.CurrentState), gameDef.GetRoomFilename(), gameDef.CameraId,
                     player.Position.x, player.Position.y, player.Position.z, player.RotationAngle);
}

// After the state handler drew the frame and before the next frame presents it.
void afterFrame(client::WindowHandler& window, const Session& session, const GameStateManager& manager,
                const game::GameDef& gameDef) {
  client::FrameInput& frames = window.Frames();
  if (window.TakeScreenshotRequest()) {
    client::SaveScreenshot(session.ScreenshotPath(std::chrono::system_clock::now()), window.ReadPixels());
  }
  for (const app::ScreenshotAt& shot : session.Options.ScreenshotsAt) {
    if (shot.Frame == frames.FrameNumber()) client::SaveScreenshot(session.UserPath(shot.Path), window.ReadPixels());
  }
  if (frames.ReplayEndedThisFrame()) {
    fmt::print("{}\n", gameStateLine(frames.FrameNumber(), manager, gameDef));
    std::fflush(stdout);
    if (session.Options.ExitAfterReplay) window.Close();
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.ok()) return usageError(parsed.error().message);
  Session session;
  session.Options = std::move(*parsed);
  const app::ProgramOptions& options = session.Options;
  if (options.Help) {
    fmt::print("{}", app::UsageText());
    return 0;
  }
  if (options.Version) {
    fmt::print("{}\n", app::VersionText());
    return 0;
  }

  session.LaunchDir = fs::current_path();
  if (!options.DataDir.empty()) {
    if (auto why = unusableFolder(options.DataDir)) {
      return usageError(fmt::format("--data: cannot use the folder {}: {}", options.DataDir, *why));
    }
    fileio::SetDataRoot(options.DataDir);
  }
  // Read before anything else happens, so that a damaged recording stops the program at once.
  std::vector<client::ReplayFrame> replay;
  if (!options.ReplayFile.empty()) {
    auto loaded = client::LoadReplayFile(session.UserPath(options.ReplayFile));
    if (!loaded.ok()) base::Fatal(loaded.error().message);
    replay = std::move(*loaded);
  }

  fmt::print("Validating game folders exist...\n");
  std::fflush(stdout);
  game::ValidateFilesExist();
  fmt::print("Validated game folders exist\n");
  std::fflush(stdout);

  // main() already runs on the process's main thread, which owns the GL context and makes every
  // window-system call from here on.
  client::InitGlfw();
  client::WindowOptions windowOptions;
  windowOptions.Fullscreen = options.Fullscreen;
  windowOptions.Vsync = options.Vsync;
  windowOptions.MaxFps = options.MaxFps;
  auto window = client::NewWindowHandler(1024, 768, "Duskhaven", windowOptions);
  client::windowHandler = window.get();
  // Before the state manager reads the clock for the first time: both switch it to frame time.
  if (!replay.empty()) window->Frames().StartReplay(std::move(replay));
  if (!options.RecordFile.empty()) {
    auto writer = client::ReplayWriter::Open(session.UserPath(options.RecordFile));
    if (!writer.ok()) base::Fatal(writer.error().message);
    window->Frames().StartRecording(std::move(*writer));
  }

  // Beside the data when they are there; otherwise wherever the engine was built or installed.
  // When none has them, the renderer reports the files missing where the data is.
  const fs::path shaderDir = app::FindShaderDir(app::ShaderSearchPath(app::ProgramDir())).value_or("render");
  auto renderDef = render::initRendererWithShaders(1024, 768, (shaderDir / app::kVertexShaderName).string(),
                                                   (shaderDir / app::kFragmentShaderName).string());

  game::GameDef gameDef = game::NewGame();
  gameDef.Player = std::make_shared<game::Player>(
      game::NewPlayer(game::GetStartPosition({gameDef.StageId, gameDef.RoomId})));

  GameStateManager stateManager = NewGameStateManager(*window);

  MainGameStateInput mainGameInput = NewMainGameStateInput(*renderDef, gameDef);
  // Title menu (4 options), special menu (2 options) and the inventory with its two archives.
  std::unique_ptr<MenuStates> menus = NewMenuStates(*renderDef);

  // Sound is extra: without a device the game runs as it would, silently, after saying so once.
  auto sound = audio::SoundOutput::Open(static_cast<float>(options.Volume) / app::kMaxVolume, options.Mute);
  if (sound.ok()) {
    mainGameInput.Sound.Output = sound->get();
  } else {
    fmt::print("Sound disabled: {}\n", sound.error().message);
    std::fflush(stdout);
  }

  GameStateHandlers states;
  states.Register(GameStateMainMenu, [&](GameStateManager& m) { handleMainMenu(menus->Title, m); });
  states.Register(GameStateMainGame, [&](GameStateManager& m) { handleMainGame(mainGameInput, m); });
  states.Register(GameStateInventory, [&](GameStateManager& m) { handleInventory(menus->Inventory, m); });
  states.Register(GameStateLoadSave, [&](GameStateManager& m) { handleLoadSave(renderDef.get(), m); });
  states.Register(GameStateSpecialMenu, [&](GameStateManager& m) { handleSpecialMenu(menus->Special, m); });

  while (!window->ShouldClose()) {
    window->StartFrame();
    states.RunFrame(stateManager);
    afterFrame(*window, session, stateManager, gameDef);
  }

  // Everything drawn deletes its GL objects while the context is still there (render/globject.hpp).
  mainGameInput = MainGameStateInput{};
  renderDef.reset();
  client::TerminateGlfw();
  return 0;
}
