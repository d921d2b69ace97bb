#include "program/maingame.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "audio/soundbank.hpp"
#include "audio/soundcommands.hpp"
#include "audio/soundoutput.hpp"
#include "base/log.hpp"
#include "fileio/esp.hpp"
#include "fileio/rdt.hpp"
#include "game/inventory.hpp"
#include "game/sceneinstructions.hpp"
#include "program/debugdump.hpp"
#include "render/cameramask.hpp"
#include "render/itemmesh.hpp"
#include "render/sprite.hpp"
#include "render/text.hpp"
#include "render/texture.hpp"
#include "script/roomstart.hpp"

namespace dh::program {

namespace datatree = fileio::datatree;

namespace {

// Generic trigger zones of this kind start a script event.
constexpr uint8_t kAotIdEventTrigger = 5;

void updateCameraView(MainGameRender& render, const game::GameDef& gameDef) {
  const world::Room& room = *gameDef.GameWorld->GameRoom;
  const int64_t id = gameDef.CameraId;
  // The camera id comes from a door or a switch zone of the room file; its lists are sized by the
  // same file, so a mismatch is a broken file rather than something to index past.
  if (id < 0 || id >= static_cast<int64_t>(room.CameraPositionData.size())) {
    base::Fatalf("Error loading camera {} of {}: the room has {} cameras", id, gameDef.GetRoomFilename(),
                 room.CameraPositionData.size());
  }
  if (id >= static_cast<int64_t>(render.RenderRoom.LightData.size())) {
    base::Fatalf("Error loading camera {} of {}: the room has {} camera lights", id, gameDef.GetRoomFilename(),
                 render.RenderRoom.LightData.size());
  }
  const fileio::CameraInfo& camera = room.CameraPositionData[static_cast<size_t>(id)];
  render::RenderDef& renderDef = *render.RenderDef;
  const glm::vec3 from{camera.CameraFrom[0], camera.CameraFrom[1], camera.CameraFrom[2]};
  const glm::vec3 to{camera.CameraTo[0], camera.CameraTo[1], camera.CameraTo[2]};
  renderDef.Camera.Update(from, to, camera.CameraFov);
  renderDef.ViewMatrix = renderDef.Camera.BuildViewMatrix();
  renderDef.EnvironmentLight = render::BuildEnvironmentLight(render.RenderRoom.LightData[static_cast<size_t>(id)]);
}

void updateRoomBackroundImage(MainGameRender& render, const game::GameDef& gameDef, const fileio::DataTree& data) {
  auto extracted = fileio::ExtractRoomBackground(data.Path(datatree::kRoomBackgrounds),
                                                 *render.RoomcutBinOutput,
                                                 static_cast<int>(gameDef.GetBackgroundImageNumber()));
  if (!extracted) base::FatalOn(extracted.error());
  const auto& image = *extracted;
  // An empty archive entry: the previous camera's picture and masks stay on screen.
  if (!image || image->BackgroundImage.PixelData.empty()) return;
  render::RenderDef& renderDef = *render.RenderDef;
  render::UpdateTextureADT(renderDef.BackgroundImageEntity->TextureId, image->BackgroundImage);
  // A camera without a mask list in the room file has no masks.
  const std::vector<fileio::MaskRectangle> noMasks;
  const auto& maskLists = render.RenderRoom.CameraMaskData;
  const size_t id = static_cast<size_t>(gameDef.CameraId);
  const auto& masks = id < maskLists.size() ? maskLists[id] : noMasks;
  render::UpdateCameraImageMaskEntity(*renderDef.CameraMaskEntity, renderDef, *image, masks);
}

void updateCameraSwitchZones(MainGameRender& render, const game::GameDef& gameDef) {
  const world::CameraSwitchHandler& zones = *gameDef.GameWorld->GameRoom->CameraSwitchHandler;
  render.CameraSwitchDebugEntity =
      render::NewCameraSwitchDebugEntity(gameDef.CameraId, zones.CameraSwitches, zones.CameraSwitchTransitions);
}

void loadRoomSounds(MainGameSound& sound, const fileio::RDTOutput& rdt, const std::string& fileName) {
  sound.FloorAreas = rdt.FloorSoundData.FloorSounds;
  if (sound.Output == nullptr) return;
  // Every program of the bank, decoded once, the steps among them: the room's scripts may play
  // any of them.
  const std::map<int, audio::StepSound> sounds = audio::ResolveBankSounds(rdt.SoundBank);
  // Once per room load: the footsteps of those areas stay silent.
  for (const std::string& problem : audio::StepSoundProblems(rdt.SoundBank, sound.FloorAreas, sounds)) {
    base::Warnf("Warning: {}: {}", fileName, problem);
  }
  // The room left behind fades out while the new one's scripts may start their own ambience.
  sound.Output->FadeOutAmbience();
  sound.Output->SetRoomSounds(sounds);
}

// A taken item's model stays out of the picture until the room is loaded again.
void hideItemSlot(MainGameRender& render, int64_t modelIndex) {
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
    if (const auto index = game::MessageOnIndex(instruction)) input_.Text.ShowRoomMessage(*index);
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
    const auto array = arrays.find(game::kPickedItemsBitArray);
    if (array == arrays.end()) return false;
    const auto bit = array->second.find(itemPickedIndex);
    return bit != array->second.end() && bit->second != 0;
  }
  void HideItemModel(int64_t modelIndex) override { hideItemSlot(*input_.MainGameRender, modelIndex); }

