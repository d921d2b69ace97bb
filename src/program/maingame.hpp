#pragma once
// The main game: its long-lived parts beside the game in progress (script interpreter, per-room
// render data, the player model and the room background archive index, footsteps), room and
// camera loading, then the per-frame game loop.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client/inputsource.hpp"
#include "fileio/bin.hpp"
#include "fileio/datatree.hpp"
#include "fileio/pld.hpp"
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
  // Index of the room background archive, read once at start.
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
  // F3 hides and shows the overlays; they start shown. The key toggles once per press.
  bool ShowDebugOverlays = true;
  bool DebugOverlayKeyHeld = false;
  // F5 reloads the room from its file; the key acts once per press.
  bool ReloadKeyHeld = false;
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
  // M mutes and unmutes; the key toggles once per press.
  bool MuteKeyHeld = false;
};

// Where a loaded game puts the player once its room has loaded and the room's initialisation
// script has run (which may move the player or change the camera as the room starts).
struct PlayerPlacement {
  glm::vec3 Position{0.0f};
  float Angle = 0.0f;
  int64_t CameraId = 0;
};

struct MainGameStateInput {
  // The game in progress (not owned).
  GameSession* Session = nullptr;
  fileio::DataTree Data;
  // Works on the session's flags and variables.
  std::unique_ptr<script::ScriptDef> ScriptDef;
  std::unique_ptr<program::MainGameRender> MainGameRender;
  MainGameSound Sound;
  // The font, item names, the message box and the room's messages.
  GameText Text;
  // The game's side of the text, sound and inventory instructions (AttachGameEvents); the
  // interpreter refers to it.
  std::unique_ptr<script::GameEvents> Events;
  // The next room load is the first of a new game, which starts with two script values cleared.
  bool NewGame = true;
  // Enter acts once per press: whether it was held the frame before.
  bool ConfirmHeld = false;
  // Set when a saved game is loaded; taken by the room load that follows.
  std::optional<PlayerPlacement> PlaceAfterRoomLoad;
  // Called as each room entry starts, before the room's scripts run, except for the room of a
  // loaded game (the autosave). None: nothing is called.
  std::function<void()> EnteringRoom;

  game::GameDef& Game() const { return Session->Game; }
};

// An interpreter on the session's flags and variables, and the render bundle.
MainGameStateInput NewMainGameStateInput(render::RenderDef& renderDef, GameSession& session,
                                         const fileio::DataTree& data, gui::TextSpeed textSpeed = {});
// Gives the room scripts' text, sound and inventory instructions their effect in this game (and
// makes picked-up items stay gone). The input must stay where it is from then on.
void AttachGameEvents(MainGameStateInput& input);

// Enter in the game, on a fresh press: takes the item whose zone the player stands in, else shows
// the message of the thing to look at (generic zone of kind 4) the player stands in.
void interactWithZone(MainGameStateInput& input);

// One main-game step, chosen by the game definition's StateStatus: load the room, load the
// camera, or run one game frame. Every step counts towards the play time.
void handleMainGame(MainGameStateInput& input, GameStateManager& manager);

// Reads the current room file (fatal "Error loading RDT file. ..." when it cannot be read), prints
// "Loaded <path>", and replaces the room's scripts, world model and render data, then starts the
// room's scripts.
void loadRoomState(MainGameStateInput& input);
// Starts the room's scripts (script::StartRoomScripts); the first room of a new game also clears
// the two values a new game starts with.
void initScriptOnRoomLoad(script::ScriptDef& scriptDef, game::GameDef& gameDef, script::RenderHooks* hooks,
                          bool newGame = false);
// Points the renderer at the current camera: view, ambient light, background and masks, and the
// outline of the camera's switch zones.
void loadCameraState(MainGameStateInput& input);

// One game frame: the debug dump (when built in and its key is held), draw (with the message box
// over the picture), the player's keys, camera switch zones, doors, the event trigger zone under
// the player, one pass of the room script. While a message box is open the world waits: the
// player stands still and only Enter (the box) and the sound and overlay keys act.
void runGameLoop(MainGameStateInput& input, GameStateManager& manager);
// Starts the event named by the generic trigger zone (kind 5) the player stands in, if any.
void handleEventTrigger(script::ScriptDef& scriptDef, game::GameDef& gameDef);

}  // namespace dh::program
