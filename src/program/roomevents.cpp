/*
 * Carries out on the running game what the player and the room scripts ask for. AttachGameEvents
 * hooks a RoomEvents object to the script definition, and through it script instructions reach the
 * messages, the sound output, the inventory and the item models. The two zone functions look up
 * what lies at the player's position and act on it or start a script event. Taking an item and the
 * scripts meet in one bit array: a complete take sets the item's bit, and ItemPicked reads it
 * back.
 */
#include "program/roomevents.hpp"

#include <string>

#include "audio/soundcommands.hpp"
#include "audio/soundoutput.hpp"
#include "fileio/msgtext.hpp"
#include "game/inventory.hpp"
#include "game/sceneinstructions.hpp"
#include "render/itemmesh.hpp"

namespace dh::program {

namespace {

// A taken item's model stays out of the picture until the room is loaded again.
void hideItemSlot(MainGameRender& render, int64_t modelIndex) {
  // An index outside the list, or a slot without a model, is passed over, so an item with nothing
  // to hide can still be taken.
  auto& slots = render.RenderDef->ItemGroupEntity->ModelObjectData;
  if (modelIndex >= 0 && modelIndex < static_cast<int64_t>(slots.size()) && slots[static_cast<size_t>(modelIndex)]) {
    slots[static_cast<size_t>(modelIndex)]->Hidden = true;
  }
}

// The room scripts' text, sound and inventory instructions, carried out on this game.
class RoomEvents final : public script::GameEvents {
 public:
  explicit RoomEvents(MainGameStateInput& input) : input_(input) {}

  void MessageOn(std::span<const uint8_t> instruction) override {
    if (const auto index = game::MessageOnIndex(instruction)) input_.Text->ShowRoomMessage(*index);
  }
  void SeOn(std::span<const uint8_t> instruction) override {
    if (input_.Sound.Output == nullptr) return;
    if (const auto effect = audio::ReadSeOn(instruction)) {
      input_.Sound.Output->PlayEffect(effect->Program, effect->Position, effect->Volume);
    }
  }
  void SceBgmControl(const fileio::ScriptInstrSceBgmControl& instruction) override {
    if (input_.Sound.Output != nullptr) audio::ApplyAmbience(*input_.Sound.Output, audio::ReadSceBgmControl(instruction));
  }
  void SceItemLost(std::span<const uint8_t> instruction) override {
    if (const auto type = game::SceItemLostType(instruction)) input_.Session->Inventory.RemoveType(*type);
  }
  bool ItemPicked(int64_t itemPickedIndex) override {
    // Read without the interpreter's accessor, which reports (and records) bits it has not seen.
    const auto& arrays = input_.Session->ScriptValues.BitArrays;
    // A missing array and a missing bit both mean "not picked", which is the answer before the
    // first item is taken.
    const auto array = arrays.find(game::kPickedItemsBitArray);
    if (array == arrays.end()) return false;
    const auto bit = array->second.find(itemPickedIndex);
    return bit != array->second.end() && bit->second != 0;
  }
  void HideItemModel(int64_t modelIndex) override { hideItemSlot(*input_.MainGameRender, modelIndex); }
  bool CharacterModelAvailable(int modelType) override {
    return input_.CharacterModels && input_.CharacterModels->Available(modelType);
  }

 private:
  // The bundle also owns this object through its Events member, so moving the bundle would leave
  // this reference dangling.
  MainGameStateInput& input_;
};

void pickUpItem(MainGameStateInput& input, size_t zoneIndex) {
  game::GameDef& gameDef = input.Game();
  world::AotManager& zones = *gameDef.GameWorld->AotManager;
  // A copy, because the message at the end needs the id and the amount found after the zone has
  // been changed or erased. With 15 in the zone and 5 left over, the zone keeps 5 while the
  // message is still built with 15. When nothing is taken, the zone stays as it is and only the
  // message is shown.
  const world::AotItem zone = zones.Items[zoneIndex];
  const game::PickUpResult result = input.Session->Inventory.PickUp(zone.ItemId, zone.Amount);
  if (result.TookSome() && !result.TookAll()) {
    // The slot is at its maximum: the rest stays in the zone.
    zones.Items[zoneIndex].Amount = static_cast<uint16_t>(result.Left);
  } else if (result.TookAll()) {
    input.ScriptDef->SetBitArray(game::kPickedItemsBitArray, zone.ItemPickedIndex, 1);
    hideItemSlot(*input.MainGameRender, zone.Md1ModelId);
    // Later zones move down by one here, so zoneIndex must not be used after this line.
    zones.Items.erase(zones.Items.begin() + static_cast<std::ptrdiff_t>(zoneIndex));
    // The taken zone's outline goes with it.
    input.MainGameRender->DebugEntities = render::BuildAllDebugEntities(*gameDef.GameWorld);
    // The rebuilt list comes from the world's zones alone; the character's outline was added
    // separately on room load and has to be put back.
    if (input.MainGameRender->CharacterDebugEntity) {
      input.MainGameRender->DebugEntities.push_back(input.MainGameRender->CharacterDebugEntity);
    }
  }
  const std::string line = game::PickUpMessage(result, input.Text->ItemName(zone.ItemId), zone.ItemId, zone.Amount);
  input.Text->Show(fileio::EncodeMSGText(line));
}

}  // namespace

void AttachGameEvents(MainGameStateInput& input) {
  input.Events = std::make_unique<RoomEvents>(input);
  // The script definition gets a bare pointer; ownership stays with input.Events, which therefore
  // has to outlive the scripts' use of it.
  input.ScriptDef->SetGameEvents(input.Events.get());
  input.CharacterHooks = NewCharacterHooks(input);
}

void interactWithZone(MainGameStateInput& input) {
  const game::GameDef& gameDef = input.Game();
  const world::AotManager& zones = *gameDef.GameWorld->AotManager;
  const glm::vec3 position = gameDef.Player->Position;
  if (const auto item = zones.FindItemNearPlayer(position)) {
    pickUpItem(input, *item);
    return;
  }
  if (const auto thing = zones.FindAotTriggerOfKind(position, world::kAotIdExamine)) {
    input.Text->ShowRoomMessage(zones.AotTriggers[*thing].Data[0]);
  }
}

void handleEventTrigger(script::ScriptDef& scriptDef, game::GameDef& gameDef) {
  const auto zone = gameDef.GameWorld->AotManager->GetAotTriggerNearPlayer(gameDef.Player->Position);
  // Only the zone the lookup returns counts. Nothing here remembers an event already started, so
  // each call made while the player stands in the zone asks for it again.
  if (!zone || zone->Header.Id != world::kAotIdEvent) return;
  // The zone's data names the thread and the room-script function to start.
  scriptDef.StartEvent(zone->Data[0], zone->Data[3], gameDef.RoomScript.RoomScriptData.StartProgramCounter);
}

}  // namespace dh::program