 private:
  MainGameStateInput& input_;
};

// Enter held after being up, once the shared debounce allows; a held Enter restarts the debounce
// as it always has, but acts only on the frame it went down.
bool confirmPressed(const client::InputSource& keys, GameStateManager& manager, bool& wasHeld) {
  const bool held = keys.IsActive(client::ActionConfirm);
  const bool fresh = held && !wasHeld;
  wasHeld = held;
  if (!held || !manager.CanUpdateGameState()) return false;
  manager.UpdateLastTimeChangeState();
  return fresh;
}

void pickUpItem(MainGameStateInput& input, size_t zoneIndex) {
  game::GameDef& gameDef = input.Game();
  world::AotManager& zones = *gameDef.GameWorld->AotManager;
  const world::AotItem zone = zones.Items[zoneIndex];
  const game::PickUpResult result = input.Session->Inventory.PickUp(zone.ItemId, zone.Amount);
  if (result.TookSome() && !result.TookAll()) {
    // The slot is at its maximum: the rest stays in the zone.
    zones.Items[zoneIndex].Amount = static_cast<uint16_t>(result.Left);
  } else if (result.TookAll()) {
    input.ScriptDef->SetBitArray(game::kPickedItemsBitArray, zone.ItemPickedIndex, 1);
    hideItemSlot(*input.MainGameRender, zone.Md1ModelId);
    zones.Items.erase(zones.Items.begin() + static_cast<std::ptrdiff_t>(zoneIndex));
    // The taken zone's outline goes with it.
    input.MainGameRender->DebugEntities = render::BuildAllDebugEntities(*gameDef.GameWorld);
  }
  const std::string line = game::PickUpMessage(result, input.Text.ItemName(zone.ItemId), zone.ItemId, zone.Amount);
  input.Text.Show(fileio::EncodeMSGText(line));
}

// Steps are heard from the current camera; set once per camera load (its id is checked by then).
void updateListener(MainGameSound& sound, const game::GameDef& gameDef) {
  if (sound.Output == nullptr) return;
  const world::Room& room = *gameDef.GameWorld->GameRoom;
  const fileio::CameraInfo& camera = room.CameraPositionData[static_cast<size_t>(gameDef.CameraId)];
  sound.Output->SetListener({camera.CameraFrom[0], camera.CameraFrom[1], camera.CameraFrom[2]},
                            {camera.CameraTo[0], camera.CameraTo[1], camera.CameraTo[2]});
}

// True on the first frame the action is held after being up; `wasHeld` keeps the last frame's.
bool pressedThisFrame(const client::InputSource& keys, client::Action action, bool& wasHeld) {
  const bool held = keys.IsActive(action);
  const bool pressed = held && !wasHeld;
  wasHeld = held;
  return pressed;
}

void writeDebugDumpOfRoom(const game::GameDef& gameDef) {
  DebugDumpJson dump;
  dump.StageId = gameDef.StageId;
  dump.RoomId = gameDef.RoomId;
  dump.AotManager = gameDef.GameWorld->AotManager;
  dump.GameRoom = gameDef.GameWorld->GameRoom;
  dump.Player = gameDef.Player;
  writeDebugDump(dump);
}

// Movement keys, then Tab (inventory). While the world waits the player stands still, as with no
// key held.
void handleMainGameInput(game::GameDef& gameDef, const client::InputSource& keys, GameStateManager& manager,
                         bool worldWaits) {
  const double frameSeconds = keys.GetTimeSinceLastFrame();
  game::MovementInput movement;
  if (!worldWaits) {
    movement.Forward = keys.IsActive(client::ActionPlayerForward);
    movement.Backward = keys.IsActive(client::ActionPlayerBackward);
    movement.RotateLeft = keys.IsActive(client::ActionPlayerRotateLeft);
    movement.RotateRight = keys.IsActive(client::ActionPlayerRotateRight);
  }
  game::ApplyMovementInput(*gameDef.Player, gameDef.GameWorld->GameRoom->CollisionEntities, movement, frameSeconds);
  if (worldWaits) return;
  if (keys.IsActive(client::ActionInventory) && manager.CanUpdateGameState()) {
    manager.UpdateGameState(Screen::Inventory);
    manager.UpdateLastTimeChangeState();
  }
}

// F3 pressed (held after being up) flips whether the debug overlays are drawn.
void handleDebugOverlayKey(MainGameRender& render, const client::InputSource& keys) {
  if (pressedThisFrame(keys, client::ActionToggleDebugOverlays, render.DebugOverlayKeyHeld)) {
    render.ShowDebugOverlays = !render.ShowDebugOverlays;
  }
}

// Plays a footstep when the walking player puts a foot down, from the floor area under the
// player's feet, heard from the current camera; M pressed (held after being up) mutes or unmutes.
// The ambience's fade goes on. Nothing happens without a sound output; no step starts while the
// world waits.
void handleFootsteps(MainGameSound& sound, const game::GameDef& gameDef, const client::InputSource& keys,
                     bool worldWaits) {
  if (sound.Output == nullptr) return;
  if (pressedThisFrame(keys, client::ActionToggleMute, sound.MuteKeyHeld)) {
    sound.Output->SetMuted(!sound.Output->Muted());
  }
  sound.Output->Update(keys.GetTimeSinceLastFrame());
  if (worldWaits) return;

  const game::Player& player = *gameDef.Player;
  if (!sound.Steps.Advance(player.PoseNumber, keys.GetTimeSinceLastFrame())) return;
  if (const fileio::FLRSound* area = game::FindFloorSound(sound.FloorAreas, player.Position)) {
    sound.Output->PlayStep(area->SoundEffect, player.Position);
  }
}

// A loaded game's player goes where it was saved, after the room's scripts set the room up.
void placeLoadedPlayer(MainGameStateInput& input) {
  if (!input.PlaceAfterRoomLoad) return;
  const PlayerPlacement place = *input.PlaceAfterRoomLoad;
  input.PlaceAfterRoomLoad.reset();
  game::GameDef& gameDef = input.Game();
  gameDef.Player->Position = place.Position;
  gameDef.Player->RotationAngle = place.Angle;
  gameDef.Player->PoseNumber = game::kPoseStanding;
  gameDef.CameraId = gameDef.GameWorld->GameRoom->ClampNewCameraId(place.CameraId);
}

}  // namespace

