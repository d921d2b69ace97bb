/*
 * Builds the parts of the run and drives its frames. The constructor opens the saves, renderer,
 * session and text and registers the screens; finishStartup adds the inventory and sound, which on
 * a start at the title waits until its first frame is drawn. Run draws the current screen once a
 * pass, then does the saving, screenshots and replay output that need the finished picture. The
 * class is also the options screen's host: Apply puts options in force and Keep writes the
 * differences to the settings file. The playing_ flag says whether quitting has a game to save.
 */
#include "program/program.hpp"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "app/paths.hpp"
#include "app/settings.hpp"
#include "app/settingstable.hpp"
#include "program/pausescreen.hpp"
#include "base/log.hpp"
#include "audio/soundoutput.hpp"
#include "client/screenshot.hpp"
#include "client/windowhandler.hpp"
#include "game/player.hpp"
#include "render/rendermain.hpp"

namespace dh::program {

namespace fs = std::filesystem;

namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;

}  // namespace

// A relative path is taken from LaunchDir when a data folder was given; without one, or when
// absolute, it comes back unchanged.
std::string Launch::UserPath(const std::string& path) const {
  return !Options.DataDir.empty() && fs::path(path).is_relative() ? (LaunchDir / path).string() : path;
}

std::string Launch::ScreenshotPath(std::chrono::system_clock::time_point when) const {
  return UserPath((fs::path("screenshots") / client::ScreenshotFileName(when)).string());
}

std::string ReplayEndLine(int64_t frame, const GameStateManager& manager, const GameSession& session) {
  const game::GameDef& gameDef = session.Game;
  const game::Player& player = *gameDef.Player;
  // The inventory's slots that hold something, in slot order, as type:count.
  std::string items;
  for (const game::InventoryItem& slot : session.Inventory.Slots()) {
    // Id 0 marks an empty slot. Two of type 3, an empty slot and one of type 7 give "3:2,7:1".
    if (slot.Id == 0) continue;
    items += fmt::format("{}{}:{}", items.empty() ? "" : ",", slot.Id, slot.Num);
  }
  return fmt::format(
      "Replay finished frame {} state {} room {} camera {} position {} {} {} angle {} items {} characters {}", frame,
      static_cast<int64_t>(manager.CurrentState), gameDef.GetRoomFilename(), gameDef.CameraId, player.Position.x,
      player.Position.y, player.Position.z, player.RotationAngle, items.empty() ? "none" : items,
      gameDef.Characters.PresentCount());
}

Program::Program(Launch launch, client::WindowHandler& window)
    : launch_(std::move(launch)), data_(launch_.Data()), window_(window), menuPage_(NewMenuPage()) {
  saves_ = GameSaves::Open(launch_.Options, data_, save::SaveFolderEnvFromProcess());
  std::optional<save::SaveGame> loaded;
  // The slot is read before the renderer is set up, so one that cannot be loaded ends the run
  // early. It is applied at the end of the constructor, once the session exists and the screens
  // are registered.
  if (launch_.Options.LoadSlot) {
    auto game = saves_.LoadSlot(*launch_.Options.LoadSlot);
    if (!game) base::Fatal(game.error().message);
    loaded = std::move(*game);
  }
  // When no folder has the shaders, the renderer reports them missing under render/.
  const fs::path shaderDir =
      app::FindShaderDir(app::ShaderSearchPath(app::ProgramDir(), data_)).value_or("render");
  renderDef_ = render::initRendererWithShaders(kWindowWidth, kWindowHeight,
                                               (shaderDir / app::kVertexShaderName).string(),
                                               (shaderDir / app::kFragmentShaderName).string());

  if (launch_.Options.NativeRenderScale) renderDef_->SetRenderScale(render::RenderScale::Native);
  session_ = NewGameSession();
  manager_ = NewGameStateManager(window_);
  // Screenshots at given frame numbers need the frames counted on, still picture or not.
  if (launch_.Options.ScreenshotsAt.empty()) manager_.Idle = &window_.Idle();
  if (launch_.Options.Start) {
    // Straight into a room, past the title, as New Game would enter the first one.
    StartInRoom(session_, *launch_.Options.Start);
    manager_.UpdateGameState(Screen::MainGame);
  }
  text_ = LoadGameText(data_, launch_.Options.TextSpeed);
  // The context holds pointers to members and the callbacks capture this, so the Program must stay
  // at one address.
  context_.Session = &session_;
  context_.Text = &text_;
  context_.Saves = &saves_;
  context_.QuitProgram = [this] { window_.Close(); };
  // Clearing playing_ after the save keeps the call at the end of Run from saving the same game
  // again.
  context_.SaveGameOnQuit = [this] {
    saveOnQuit();
    playing_ = false;
  };

  MainGameStateInput mainGame = NewMainGameStateInput(*renderDef_, session_, data_, text_);
  mainGame.MainGameRender->ShowDebugOverlays = launch_.Options.Overlays;
  mainGame.EnteringRoom = [this] { saves_.NoteRoomEntry(session_); };
  auto mainGameScreen = std::make_unique<MainGameScreen>(std::move(mainGame));
  // The pointer is taken before the move, which leaves the unique_ptr empty; the registry then
  // owns the screen.
  mainGameScreen_ = mainGameScreen.get();
  screens_.Register(Screen::MainGame, std::move(mainGameScreen));
  // Title menu (4 options) and special menu (2 options); the inventory comes with finishStartup.
  MenuStateInput title = NewMenuStateInput(renderDef_.get(), menuPage_, data_, 4);
  title.Context = &context_;
  screens_.Register(Screen::Title, std::make_unique<MenuScreen>(MenuScreen::Kind::Title, std::move(title)));
  screens_.Register(Screen::Special, std::make_unique<MenuScreen>(
                                         MenuScreen::Kind::Special, NewMenuStateInput(renderDef_.get(), menuPage_, data_, 2)));
  screens_.Register(Screen::LoadSave,
                    std::make_unique<SaveScreen>(NewSaveScreenInput(renderDef_.get(), menuPage_, data_, context_)));
  // The game's own pages beyond the title's: they need the font to say anything.
  if (text_.Font) {
    const ListScreenSetup list{renderDef_.get(), &menuPage_, data_, &context_};
    screens_.Register(Screen::Pause, std::make_unique<PauseScreen>(list));
    screens_.Register(Screen::Options, std::make_unique<OptionsScreen>(list, *this));
  }
  if (loaded) {
    ApplySaveGame(*loaded, session_);
    manager_.UpdateGameState(Screen::MainGame);
  }

  // The title's first frame goes on the screen before the rest is set up (Run).
  if (manager_.CurrentState != Screen::Title) finishStartup();
}

