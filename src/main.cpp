// Program entry: read the command line, check the data tree, open the window, then build the
// program object in it and run it until the window is asked to close.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/options.hpp"
#include "app/settings.hpp"
#include "app/startup.hpp"
#include "audio/soundoutput.hpp"
#include "base/log.hpp"
#include "client/replay.hpp"
#include "client/windowhandler.hpp"
#include "game/filevalidation.hpp"
#include "program/program.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dh;

constexpr int kExitUsage = 2;

int usageError(const std::string& message) {
  fmt::print(stderr, "duskhaven: {}\n{}", message, app::UsageText());
  return kExitUsage;
}

// Why the folder cannot be the data root (the system's words), or nothing when it can.
std::optional<std::string> unusableFolder(const std::string& dir) {
  struct stat st{};
  if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (access(dir.c_str(), R_OK | X_OK) != 0) return std::strerror(errno);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  auto start = app::ReadStartOptions(std::vector<std::string>(argv + 1, argv + argc), app::DefaultSettingsPath());
  if (!start.ok()) return usageError(start.error().message);
  program::Launch launch;
  launch.Options = std::move(start->Options);
  const app::ProgramOptions& options = launch.Options;
  if (options.Help) {
    fmt::print("{}", app::UsageText());
    return 0;
  }
  if (options.Version) {
    fmt::print("{}\n", app::VersionText());
    return 0;
  }
  if (options.PrintSettings) {
    fmt::print("{}", app::PrintSettings(app::SettingsInEffect(options)));
    return 0;
  }

  launch.LaunchDir = fs::current_path();
  launch.SettingsFile = start->SettingsFile;
  launch.FixedByCommandLine = start->GivenOnCommandLine;
  if (!options.DataDir.empty()) {
    if (auto why = unusableFolder(options.DataDir)) {
      return usageError(fmt::format("--data: cannot use the folder {}: {}", options.DataDir, *why));
    }
  }
  // Read before anything else happens, so that a damaged recording stops the program at once.
  std::vector<client::ReplayFrame> replay;
  if (!options.ReplayFile.empty()) {
    auto loaded = client::LoadReplayFile(launch.UserPath(options.ReplayFile));
    if (!loaded.ok()) base::Fatal(loaded.error().message);
    replay = std::move(*loaded);
  }

  base::Print(base::Channel::Files, base::Level::Info, "Validating game folders exist...");
  std::fflush(stdout);
  game::ValidateFilesExist(launch.Data());
  base::Print(base::Channel::Files, base::Level::Info, "Validated game folders exist");
  std::fflush(stdout);

  // main() already runs on the process's main thread, which owns the GL context and makes every
  // window-system call from here on.
  client::InitGlfw();
  client::WindowOptions windowOptions;
  windowOptions.Fullscreen = options.Fullscreen;
  windowOptions.Vsync = options.Vsync;
  windowOptions.MaxFps = options.MaxFps;
  windowOptions.Bindings = options.Bindings;
  auto window = client::NewWindowHandler(1024, 768, "Duskhaven", windowOptions);
  // Before the program reads the clock for the first time: both switch it to frame time.
  if (!replay.empty()) window->Frames().StartReplay(std::move(replay));
  if (!options.RecordFile.empty()) {
    auto writer = client::ReplayWriter::Open(launch.UserPath(options.RecordFile));
    if (!writer.ok()) base::Fatal(writer.error().message);
    window->Frames().StartRecording(std::move(*writer));
  }

  // A replay toggles what the recorded player toggled; those were never this player's choices.
  const bool keepChanges = options.ReplayFile.empty();
  const app::ProgramOptions atStart = options;
  app::FinalState final{options.Fullscreen, options.Mute, options.Volume};
  {
    // Everything drawn deletes its GL objects when the program goes, while the window's context
    // is still there (render/globject.hpp).
    program::Program game(std::move(launch), *window);
    game.Run();
    final.Fullscreen = window->IsFullscreen();
    if (const audio::SoundOutput* sound = game.Sound()) {
      final.Mute = sound->Muted();
      final.Volume = static_cast<int>(std::lround(sound->Volume() * app::kMaxVolume));
    }
  }
  client::TerminateGlfw();

  // Once, at the end: a run changes these a few times at most, and the file is then written
  // whole in one step rather than at every key press.
  const app::SettingsChanges changes = app::ChangesMadeInGame(atStart, final);
  if (keepChanges && app::AnyChanges(changes)) {
    if (const base::Status saved = app::SaveSettingsChanges(start->SettingsFile, changes); !saved.ok()) {
      base::Log(base::Channel::Settings, base::Level::Error, saved.error().message);
    }
  }
  return 0;
}