std::unique_ptr<MainGameRender> NewMainGameRender(render::RenderDef& renderDef, const fileio::DataTree& data) {
  auto pld = fileio::LoadPLDFile(data.Path(datatree::kPlayerModel));
  if (!pld.ok()) base::FatalOn(pld.error(), "Error loading player model: ");
  // Only checked here: a broken common effect file ends the program at start rather than later.
  if (auto esp = fileio::LoadESPFile(data.Path(datatree::kCommonSprites)); !esp) base::FatalOn(esp.error());
  auto bin = fileio::LoadBINFile(data.Path(datatree::kRoomBackgrounds));
  if (!bin) base::FatalOn(bin.error());

  auto render = std::make_unique<MainGameRender>();
  render->RenderDef = &renderDef;
  render->RoomcutBinOutput = std::make_shared<fileio::BinOutput>(std::move(*bin));
  render->PlayerModel = std::make_shared<fileio::PLDOutput>(std::move(*pld));
  render->PlayerEntity = render::NewPlayerEntity(render->PlayerModel);
  render->ScriptRenderHooks = std::make_unique<render::ItemSlotHooks>(renderDef);
  return render;
}

MainGameStateInput NewMainGameStateInput(render::RenderDef& renderDef, GameSession& session,
                                         const fileio::DataTree& data, gui::TextSpeed textSpeed) {
  MainGameStateInput input;
  input.Session = &session;
  input.Data = data;
  input.Text = LoadGameText(data, textSpeed);
  input.ScriptDef = std::make_unique<script::ScriptDef>(session.ScriptValues);
  input.MainGameRender = NewMainGameRender(renderDef, data);
  // Two foot contacts per loop of the forward walk.
  const auto& walks = input.MainGameRender->PlayerModel->AnimationData.AnimationIndexFrames;
  const int walkFrames = walks.empty() ? 0 : static_cast<int>(walks[0].size());
  input.Sound.Steps =
      game::FootstepClock(game::StepSecondsForWalkCycle(walkFrames, render::kAnimationFrameMilliseconds / 1000.0));
  return input;
}