Program::~Program() = default;

// Runs from the constructor when the run starts past the title, otherwise from Run; the flag keeps
// Run from calling it again.
void Program::finishStartup() {
  startupFinished_ = true;
  InventoryStateInput inventory = NewInventoryStateInput(renderDef_.get(), menuPage_, data_, session_.Inventory);
  inventory.Context = &context_;
  screens_.Register(Screen::Inventory, std::make_unique<InventoryScreen>(std::move(inventory)));

  // Sound is extra: without a device the game runs as it would, silently, after saying so once.
  auto sound = audio::SoundOutput::Open(static_cast<float>(launch_.Options.Volume) / app::kMaxVolume,
                                        launch_.Options.Mute);
  if (sound.ok()) {
    sound_ = std::move(*sound);
    sound_->SetAmbienceLevel(static_cast<float>(launch_.Options.AmbienceVolume) / app::kMaxVolume);
    mainGame().Sound.Output = sound_.get();
  } else {
    base::Printf(base::Channel::Sound, base::Level::Warn, "Sound disabled: {}", sound.error().message);
    std::fflush(stdout);
  }
}

void Program::Run() {
  while (!window_.ShouldClose()) {
    window_.StartFrame();
    // The first frame has just been presented, or the next one needs more than the title.
    if (!startupFinished_ && (framesDrawn_ > 0 || manager_.CurrentState != Screen::Title)) finishStartup();
    renderDef_->ViewCoversFramebuffer = !window_.IsFullscreen();
    // Read before the screen runs, because RunFrame may change the state: the frame in which the
    // player pauses still counts as a game frame.
    const bool gameFrame =
        manager_.CurrentState == Screen::MainGame && session_.Game.StateStatus == game::RoomLoadStep::RunGameLoop;
    renderDef_->BeginFrame();
    screens_.RunFrame(manager_);
    renderDef_->EndFrame();
    ++framesDrawn_;
    if (gameFrame) afterGameFrame();
    if (gameFrame) playing_ = true;
    // This test comes last, so a game frame that itself led to the title leaves playing_ false.
    // Other menus opened over the game leave the flag as it was.
    if (manager_.CurrentState == Screen::Title) playing_ = false;
    afterFrame();
  }
  saveOnQuit();
}

// The result refers to inForce_, which the next call fills anew, so a caller that needs the values
// later must copy them. Without sound, volume and mute stay as the options have them.
const app::ProgramOptions& Program::Current() const {
  inForce_ = launch_.Options;
  // F11 and M change these while playing.
  inForce_.Fullscreen = window_.IsFullscreen();
  if (sound_) {
    inForce_.Mute = sound_->Muted();
    // Rounding undoes the loss of the division made when the volume was set: if the maximum is
    // 100, a level just under 0.7 would be cut to 69, but rounds to 70.
    inForce_.Volume = static_cast<int>(std::lround(sound_->Volume() * app::kMaxVolume));
  }
  return inForce_;
}

