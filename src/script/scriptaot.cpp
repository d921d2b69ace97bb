// Instructions that register trigger zones: generic triggers, doors and items.
#include "base/log.hpp"
#include "script/gameaccess.hpp"
#include "script/script.hpp"

namespace dh::script {

using namespace fileio;

int ScriptDef::ScriptAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  // No kind check: an Id of 5 is what makes a zone an event trigger.
  gameaccess::AotManager(gameDef, "AotSet").AddAotTrigger(DecodeScriptInstruction<ScriptInstrAotSet>(instr));
  return ScriptReturnContinue;
}

int ScriptDef::ScriptAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  gameaccess::AotManager(gameDef, "AotSet4P").AddAotTrigger4p(DecodeScriptInstruction<ScriptInstrAotSet4p>(instr));
  return ScriptReturnContinue;
}

namespace {

template <class R>
R decodeDoor(std::span<const uint8_t> instr) {
  R rec{};
  if (!DecodeScriptInstruction(instr, rec)) base::Fatal("Error loading door");
  if (rec.Id != world::kAotIdDoor) base::Fatalf("Door has incorrect aot type {}", rec.Id);
  return rec;
}

template <class R>
R decodeItem(std::span<const uint8_t> instr) {
  const auto rec = DecodeScriptInstruction<R>(instr);
  if (rec.Id != world::kAotIdItem) base::Fatalf("Item has incorrect aot type {}", rec.Id);
  return rec;
}

}  // namespace

int ScriptDef::ScriptDoorAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  const auto rec = decodeDoor<ScriptInstrDoorAotSet>(instr);
  gameaccess::AotManager(gameDef, "DoorAotSet").AddDoorAot(rec);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptDoorAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  const auto rec = decodeDoor<ScriptInstrDoorAotSet4p>(instr);
  gameaccess::AotManager(gameDef, "DoorAotSet4P").AddDoorAot4p(rec);
  return ScriptReturnContinue;
}

// An item taken earlier in the game never comes back: its zone is registered as always (the
// same lines are printed) and then taken out again, and its model is hidden, whatever the
// script places in that slot afterwards.
void ScriptDef::dropPickedItemZone(world::AotManager& zones, int64_t itemPickedIndex, int64_t modelIndex) {
  if (events_ == nullptr || !events_->ItemPicked(itemPickedIndex)) return;
  zones.Items.pop_back();
  events_->HideItemModel(modelIndex);
}

int ScriptDef::ScriptItemAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  const auto rec = decodeItem<ScriptInstrItemAotSet>(instr);
  world::AotManager& zones = gameaccess::AotManager(gameDef, "ItemAotSet");
  zones.AddItemAot(rec);
  dropPickedItemZone(zones, rec.ItemPickedIndex, rec.Md1ModelId);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptItemAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  const auto rec = decodeItem<ScriptInstrItemAotSet4p>(instr);
  world::AotManager& zones = gameaccess::AotManager(gameDef, "ItemAotSet4P");
  zones.AddItemAot4p(rec);
  dropPickedItemZone(zones, rec.ItemPickedIndex, rec.Md1ModelId);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptAotReset(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  gameaccess::AotManager(gameDef, "AotReset").ResetAotTrigger(DecodeScriptInstruction<ScriptInstrAotReset>(instr));
  return ScriptReturnContinue;
}

}  // namespace dh::script
