#pragma once
// The main-game state: its long-lived bundle (script interpreter, per-room render data, the
// player model and the room background archive index), room and camera loading, then the
// per-frame game loop.
#include <memory>
#include <vector>

#include "fileio/bin.hpp"
#include "fileio/pld.hpp"
#include "game/floorsound.hpp"
#include "game/gamemain.hpp"
#include "menustate.hpp"
#include "render/debugentity.hpp"
#include "render/playerentity.hpp"
#include "render/rendermain.hpp"
#include "script/renderhooks.hpp"
#include "script/script.hpp"

namespace dh::audio {
class SoundOutput;
}

namespace dh {

// The main game's render data; one instance for the whole run.
struct MainGameRender {
  render::RenderDef* RenderDef = nullptr;
  // Index of the room background archive, read once at start.
  std::shared_ptr<fileio::BinOutput> RoomcutBinOutput;
  // Render data of the current room, replaced on each room load.
  render::RenderRoom RenderRoom;
  // The decoded player model the player's draw record is built from.
  std::shared_ptr<fileio::PLDOutput> PlayerModel;
  std::shared_ptr<render::PlayerEntity> PlayerEntity;
  // Outlines of the room's collision shapes and trigger zones, and of the current camera's
  // switch zones (none before the first camera load).
  std::vector<std::shared_ptr<render::DebugEntity>> DebugEntities;
  std::shared_ptr<render::DebugEntity> CameraSwitchDebugEntity;
  // F3 hides and shows the overlays; they start shown. The key toggles once per press.
  bool ShowDebugOverlays = true;
  bool DebugOverlayKeyHeld = false;
  // What the room scripts reach of the renderer (the item slots); made with the bundle.
  std::unique_ptr<script::RenderHooks> ScriptRenderHooks;
};

// Loads the player model (fatal "Error loading player model: ..." when it cannot be read), reads
// the common sprite file, indexes the room background archive and makes the player's draw record.
std::unique_ptr<MainGameRender> NewMainGameRender(render::RenderDef& renderDef);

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

struct MainGameStateInput {
  game::GameDef* GameDef = nullptr;
  std::unique_ptr<script::ScriptDef> ScriptDef;
  std::unique_ptr<dh::MainGameRender> MainGameRender;
  MainGameSound Sound;
};

// A fresh interpreter (flag 25 of bit array 0 and variable 26 cleared) and the render bundle.
MainGameStateInput NewMainGameStateInput(render::RenderDef& renderDef, game::GameDef& gameDef);

// One main-game step, chosen by the game definition's StateStatus: load the room (0 -> 1), load
// the camera (1 -> 2) or run one game frame (2). Uses the window's frame time.
void handleMainGame(MainGameStateInput& input, GameStateManager& manager);
// The same with the frame time given (tests drive it without a window).
void handleMainGameFrame(MainGameStateInput& input, GameStateManager& manager, double frameSeconds);

// Reads the current room file (fatal "Error loading RDT file. ..." when it cannot be read), prints
// "Loaded <path>", and replaces the room's scripts, world model and render data, then starts the
// room's scripts.
void loadRoomState(MainGameStateInput& input);
// Resets every script thread, runs the initialisation script once to completion of one pass, then
// starts the main script on threads 0 (function 0) and 1 (function 1).
void initScriptOnRoomLoad(script::ScriptDef& scriptDef, game::GameDef& gameDef, script::RenderHooks* hooks);
// Points the renderer at the current camera: view, ambient light, background and masks, and the
// outline of the camera's switch zones.
void loadCameraState(MainGameStateInput& input);

// One game frame: the debug dump (when built in and its key is held), draw, the player's keys,
// camera switch zones, doors, the event trigger zone under the player, one pass of the room
// script.
void runGameLoop(MainGameStateInput& input, GameStateManager& manager, double frameSeconds);
// Movement keys, then Enter (restarts the shared debounce) and Tab (inventory).
void handleMainGameInput(game::GameDef& gameDef, const client::InputSource& keys, GameStateManager& manager,
                         double frameSeconds);
// F3 pressed (held after being up) flips whether the debug overlays are drawn.
void handleDebugOverlayKey(MainGameRender& render, const client::InputSource& keys);
// Plays a footstep when the walking player puts a foot down, from the floor area under the
// player's feet, heard from the current camera; M pressed (held after being up) mutes or unmutes.
// Nothing happens without a sound output.
void handleFootsteps(MainGameSound& sound, const game::GameDef& gameDef, const client::InputSource& keys,
                     double frameSeconds);
// Starts the event named by the generic trigger zone (kind 5) the player stands in, if any.
void handleEventTrigger(script::ScriptDef& scriptDef, game::GameDef& gameDef);

}  // namespace dh
