// Instructions that place characters, move and turn the player, a character or an item model,
// compare their members, change the camera and remove collision shapes, plus the player-animation
// instructions the engine decodes and skips.
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "base/log.hpp"
#include "game/character.hpp"
#include "game/gamemain.hpp"
#include "game/player.hpp"
#include "script/gameaccess.hpp"
#include "script/script.hpp"
#include "world/collision.hpp"

namespace dh::script {

using namespace fileio;

namespace {

// A 16-bit operand that holds a signed value (a position) in its unsigned field.
int16_t signedOperand(uint16_t value) { return static_cast<int16_t>(value); }

// A direction operand in 1/4096 turns, as a character keeps it: within one turn.
float characterDirection(uint16_t value) { return static_cast<float>(value % 4096); }

// A member of the player as MemberCmp reads it; none for a member the player does not have.
std::optional<int64_t> playerMember(const game::Player& p, int member) {
  switch (member) {
    case kMemberX: return std::lround(p.Position.x);
    case kMemberY: return std::lround(p.Position.y);
    case kMemberZ: return std::lround(p.Position.z);
    case kMemberDirection: return std::lround(static_cast<double>(p.RotationAngle) / 360.0 * 4096.0) % 4096;
    case kMemberAnimation: return p.PoseNumber;
    default: return std::nullopt;
  }
}

// A member of a character as MemberCmp reads it; none for a member characters do not have.
std::optional<int64_t> characterMember(const game::Character& c, int member) {
  switch (member) {
    case kMemberX: return std::lround(c.Position.x);
    case kMemberY: return std::lround(c.Position.y);
    case kMemberZ: return std::lround(c.Position.z);
    case kMemberDirection: return std::lround(c.DirY) % 4096;
    case kMemberAnimation: return c.Animation;
    case kMemberStatus: return c.Status;
    case kMemberHealth: return c.Health;
    default: return std::nullopt;
  }
}

bool isCharacterMember(int member) { return characterMember(game::Character{}, member).has_value(); }

}  // namespace

game::Character* ScriptDef::workCharacter(game::GameDef* gameDef, const char* what) const {
  return gameaccess::Characters(gameDef, what).Find(static_cast<int>(currentScriptThread_->WorkSetIndex));
}

bool ScriptDef::bitIsSet(int64_t bitArray, int64_t bitNumber) const {
  const auto& arrays = values_->BitArrays;
  const auto array = arrays.find(bitArray);
  if (array == arrays.end()) return false;
  const auto bit = array->second.find(bitNumber);
  return bit != array->second.end() && bit->second != 0;
}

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
  const glm::vec3 position(float(rec.X), float(rec.Y), float(rec.Z));
  if (currentScriptThread_->WorkSetComponent == kWorkSetPlayer) {
    gameaccess::PlayerPosition(gameDef, "PosSet") = position;
  } else if (currentScriptThread_->WorkSetComponent == kWorkSetCharacter) {
    if (game::Character* c = workCharacter(gameDef, "PosSet")) game::MoveCharacter(*c, position);
  }
  return ScriptReturnContinue;
}

// The direction is the second of the instruction's three 16-bit values (bytes 4 and 5); only a
// character turns by it.
int ScriptDef::ScriptDirSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  if (instr.size() < 8 || currentScriptThread_->WorkSetComponent != kWorkSetCharacter) return ScriptReturnContinue;
  const auto dirY = static_cast<uint16_t>(instr[4] | (instr[5] << 8));
  if (game::Character* c = workCharacter(gameDef, "DirSet")) game::TurnCharacter(*c, characterDirection(dirY));
  return ScriptReturnContinue;
}