void AttachGameEvents(MainGameStateInput& input) {
  input.Events = std::make_unique<RoomEvents>(input);
  input.ScriptDef->SetGameEvents(input.Events.get());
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
    input.Text.ShowRoomMessage(zones.AotTriggers[*thing].Data[0]);
  }
}

void initScriptOnRoomLoad(script::ScriptDef& scriptDef, game::GameDef& gameDef, script::RenderHooks* hooks,
                          bool newGame) {
  script::StartRoomScripts(scriptDef, gameDef.RoomScript, &gameDef, hooks, {.NewGame = newGame, .InitPass = true});
}

void loadRoomState(MainGameStateInput& input) {
  game::GameDef& gameDef = input.Game();
  MainGameRender& render = *input.MainGameRender;
  const std::string fileName = gameDef.GetRoomFilename();
  auto rdt = fileio::LoadRDTFile(input.Data.Path(fileName));
  if (!rdt.ok()) base::FatalOn(rdt.error(), "Error loading RDT file. ");
  fmt::print("Loaded {}\n", fileName);
  std::fflush(stdout);

  // The render lists and the floor sounds are taken before the parsed file is handed over to the
  // game definition.
  loadRoomSounds(input.Sound, *rdt, fileName);
  input.Text.RoomMessages = std::move(rdt->Messages);
  input.Text.RoomFile = fileName;
  render::RenderRoom renderRoom = render::NewRenderRoom(*rdt);
  gameDef.LoadRoom(std::move(*rdt));
  render.RenderRoom = std::move(renderRoom);

  render::ItemGroupEntity& items = *render.RenderDef->ItemGroupEntity;
  items.ItemTextureData = render.RenderRoom.ItemTextureData;
  items.ItemModelData = render.RenderRoom.ItemModelData;
  render.RenderDef->SpriteGroupEntity = render::NewSpriteGroupEntity(render.RenderRoom.SpriteData, fileName);
  // Items taken in the room left behind are hidden only there; this room's init script hides its own.
  for (auto& slot : items.ModelObjectData) {
    if (slot) slot->Hidden = false;
  }

  initScriptOnRoomLoad(*input.ScriptDef, gameDef, render.ScriptRenderHooks.get(), input.NewGame);
  input.NewGame = false;
  // After the initialisation script, so that the zones it registered are outlined too.
  render.DebugEntities = render::BuildAllDebugEntities(*gameDef.GameWorld);
}

void loadCameraState(MainGameStateInput& input) {
  updateCameraView(*input.MainGameRender, input.Game());
  updateListener(input.Sound, input.Game());
  updateRoomBackroundImage(*input.MainGameRender, input.Game(), input.Data);
  updateCameraSwitchZones(*input.MainGameRender, input.Game());
}

void handleEventTrigger(script::ScriptDef& scriptDef, game::GameDef& gameDef) {
  const auto zone = gameDef.GameWorld->AotManager->GetAotTriggerNearPlayer(gameDef.Player->Position);
  if (!zone || zone->Header.Id != kAotIdEventTrigger) return;
  // The zone's data names the thread and the room-script function to start.
  scriptDef.StartEvent(zone->Data[0], zone->Data[3], gameDef.RoomScript.RoomScriptData.StartProgramCounter);
}

