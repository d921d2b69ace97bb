// Instructions that move and turn the player or an item model, change the camera and remove
// collision shapes, plus the player-animation instructions the engine decodes and skips.
#include "base/log.hpp"
#include "script/gameaccess.hpp"
#include "script/script.hpp"
#include "world/collision.hpp"

namespace dh::script {

using namespace fileio;

namespace {
constexpr int64_t kWorkPlayer = 1;
constexpr int64_t kWorkItemModel = 4;
constexpr uint8_t kMemberRotation = 15;
}  // namespace

int ScriptDef::ScriptCameraChange(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  const auto rec = DecodeScriptInstruction<ScriptInstrCutChg>(instr);
  gameaccess::ChangeCamera(gameDef, rec.CameraId, "CutChg");
  return ScriptReturnContinue;
}

int ScriptDef::ScriptWorkSet(std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrWorkSet>(instr);
  currentScriptThread_->WorkSetComponent = rec.Component;
  currentScriptThread_->WorkSetIndex = rec.Index;
  return ScriptReturnContinue;
}

int ScriptDef::ScriptPositionSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  const auto rec = DecodeScriptInstruction<ScriptInstrPosSet>(instr);
  if (currentScriptThread_->WorkSetComponent == kWorkPlayer) {
    gameaccess::PlayerPosition(gameDef, "PosSet") = glm::vec3(float(rec.X), float(rec.Y), float(rec.Z));
  }
  return ScriptReturnContinue;
}

int ScriptDef::ScriptMemberSet(std::span<const uint8_t> instr, game::GameDef* gameDef, RenderHooks* renderDef) {
  const auto rec = DecodeScriptInstruction<ScriptInstrMemberSet>(instr);
  if (rec.MemberIndex != kMemberRotation) return ScriptReturnContinue;
  // 1/4096 turns to degrees, in single precision and in this order.
  const float degrees = (float(rec.Value) * 0x1p-12f) * 360.0f;
  const ScriptThread& t = *currentScriptThread_;
  if (t.WorkSetComponent == kWorkPlayer) {
    gameaccess::PlayerRotationAngle(gameDef, "MemberSet") = degrees;
  } else if (t.WorkSetComponent == kWorkItemModel) {
    if (renderDef == nullptr) base::Fatal("MemberSet on an item model without a renderer");
    const int64_t count = renderDef->ItemModelCount();
    if (t.WorkSetIndex < 0 || t.WorkSetIndex >= count) {
      base::Fatalf("MemberSet turns item model {} but the room has {} item models", t.WorkSetIndex, count);
    }
    renderDef->SetItemRotationAngle(t.WorkSetIndex, degrees);
  }
  return ScriptReturnContinue;
}

int ScriptDef::ScriptScaIdSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  const auto rec = DecodeScriptInstruction<ScriptInstrScaIdSet>(instr);
  if (rec.Flag == 0) world::RemoveCollisionEntity(gameaccess::CollisionEntities(gameDef, "ScaIdSet"), rec.Id);
  return ScriptReturnContinue;
}

// Decoded and stepped over: the engine has no enemies, neck turns, scripted player motion or music.
int ScriptDef::ScriptMemberCompare(std::span<const uint8_t> instr) {
  (void)DecodeScriptInstruction<ScriptInstrMemberCompare>(instr);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptPlcMotion(std::span<const uint8_t> instr) {
  (void)DecodeScriptInstruction<ScriptInstrPlcMotion>(instr);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptPlcDest(std::span<const uint8_t> instr) {
  (void)DecodeScriptInstruction<ScriptInstrPlcDest>(instr);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptPlcNeck(std::span<const uint8_t> instr) {
  (void)DecodeScriptInstruction<ScriptInstrPlcNeck>(instr);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSceEmSet(std::span<const uint8_t> instr) {
  (void)DecodeScriptInstruction<ScriptInstrSceEmSet>(instr);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSceBgmControl(std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<ScriptInstrSceBgmControl>(instr);
  if (events_ != nullptr) events_->SceBgmControl(rec);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptMessageOn(std::span<const uint8_t> instr) {
  if (events_ != nullptr) events_->MessageOn(instr);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSeOn(std::span<const uint8_t> instr) {
  if (events_ != nullptr) events_->SeOn(instr);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptSceItemLost(std::span<const uint8_t> instr) {
  if (events_ != nullptr) events_->SceItemLost(instr);
  return ScriptReturnContinue;
}

}  // namespace dh::script
