// Instructions that register trigger zones: generic triggers, doors and items.
#include <optional>

#include "base/log.hpp"
#include "fileio/scd_zones.hpp"
#include "script/gameaccess.hpp"
#include "script/script.hpp"

namespace dh::script {

using namespace fileio;

namespace {

// Doors and items must say they are what their instruction sets up; a generic trigger's Id is
// what makes it an event trigger, an examine zone and so on, so it is never checked.
fileio::Zone decodeZoneInstruction(std::span<const uint8_t> instr) {
  bool complete = false;
  const std::optional<Zone> zone = DecodeZone(instr, &complete);
  if (!zone) base::Fatal("Zone instruction expected");
  if (zone->Kind == ZoneKind::Door) {
    if (!complete) base::Fatal("Error loading door");
    if (zone->Id != world::kAotIdDoor) base::Fatalf("Door has incorrect aot type {}", zone->Id);
  }
  if (zone->Kind == ZoneKind::Item && zone->Id != world::kAotIdItem) {
    base::Fatalf("Item has incorrect aot type {}", zone->Id);
  }
  return *zone;
}

}  // namespace

// An item taken earlier in the game never comes back: its zone is registered as always (the
// same lines are printed) and then taken out again, and its model is hidden, whatever the
// script places in that slot afterwards.
void ScriptDef::dropPickedItemZone(world::AotManager& zones, int64_t itemPickedIndex, int64_t modelIndex) {
  if (events_ == nullptr || !events_->ItemPicked(itemPickedIndex)) return;
  zones.Items.pop_back();
  events_->HideItemModel(modelIndex);
}

int ScriptDef::setZone(std::span<const uint8_t> instr, game::GameDef* gameDef, const char* instruction) {
  const fileio::Zone zone = decodeZoneInstruction(instr);
  world::AotManager& zones = gameaccess::AotManager(gameDef, instruction);
  zones.AddZone(zone);
  if (zone.Kind == ZoneKind::Item) dropPickedItemZone(zones, zone.Item.ItemPickedIndex, zone.Item.Md1ModelId);
  return ScriptReturnContinue;
}

int ScriptDef::ScriptAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  return setZone(instr, gameDef, "AotSet");
}

int ScriptDef::ScriptAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  return setZone(instr, gameDef, "AotSet4P");
}

int ScriptDef::ScriptDoorAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  return setZone(instr, gameDef, "DoorAotSet");
}

int ScriptDef::ScriptDoorAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  return setZone(instr, gameDef, "DoorAotSet4P");
}

int ScriptDef::ScriptItemAotSet(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  return setZone(instr, gameDef, "ItemAotSet");
}

int ScriptDef::ScriptItemAotSet4p(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  return setZone(instr, gameDef, "ItemAotSet4P");
}

int ScriptDef::ScriptAotReset(std::span<const uint8_t> instr, game::GameDef* gameDef) {
  gameaccess::AotManager(gameDef, "AotReset").ResetAotTrigger(DecodeScriptInstruction<ScriptInstrAotReset>(instr));
  return ScriptReturnContinue;
}

}  // namespace dh::script
