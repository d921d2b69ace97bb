#include "program/maingame.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include <fmt/format.h>

#include "audio/soundbank.hpp"
#include "audio/soundoutput.hpp"
#include "base/log.hpp"
#include "render/characterentity.hpp"
#include "fileio/msgtext.hpp"
#include "program/debugdump.hpp"
#include "program/gamesound.hpp"
#include "program/roomevents.hpp"
#include "program/roomload.hpp"
#include "render/sprite.hpp"
#include "render/text.hpp"

namespace dh::program {

namespace {

// Enter, once the shared debounce allows: a press (also one that came and went while the
// debounce held it off) acts once; a held Enter restarts the debounce as it always has.
bool confirmPressed(GameStateManager& manager) {
  const bool held = manager.Input->IsActive(client::ActionConfirm);
  const bool fresh = manager.PressPending(client::ActionConfirm);
  if (!(held || fresh) || !manager.CanUpdateGameState()) return false;
  manager.UpdateLastTimeChangeState();
  return fresh;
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

// Movement keys, then Tab (inventory) and the pause page (which needs the font to show). While the
// world waits the player stands still, as with no key held.
void handleMainGameInput(game::GameDef& gameDef, GameStateManager& manager, bool worldWaits, bool canPause) {
  const client::InputSource& keys = *manager.Input;
  const double frameSeconds = keys.GetTimeSinceLastFrame();
  game::MovementInput movement;
  if (!worldWaits) {
    movement.Forward = keys.IsActive(client::ActionPlayerForward);
    movement.Backward = keys.IsActive(client::ActionPlayerBackward);
    movement.RotateLeft = keys.IsActive(client::ActionPlayerRotateLeft);
    movement.RotateRight = keys.IsActive(client::ActionPlayerRotateRight);
  }
  const std::vector<fileio::CollisionEntity>& shapes = gameDef.GameWorld->GameRoom->CollisionEntities;
  // The room's shapes as they are when nobody else is there: no copy of them every frame.
  if (gameDef.Characters.PresentCount() == 0) {
    game::ApplyMovementInput(*gameDef.Player, shapes, movement, frameSeconds);
  } else {
    game::ApplyMovementInput(*gameDef.Player,
                             game::WithCharacterBlockers(shapes, gameDef.Characters, gameDef.Player->Position),
                             movement, frameSeconds);
  }
  if (worldWaits) return;
  if (manager.Pressed(client::ActionInventory) && manager.CanUpdateGameState()) {
    manager.UpdateGameState(Screen::Inventory);
    manager.UpdateLastTimeChangeState();
  } else if (canPause && manager.Pressed(client::ActionPause) && manager.CanUpdateGameState()) {
    manager.UpdateGameState(Screen::Pause);
    manager.UpdateLastTimeChangeState();
  }
}

// F5: the room again as the forge left it on disk, with the player where they stand. When
// something cannot be used the room stays as it is and the message box (and standard error) says
// why.
void reloadRoom(MainGameStateInput& input) {
  input.Text->Box.Clear();
  if (auto reloaded = ReloadCurrentRoom(input); !reloaded) {
    const std::string why = fmt::format("The room was not reloaded: {}", reloaded.error().Describe());
    base::Log(base::Channel::Room, base::Level::Error, why);
    if (input.Text->Font) input.Text->Show(fileio::EncodeMSGText(why));
  }
}

}  // namespace

game::CharacterHooks NewCharacterHooks(MainGameStateInput& input) {
  game::CharacterHooks hooks;
  // The output is looked up when a sound plays: it comes once the title's first frame is shown.
  hooks.Sound = [&input](const game::Character& c, game::CharacterSound sound) {
    audio::SoundOutput* out = input.Sound.Output;
    if (out == nullptr) return;
    if (sound == game::CharacterSound::Step) {
      if (const fileio::FLRSound* area = game::FindFloorSound(input.Sound.FloorAreas, c.Position)) {
        out->PlayStep(area->SoundEffect, c.Position);
      }
      return;
    }
    if (const auto program = game::CharacterSoundProgram(c, sound)) {
      out->PlayEffect(audio::kCharacterSoundBase + *program, c.Position, 1.0f);
    }
  };
  return hooks;
}

namespace {

// Seconds until the player's pose or a flame's sprite shows its next frame (infinity: never),
// with a millisecond more: woken exactly at the step, rounding could still show the frame before.
double secondsToNextAnimationStep(const MainGameRender& render) {
  constexpr double kPastTheStep = 0.001;
  double seconds = std::numeric_limits<double>::infinity();
  if (render.PlayerEntity) seconds = render.PlayerEntity->PlayerAnimation.SecondsToNextStep();
  if (render.RenderDef != nullptr) seconds = std::min(seconds, render.RenderDef->CharacterEntityCache.SecondsToNextStep());
  if (render.RenderDef != nullptr && render.RenderDef->SpriteGroupEntity) {
    seconds = std::min(seconds, render::SecondsToNextSpriteFrame(*render.RenderDef->SpriteGroupEntity));
  }
  return seconds + kPastTheStep;
}

}  // namespace

MainGameStateInput NewMainGameStateInput(render::RenderDef& renderDef, GameSession& session,
                                         const fileio::DataTree& data, GameText& text) {
  MainGameStateInput input;
  input.Session = &session;
  input.Data = data;
  input.Text = &text;
  input.CharacterModels.emplace(data);
  input.ScriptDef = std::make_unique<script::ScriptDef>(session.ScriptValues);
  input.MainGameRender = NewMainGameRender(renderDef, data);
  // Two foot contacts per loop of the forward walk.
  const auto& walks = input.MainGameRender->PlayerModel->AnimationData.AnimationIndexFrames;
  const int walkFrames = walks.empty() ? 0 : static_cast<int>(walks[0].size());
  input.Sound.Steps =
      game::FootstepClock(game::StepSecondsForWalkCycle(walkFrames, render::kAnimationFrameMilliseconds / 1000.0));
  return input;
}

void runGameLoop(MainGameStateInput& input, GameStateManager& manager) {
  game::GameDef& gameDef = input.Game();
  MainGameRender& render = *input.MainGameRender;

  const client::InputSource& keys = *manager.Input;
  const double frameSeconds = keys.GetTimeSinceLastFrame();

  if constexpr (debugDumpEnabled) {
    if (keys.IsActive(client::ActionDebugDump)) writeDebugDumpOfRoom(gameDef);
  }
  GameText& text = *input.Text;
  text.Box.Update(frameSeconds);
  render.PlayerEntity->UpdatePlayerEntity(*gameDef.Player);
  if (input.CharacterModels) {
    render.RenderDef->Characters = render::BuildCharacterDraws(gameDef.Characters, *input.CharacterModels);
    if (render.CharacterDebugEntity) render::UpdateCharacterDebugEntity(*render.CharacterDebugEntity, gameDef.Characters);
  }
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

  if (keys.WentDown(client::ActionReloadRoom)) {
    reloadRoom(input);
    return;
  }
  const bool worldWaits = text.Paused();
  const bool confirm = confirmPressed(manager);
  handleMainGameInput(gameDef, manager, worldWaits, text.Font.has_value());
  if (keys.WentDown(client::ActionToggleDebugOverlays)) {
    render.ShowDebugOverlays = !render.ShowDebugOverlays;
  }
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
  game::UpdateCharacters(gameDef, frameSeconds, input.CharacterHooks);
  input.ScriptDef->RunScript(gameDef.RoomScript.RoomScriptData, &gameDef, render.ScriptRenderHooks.get(),
                             frameSeconds);
}

void handleMainGame(MainGameStateInput& input, GameStateManager& manager) {
  game::GameDef& gameDef = input.Game();
  input.Session->PlayTimeSeconds += manager.Input->GetTimeSinceLastFrame();
  switch (gameDef.StateStatus) {
    case game::RoomLoadStep::LoadRoom:
      if (!input.Session->PlaceAfterRoomLoad && input.EnteringRoom) input.EnteringRoom();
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

MainGameScreen::MainGameScreen(MainGameStateInput input) : input_(std::move(input)) {
  // The interpreter refers to the events, and the events to the bundle, which stays here.
  AttachGameEvents(input_);
}

}  // namespace dh::program