// Seconds until the player's pose or a flame's sprite shows its next frame (infinity: never),
// with a millisecond more: woken exactly at the step, rounding could still show the frame before.
static double secondsToNextAnimationStep(const MainGameRender& render) {
  constexpr double kPastTheStep = 0.001;
  double seconds = std::numeric_limits<double>::infinity();
  if (render.PlayerEntity) seconds = render.PlayerEntity->PlayerAnimation.SecondsToNextStep();
  if (render.RenderDef != nullptr && render.RenderDef->SpriteGroupEntity) {
    seconds = std::min(seconds, render::SecondsToNextSpriteFrame(*render.RenderDef->SpriteGroupEntity));
  }
  return seconds + kPastTheStep;
}

void runGameLoop(MainGameStateInput& input, GameStateManager& manager) {
  game::GameDef& gameDef = input.Game();
  MainGameRender& render = *input.MainGameRender;

  const client::InputSource& keys = *manager.Input;
  const double frameSeconds = keys.GetTimeSinceLastFrame();

  if constexpr (debugDumpEnabled) {
    if (keys.IsActive(client::ActionDebugDump)) writeDebugDumpOfRoom(gameDef);
  }
  GameText& text = input.Text;
  text.Box.Update(frameSeconds);
  render.PlayerEntity->UpdatePlayerEntity(*gameDef.Player);
  // The picture shows where everything stood before this frame's keys.
  const render::DebugEntityList noOverlays;
  const bool overlays = render.ShowDebugOverlays;
  render.RenderDef->RenderFrame(render.PlayerEntity.get(), overlays ? render.CameraSwitchDebugEntity : nullptr,
                                overlays ? render.DebugEntities : noOverlays, frameSeconds);
  if (text.Paused() && text.Font) {
    render::ComposeMessageBox(text.Overlay, text.Box, *text.Font);
    render.RenderDef->RenderOverlay(text.Overlay);
  }
  // A page that stands complete while the world waits changes only with the room's animations:
  // the program may sleep until their next step, or until a key is pressed.
  if (text.Paused() && text.Box.PageRevealed()) {
    manager.NothingChangesUntil(keys.GetCurrentTime() + secondsToNextAnimationStep(render));
  }

  // F5: the room's file again, from disk, with the player where they stand.
  if (pressedThisFrame(keys, client::ActionReloadRoom, render.ReloadKeyHeld)) {
    text.Box.Clear();
    gameDef.ReloadRoom();
    return;
  }
  const bool worldWaits = text.Paused();
  const bool confirm = confirmPressed(keys, manager, input.ConfirmHeld);
  handleMainGameInput(gameDef, keys, manager, worldWaits);
  handleDebugOverlayKey(render, keys);
  // Sound only listens to the frame: it changes nothing of the game's state.
  handleFootsteps(input.Sound, gameDef, keys, worldWaits);
  if (worldWaits) {
    if (confirm) text.Box.Confirm();
    return;
  }
  if (confirm) interactWithZone(input);
  // Both run every frame; when a switch zone and a door match together, the door's room load wins
  // because it is written last.
  gameDef.HandleCameraSwitch(gameDef.Player->Position);
  gameDef.HandleRoomSwitch(gameDef.Player->Position);
  handleEventTrigger(*input.ScriptDef, gameDef);
  input.ScriptDef->RunScript(gameDef.RoomScript.RoomScriptData, &gameDef, render.ScriptRenderHooks.get(),
                             frameSeconds);
}

void handleMainGame(MainGameStateInput& input, GameStateManager& manager) {
  game::GameDef& gameDef = input.Game();
  input.Session->PlayTimeSeconds += manager.Input->GetTimeSinceLastFrame();
  switch (gameDef.StateStatus) {
    case game::RoomLoadStep::LoadRoom:
      if (!input.PlaceAfterRoomLoad && input.EnteringRoom) input.EnteringRoom();
      loadRoomState(input);
      placeLoadedPlayer(input);
      gameDef.StateStatus = game::RoomLoadStep::LoadCamera;
      break;
    case game::RoomLoadStep::LoadCamera:
      loadCameraState(input);
      gameDef.StateStatus = game::RoomLoadStep::RunGameLoop;
      break;
    case game::RoomLoadStep::RunGameLoop:
      runGameLoop(input, manager);
      break;
    default:
      break;
  }
}

}  // namespace dh::program
