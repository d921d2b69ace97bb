#include "gamestate.hpp"

#include "base/log.hpp"
#include "client/windowhandler.hpp"
#include "fileio/esp.hpp"

namespace dh {

std::unique_ptr<MainGameRender> NewMainGameRender(render::RenderDef& renderDef) {
  auto pld = fileio::LoadPLDFile(kPlayerModelFile);
  if (!pld.ok()) base::Fatal("Error loading player model: " + pld.error().message);
  // Only checked here: a broken common effect file ends the program at start rather than later.
  (void)fileio::LoadESPFile(kCommonSpriteFile);

  auto render = std::make_unique<MainGameRender>();
  render->RenderDef = &renderDef;
  render->RoomcutBinOutput = std::make_shared<fileio::BinOutput>(fileio::LoadBINFile(kRoomBackgroundArchive));
  render->PlayerModel = std::make_shared<fileio::PLDOutput>(std::move(*pld));
  return render;
}

MainGameStateInput NewMainGameStateInput(render::RenderDef& renderDef, game::GameDef& gameDef) {
  MainGameStateInput input;
  input.GameDef = &gameDef;
  input.ScriptDef = script::NewScriptDef();
  input.ScriptDef->SetBitArray(0, 25, 0);
  input.ScriptDef->SetScriptVariable(26, 0);
  input.MainGameRender = NewMainGameRender(renderDef);
  return input;
}

// Rooms are not loaded or drawn yet: the main game shows a black screen.
void handleMainGame(MainGameStateInput&, GameStateManager&) { client::ClearScreen(0, 0, 0); }

}  // namespace dh
