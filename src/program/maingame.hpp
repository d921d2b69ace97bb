#pragma once
// The main game: its long-lived parts beside the game in progress (script interpreter, per-room
// render data, the player model and the room background archive index, footsteps), and the
// per-frame game loop. Room and camera loading are in roomload.hpp, the room scripts' game
// events and the zones the player acts on in roomevents.hpp, sound in gamesound.hpp.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client/inputsource.hpp"
#include "fileio/bin.hpp"
#include "fileio/datatree.hpp"
#include "fileio/pld.hpp"
#include "fileio/rdt.hpp"
#include "game/character.hpp"
#include "game/floorsound.hpp"
#include "game/gamemain.hpp"
#include "program/gamesession.hpp"
#include "program/gametext.hpp"
#include "program/screens.hpp"
#include "render/debugentity.hpp"
#include "render/playerentity.hpp"
#include "render/rendermain.hpp"
#include "script/renderhooks.hpp"
#include "script/script.hpp"

namespace dh::audio {
class SoundOutput;
}

namespace dh::program {

// The main game's render data; one instance for the whole run.
struct MainGameRender {
  render::RenderDef* RenderDef = nullptr;
  // Index of the room background archive: read at start, and again when F5 reloads the room.
  std::shared_ptr<fileio::BinOutput> RoomcutBinOutput;
  // Render data of the current room, replaced on each room load.
  render::RenderRoom RenderRoom;
  // The decoded player model the player's draw record is built from.
  std::shared_ptr<fileio::PLDOutput> PlayerModel;
  // The player's draw record, with its animation.
  std::shared_ptr<render::PlayerEntity> PlayerEntity;
  // Outlines of the room's collision shapes and trigger zones, and of the current camera's
  // switch zones (none before the first camera load).
  std::vector<std::shared_ptr<render::DebugEntity>> DebugEntities;
  std::shared_ptr<render::DebugEntity> CameraSwitchDebugEntity;
  // The characters' outlines and facings, kept among the overlays.
  std::shared_ptr<render::DebugEntity> CharacterDebugEntity;
  // F3 hides and shows the overlays; they start shown.
  bool ShowDebugOverlays = true;
  // What the room scripts reach of the renderer (the item slots); made with the bundle.
  std::unique_ptr<script::RenderHooks> ScriptRenderHooks;
};

// Loads the player model (fatal "Error loading player model: ..." when it cannot be read), reads
// the common sprite file, indexes the room background archive and makes the player's draw record.
std::unique_ptr<MainGameRender> NewMainGameRender(render::RenderDef& renderDef, const fileio::DataTree& data);

// Footsteps: what the main game needs to play them. Without an output (no audio device, or a
// test) the game runs the same, silently.
struct MainGameSound {
  audio::SoundOutput* Output = nullptr;
  // Foot contacts of the player's walk, paced by the player model's walk cycle.
  game::FootstepClock Steps{0.18};
  // The current room's floor areas, replaced on each room load.
  std::vector<fileio::FLRSound> FloorAreas;
};

struct MainGameStateInput {
  // The game in progress (not owned).
  GameSession* Session = nullptr;
  fileio::DataTree Data;
  // Works on the session's flags and variables.
  std::unique_ptr<script::ScriptDef> ScriptDef;
  std::unique_ptr<program::MainGameRender> MainGameRender;
  MainGameSound Sound;
  // The font, item names, the message box and the room's messages (not owned).
  GameText* Text = nullptr;
  // The game's side of the text, sound and inventory instructions (AttachGameEvents); the
  // interpreter refers to it.
  std::unique_ptr<script::GameEvents> Events;
  // The characters' models, read the first time a room places one (none: nobody is drawn).
  std::optional<game::CharacterModels> CharacterModels;
  // What the characters' steps and cries play (NewCharacterHooks, made with the game events);
  // a hostile one's blow is counted by the characters themselves and said on standard output.
  game::CharacterHooks CharacterHooks;
  // A room file already read and checked (F5), which the next room load uses instead of reading
  // the file again.
  std::optional<fileio::RDTOutput> PreparedRoom;
  // Called as each room entry starts, before the room's scripts run, except for the room of a
  // loaded game (the autosave). None: nothing is called.
  std::function<void()> EnteringRoom;

  game::GameDef& Game() const { return Session->Game; }
};

// An interpreter on the session's flags and variables, and the render bundle; the texts are
// lent by the caller and must outlive the bundle.
MainGameStateInput NewMainGameStateInput(render::RenderDef& renderDef, GameSession& session,
                                         const fileio::DataTree& data, GameText& text);

// The characters' sounds through this bundle's output. The bundle must stay where it is.
game::CharacterHooks NewCharacterHooks(MainGameStateInput& input);

// One main-game step, chosen by the game definition's StateStatus: load the room, load the
// camera, or run one game frame. Every step counts towards the play time.
void handleMainGame(MainGameStateInput& input, GameStateManager& manager);

// One game frame: the debug dump (when built in and its key is held), draw (with the message box
// over the picture), the player's keys, camera switch zones, doors, the event trigger zone under
// the player, one pass of the room script. While a message box is open the world waits: the
// player stands still and only Enter (the box) and the sound and overlay keys act.
void runGameLoop(MainGameStateInput& input, GameStateManager& manager);

// The main game as a screen: owns its bundle.
class MainGameScreen final : public GameScreen {
 public:
  explicit MainGameScreen(MainGameStateInput input);
  void Frame(GameStateManager& manager) override { handleMainGame(input_, manager); }
  MainGameStateInput& Bundle() { return input_; }
  const MainGameStateInput& Bundle() const { return input_; }

 private:
  MainGameStateInput input_;
};

}  // namespace dh::program
