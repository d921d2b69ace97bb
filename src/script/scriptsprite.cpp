// Instructions that show item models and sprite effects.
#include "base/log.hpp"
#include "script/gameaccess.hpp"
#include "script/script.hpp"

namespace dh::script {

using namespace fileio;

int ScriptDef::ScriptObjectModelSet(std::span<const uint8_t> instr, RenderHooks* renderDef) {
  const auto rec = DecodeScriptInstruction<ScriptInstrObjModelSet>(instr);
  if (renderDef == nullptr) base::Fatal("ObjModelSet without a renderer");
  renderDef->SetItemEntity(rec);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSceEsprOn(std::span<const uint8_t> instr, game::GameDef* gameDef, RenderHooks* renderDef) {
  const auto rec = DecodeScriptInstruction<ScriptInstrSceEsprOn>(instr);
  gameaccess::AotManager(gameDef, "SceEsprOn").AddScriptSprite(rec);
  if (renderDef == nullptr) base::Fatal("SceEsprOn without a renderer");
  renderDef->AddSprite(rec);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSceEsprKill(std::span<const uint8_t> instr) {
  // Sprites are never removed once shown; the record is decoded and stepped over.
  (void)DecodeScriptInstruction<ScriptInstrSceEsprKill>(instr);
  return ScriptReturnContinue;
}

}  // namespace dh::script