int ScriptDef::ScriptMemberSet(std::span<const uint8_t> instr, game::GameDef* gameDef, RenderHooks* renderDef) {
  const auto rec = DecodeScriptInstruction<ScriptInstrMemberSet>(instr);
  const ScriptThread& t = *currentScriptThread_;
  if (t.WorkSetComponent == kWorkSetCharacter) {
    game::Character* c = workCharacter(gameDef, "MemberSet");
    if (c == nullptr) return ScriptReturnContinue;
    switch (rec.MemberIndex) {
      case kMemberX: game::MoveCharacter(*c, {float(signedOperand(rec.Value)), c->Position.y, c->Position.z}); break;
      case kMemberY: game::MoveCharacter(*c, {c->Position.x, float(signedOperand(rec.Value)), c->Position.z}); break;
      case kMemberZ: game::MoveCharacter(*c, {c->Position.x, c->Position.y, float(signedOperand(rec.Value))}); break;
      case kMemberDirection: game::TurnCharacter(*c, characterDirection(rec.Value)); break;
      case kMemberAnimation:
        // The animation it stands in from now on; walking and attacking play their own.
        c->Motion = rec.Value;
        c->Animation = rec.Value;
        break;
      case kMemberStatus:
        if (rec.Value > game::kCharacterGone) break;
        c->Status = rec.Value;
        // Gone for good: the placement's bit remembers it, across rooms and in saved games.
        if (rec.Value == game::kCharacterGone && c->EmSetFlag > 0) {
          SetBitArray(game::kGoneCharactersBitArray, c->EmSetFlag, 1);
        }
        break;
      case kMemberHealth: c->Health = signedOperand(rec.Value); break;
      default: break;
    }
    return ScriptReturnContinue;
  }
  if (rec.MemberIndex != kMemberDirection) return ScriptReturnContinue;
  // 1/4096 turns to degrees, in single precision and in this order.
  const float degrees = (float(rec.Value) * 0x1p-12f) * 360.0f;
  if (t.WorkSetComponent == kWorkSetPlayer) {
    gameaccess::PlayerRotationAngle(gameDef, "MemberSet") = degrees;
  } else if (t.WorkSetComponent == kWorkSetItemModel) {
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

// A condition on a member of the work object, with Compare's operations. What the engine cannot
// compare holds, as the instruction always did: another work object, a member the object does not
// have. A character the room does not have reads as removed and fails every other comparison.
int ScriptDef::ScriptMemberCompare(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  const auto rec = DecodeScriptInstruction<ScriptInstrMemberCompare>(instr);
  const ScriptThread& t = *currentScriptThread_;
  std::optional<int64_t> value;
  if (t.WorkSetComponent == kWorkSetPlayer) {
    if (gameDef != nullptr && gameDef->Player) value = playerMember(*gameDef->Player, rec.MemberIndex);
  } else if (t.WorkSetComponent == kWorkSetCharacter && isCharacterMember(rec.MemberIndex)) {
    if (const game::Character* c = workCharacter(gameDef, "MemberCmp")) {
      value = characterMember(*c, rec.MemberIndex);
    } else if (rec.MemberIndex == kMemberStatus) {
      value = game::kCharacterRemoved;
    } else {
      return ScriptReturnFalse;
    }
  }
  if (!value) return ScriptReturnContinue;
  return CompareScriptValue(rec.CompareOperation, *value, rec.Value) ? ScriptReturnContinue : ScriptReturnFalse;
}

// Decoded and stepped over: the engine has no neck turns, scripted player motion or music.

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

// Places a character of the room, unless its EmSetFlag bit remembers it gone or the game cannot
// show its model.
int ScriptDef::ScriptSceEmSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  ScriptInstrSceEmSet rec;
  if (!DecodeScriptInstruction(instr, rec)) return ScriptReturnContinue;
  if (rec.EmSetFlag > 0 && bitIsSet(game::kGoneCharactersBitArray, rec.EmSetFlag)) return ScriptReturnContinue;
  if (events_ != nullptr && !events_->CharacterModelAvailable(rec.ModelType)) return ScriptReturnContinue;
  gameaccess::Characters(gameDef, "SceEmSet").Place(game::NewCharacter(rec));
  base::Printf(base::Channel::Room, base::Level::Info, "Character {} placed: model {} at {} {} {}", rec.Id,
               rec.ModelType, rec.X, rec.Y, rec.Z);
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
