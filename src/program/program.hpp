#pragma once
// One run of the game: the program object owns everything the run needs (the game in progress,
// the game's texts, the saves, the renderer, the menu page, the screens and their shared
// debounce, sound) and is handed the window it runs in. main() builds it and runs it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "app/options.hpp"
#include "fileio/datatree.hpp"
#include "program/gamesaves.hpp"
#include "program/gamesession.hpp"
#include "program/maingame.hpp"
#include "program/menus.hpp"
#include "program/optionsscreen.hpp"
#include "program/savescreen.hpp"
#include "program/screencontext.hpp"
#include "program/screens.hpp"
#include "render/rgbapicture.hpp"

namespace dh::audio {
class SoundOutput;
}  // namespace dh::audio

namespace dh::client {
class WindowHandler;
}  // namespace dh::client

namespace dh::render {
struct RenderDef;
}  // namespace dh::render

namespace dh::program {

// What the command line asked for, and where the program was started.
struct Launch {
  app::ProgramOptions Options;
  std::filesystem::path LaunchDir;
  // The settings file (where the options screen keeps what the player changed; empty: none) and
  // the settings the command line gave for this run (by their names in the settings table).
  std::filesystem::path SettingsFile;
  std::set<std::string> FixedByCommandLine;

  // The data tree the options name (the working directory when they name none).
  fileio::DataTree Data() const { return fileio::DataTree{Options.DataDir}; }
  // Files the user names are relative to the folder the program was started in. With --data they
  // are named in full in messages, so that they cannot be mistaken for places in the data.
  std::string UserPath(const std::string& path) const;
  // Screenshots go under the folder the program was started in, never into the data.
  std::string ScreenshotPath(std::chrono::system_clock::time_point when) const;
};

class Program final : public SettingsHost {
 public:
  // Sets the run up in the window, in this order: the renderer (shaders beside the data, else
  // installed, else in the source tree), a new game, the main game's bundle (player model, common
  // sprites, background archive), the menus (the inventory's archives) and sound. A missing or
  // broken file ends the program; no sound device only says so. With --load the saved game is
  // read first: one that is missing or cannot be loaded ends the program saying why.
  // When the run starts on the title, what the title does not need (the inventory's archives and
  // sound) is set up once its first frame is on the screen, before the second frame is drawn.
  Program(Launch launch, client::WindowHandler& window);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // One screen handler per frame until the window is asked to close.
  void Run();

  const GameSession& Session() const { return session_; }
  const GameStateManager& Manager() const { return manager_; }
  const audio::SoundOutput* Sound() const { return sound_.get(); }
  // The settings in force, as the options screen changed them (the run's options otherwise).
  const app::ProgramOptions& Options() const { return launch_.Options; }

  // What the options screen asks of the program.
  const app::ProgramOptions& Current() const override;
  bool FixedByCommandLine(const std::string& name) const override;
  void Apply(const app::ProgramOptions& options) override;
  base::Status Keep(const app::ProgramOptions& before) override;
  std::optional<RawPress> TakeRawPress() override;

 private:
  MainGameStateInput& mainGame() { return mainGameScreen_->Bundle(); }
  // The inventory's archives and the sound device: what the first title frame does not need.
  void finishStartup();
  // After the screen handler drew the frame and before the next frame presents it: screenshots
  // and the end of a replay.
  void afterFrame();
  // After the main game drew a frame: the picture a save takes along, and the autosave.
  void afterGameFrame();
  // The window is closing: a game being played is autosaved first (never during a replay).
  void saveOnQuit();

  Launch launch_;
  fileio::DataTree data_;
  client::WindowHandler& window_;
  std::unique_ptr<render::RenderDef> renderDef_;
  // Kept at one place for the whole run: the interpreter refers to its flags and variables, the
  // inventory page to its items. Loading a game replaces its contents.
  GameSession session_;
  GameStateManager manager_;
  // The 320 x 240 picture every menu screen is composed into.
  render::RGBAPicture menuPage_;
  GameText text_;
  std::unique_ptr<audio::SoundOutput> sound_;
  GameSaves saves_;
  ScreenContext context_;
  ScreenHandlers screens_;
  // The main game, kept at hand for sound and the autosave's hook (owned by screens_).
  MainGameScreen* mainGameScreen_ = nullptr;
  bool startupFinished_ = false;
  // A game is being played: its room has been entered and the title has not been shown since.
  bool playing_ = false;
  // The options as the player has them now (Current()).
  mutable app::ProgramOptions inForce_;
  int64_t framesDrawn_ = 0;
};

// One line that pins down where a replay left the game, compared across runs.
// Ends with " items TYPE:COUNT,..." for the inventory's filled slots in slot order ("none"), then
// " characters N" for the characters present in the room.
std::string ReplayEndLine(int64_t frame, const GameStateManager& manager, const GameSession& session);

}  // namespace dh::program
