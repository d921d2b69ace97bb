#include "program/maingame.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "audio/soundbank.hpp"
#include "audio/soundoutput.hpp"
#include "base/log.hpp"
#include "fileio/esp.hpp"
#include "fileio/rdt.hpp"
#include "program/debugdump.hpp"
#include "render/cameramask.hpp"
#include "render/itemmesh.hpp"
#include "render/sprite.hpp"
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
  const audio::RoomStepSounds steps = audio::ResolveRoomStepSounds(rdt.SoundBank, sound.FloorAreas);
  // Once per room load: the footsteps of those areas stay silent.
  for (const std::string& problem : steps.Problems) base::Warnf("Warning: {}: {}", fileName, problem);
  sound.Output->SetRoomSounds(steps.Sounds);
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

// Movement keys, then Enter (restarts the shared debounce) and Tab (inventory).
void handleMainGameInput(game::GameDef& gameDef, const client::InputSource& keys, GameStateManager& manager) {
  const double frameSeconds = keys.GetTimeSinceLastFrame();
  game::MovementInput movement;
  movement.Forward = keys.IsActive(client::ActionPlayerForward);
  movement.Backward = keys.IsActive(client::ActionPlayerBackward);
  movement.RotateLeft = keys.IsActive(client::ActionPlayerRotateLeft);
  movement.RotateRight = keys.IsActive(client::ActionPlayerRotateRight);
  game::ApplyMovementInput(*gameDef.Player, gameDef.GameWorld->GameRoom->CollisionEntities, movement, frameSeconds);

  // Enter does nothing in the game itself, but it still holds off the next state change.
  if (keys.IsActive(client::ActionConfirm) && manager.CanUpdateGameState()) {
    manager.UpdateLastTimeChangeState();
  }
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
// Nothing happens without a sound output.
void handleFootsteps(MainGameSound& sound, const game::GameDef& gameDef, const client::InputSource& keys) {
  if (sound.Output == nullptr) return;
  if (pressedThisFrame(keys, client::ActionToggleMute, sound.MuteKeyHeld)) {
    sound.Output->SetMuted(!sound.Output->Muted());
  }

  const game::Player& player = *gameDef.Player;
  if (!sound.Steps.Advance(player.PoseNumber, keys.GetTimeSinceLastFrame())) return;
  if (const fileio::FLRSound* area = game::FindFloorSound(sound.FloorAreas, player.Position)) {
    sound.Output->PlayStep(area->SoundEffect, player.Position);
  }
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
                                         const fileio::DataTree& data) {
  MainGameStateInput input;
  input.Session = &session;
  input.Data = data;
  input.ScriptDef = std::make_unique<script::ScriptDef>(session.ScriptValues);
  input.MainGameRender = NewMainGameRender(renderDef, data);
  // Two foot contacts per loop of the forward walk.
  const auto& walks = input.MainGameRender->PlayerModel->AnimationData.AnimationIndexFrames;
  const int walkFrames = walks.empty() ? 0 : static_cast<int>(walks[0].size());
  input.Sound.Steps =
      game::FootstepClock(game::StepSecondsForWalkCycle(walkFrames, render::kAnimationFrameMilliseconds / 1000.0));
  return input;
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
  render::RenderRoom renderRoom = render::NewRenderRoom(*rdt);
  gameDef.LoadRoom(std::move(*rdt));
  render.RenderRoom = std::move(renderRoom);

  render::ItemGroupEntity& items = *render.RenderDef->ItemGroupEntity;
  items.ItemTextureData = render.RenderRoom.ItemTextureData;
  items.ItemModelData = render.RenderRoom.ItemModelData;
  render.RenderDef->SpriteGroupEntity = render::NewSpriteGroupEntity(render.RenderRoom.SpriteData, fileName);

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

void runGameLoop(MainGameStateInput& input, GameStateManager& manager) {
  game::GameDef& gameDef = input.Game();
  MainGameRender& render = *input.MainGameRender;

  const client::InputSource& keys = *manager.Input;
  const double frameSeconds = keys.GetTimeSinceLastFrame();

  if constexpr (debugDumpEnabled) {
    if (keys.IsActive(client::ActionDebugDump)) writeDebugDumpOfRoom(gameDef);
  }
  render.PlayerEntity->UpdatePlayerEntity(*gameDef.Player);
  // The picture shows where everything stood before this frame's keys.
  const render::DebugEntityList noOverlays;
  const bool overlays = render.ShowDebugOverlays;
  render.RenderDef->RenderFrame(render.PlayerEntity.get(), overlays ? render.CameraSwitchDebugEntity : nullptr,
                                overlays ? render.DebugEntities : noOverlays, frameSeconds);

  handleMainGameInput(gameDef, keys, manager);
  handleDebugOverlayKey(render, keys);
  // Sound only listens to the frame: it changes nothing of the game's state.
  handleFootsteps(input.Sound, gameDef, keys);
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
      loadRoomState(input);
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
