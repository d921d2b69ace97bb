#pragma once
// The main-game state: its long-lived bundle (script interpreter, per-room render data, the
// player model and the room background archive index), room and camera loading, then the
// per-frame game loop.
#include <memory>
#include <vector>

#include "fileio/bin.hpp"
#include "fileio/pld.hpp"
#include "game/gamemain.hpp"
#include "menustate.hpp"
#include "render/rendermain.hpp"
#include "script/script.hpp"

namespace dh {

inline constexpr const char* kPlayerModelFile = "data/Pl0/PLD/PL00.PLD";
inline constexpr const char* kCommonSpriteFile = "data/Common/DATP/CORE00.ESP";
inline constexpr const char* kRoomBackgroundArchive = "data/Common/bin/roomcut.bin";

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
};

// Loads the player model (fatal "Error loading player model: ..." when it cannot be read), reads
// the common sprite file and indexes the room background archive.
std::unique_ptr<MainGameRender> NewMainGameRender(render::RenderDef& renderDef);

struct MainGameStateInput {
  game::GameDef* GameDef = nullptr;
  std::unique_ptr<script::ScriptDef> ScriptDef;
  std::unique_ptr<dh::MainGameRender> MainGameRender;
};

// A fresh interpreter (flag 25 of bit array 0 and variable 26 cleared) and the render bundle.
MainGameStateInput NewMainGameStateInput(render::RenderDef& renderDef, game::GameDef& gameDef);

void handleMainGame(MainGameStateInput& input, GameStateManager& manager);

}  // namespace dh