bool Program::FixedByCommandLine(const std::string& name) const {
  // --no-autosave decides the autosave for the run as much as the setting itself would.
  if (name == "autosave" && launch_.FixedByCommandLine.count("no-autosave") != 0) return true;
  return launch_.FixedByCommandLine.count(name) != 0;
}

// The whole of launch_.Options is replaced, replay and screenshot choices included, so the
// argument has to be a changed copy of Current and not a fresh object.
void Program::Apply(const app::ProgramOptions& options) {
  launch_.Options = options;
  if (sound_) {
    sound_->SetVolume(static_cast<float>(options.Volume) / app::kMaxVolume);
    sound_->SetMuted(options.Mute);
    sound_->SetAmbienceLevel(static_cast<float>(options.AmbienceVolume) / app::kMaxVolume);
  }
  text_.Box.SetSpeed(options.TextSpeed);
  window_.SetFullscreen(options.Fullscreen);
  window_.SetVsync(options.Vsync);
  window_.SetMaxFps(options.MaxFps);
  renderDef_->SetRenderScale(options.NativeRenderScale ? render::RenderScale::Native : render::RenderScale::Window);
  mainGame().MainGameRender->ShowDebugOverlays = options.Overlays;
  saves_.SetAutosave(options.Autosave && !options.NoAutosave);
  window_.Input().SetBindings(options.Bindings);
}

base::Status Program::Keep(const app::ProgramOptions& before) {
  // A replay's choices were never this player's.
  if (!launch_.Options.ReplayFile.empty()) return base::Status::Ok();
  // Taken live, so fullscreen or mute toggled by its own key since `before` is written too.
  // `before` must be a copy: a reference to Current's result would be refilled here and show no
  // change.
  const app::ProgramOptions& now = Current();
  std::vector<app::SettingChange> changes;
  for (const std::string& name : OptionsScreenSettings()) {
    const app::SettingRow* row = app::FindSetting(name);
    if (row == nullptr || !row->InFile() || !row->IsScalar() || FixedByCommandLine(name)) continue;
    if (row->Get(now) != row->Get(before)) changes.push_back({name, row->Get(now)});
  }
  // Bindings are not among the single values, so they are compared apart; with no difference in
  // either, the file is not touched.
  if (changes.empty() && now.Bindings == before.Bindings) return base::Status::Ok();
  return app::SaveSettingsChanges(launch_.SettingsFile, changes, before.Bindings, now.Bindings);
}

std::optional<RawPress> Program::TakeRawPress() {
  // Both devices are emptied before either is looked at, so when a key and a button come together
  // the key wins and the button does not turn up in the next call. A negative number means no
  // press.
  const int key = window_.Input().TakeLastKeyPressed();
  const int button = window_.Frames().TakeLastPadButtonPressed();
  if (key >= 0) return RawPress{client::Device::Keys, key};
  if (button >= 0) return RawPress{client::Device::Pad, button};
  return std::nullopt;
}

void Program::saveOnQuit() {
  // Called from the quit-to-title callback and again after the loop; playing_ limits it to a game
  // in progress.
  if (!playing_ || !launch_.Options.ReplayFile.empty()) return;
  // In the game the frame just drawn is the picture; from a menu over it, the game's last frame.
  const bool inGame = manager_.CurrentState == Screen::MainGame;
  saves_.SaveOnQuit(session_, inGame ? ThumbnailOfFrame(window_.ReadPixels()) : saves_.LastPicture());
}

void Program::afterGameFrame() {
  // The picture is handed over as a function, so the pixels are read back only if the saves ask
  // for them.
  saves_.AfterGameFrame(manager_.CurrentState != Screen::MainGame, [this] { return window_.ReadPixels(); });
}

void Program::afterFrame() {
  client::FrameInput& frames = window_.Frames();
  if (window_.TakeScreenshotRequest()) {
    client::SaveScreenshot(launch_.ScreenshotPath(std::chrono::system_clock::now()), window_.ReadPixels());
  }
  for (const app::ScreenshotAt& shot : launch_.Options.ScreenshotsAt) {
    if (shot.Frame == frames.FrameNumber()) client::SaveScreenshot(launch_.UserPath(shot.Path), window_.ReadPixels());
  }
  // Comes after the screenshots, so one asked for at the replay's last frame is taken before the
  // window is told to close.
  if (frames.ReplayEndedThisFrame()) {
    fmt::print("{}\n", ReplayEndLine(frames.FrameNumber(), manager_, session_));
    std::fflush(stdout);
    if (launch_.Options.ExitAfterReplay) window_.Close();
  }
}

}  // namespace dh::program
