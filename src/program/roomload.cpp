#include "program/roomload.hpp"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "fileio/esp.hpp"
#include "program/gamesound.hpp"
#include "render/cameramask.hpp"
#include "render/itemmesh.hpp"
#include "render/sprite.hpp"
#include "render/texture.hpp"
#include "script/roomstart.hpp"

namespace dh::program {

namespace datatree = fileio::datatree;

namespace {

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

void initScriptOnRoomLoad(script::ScriptDef& scriptDef, game::GameDef& gameDef, script::RenderHooks* hooks,
                          bool newGame) {
  script::StartRoomScripts(scriptDef, gameDef.RoomScript, &gameDef, hooks, {.NewGame = newGame, .InitPass = true});
}

void loadRoomState(MainGameStateInput& input) {
  game::GameDef& gameDef = input.Game();
  MainGameRender& render = *input.MainGameRender;
  const std::string fileName = gameDef.GetRoomFilename();
  fileio::RDTOutput room;
  if (input.PreparedRoom) {
    room = std::move(*input.PreparedRoom);
    input.PreparedRoom.reset();
  } else {
    auto rdt = fileio::LoadRDTFile(input.Data.Path(fileName));
    if (!rdt.ok()) base::FatalOn(rdt.error(), "Error loading RDT file. ");
    room = std::move(*rdt);
  }
  base::Printf(base::Channel::Room, base::Level::Info, "Loaded {}", fileName);
  std::fflush(stdout);

  // The render lists and the floor sounds are taken before the parsed file is handed over to the
  // game definition.
  loadRoomSounds(input.Sound, room, fileName);
  input.Text->RoomMessages = std::move(room.Messages);
  input.Text->RoomFile = fileName;
  render::RenderRoom renderRoom = render::NewRenderRoom(room);
  gameDef.LoadRoom(std::move(room));
  render.RenderRoom = std::move(renderRoom);

  render::ItemGroupEntity& items = *render.RenderDef->ItemGroupEntity;
  items.ItemTextureData = render.RenderRoom.ItemTextureData;
  items.ItemModelData = render.RenderRoom.ItemModelData;
  render.RenderDef->SpriteGroupEntity = render::NewSpriteGroupEntity(render.RenderRoom.SpriteData, fileName);
  // Items taken in the room left behind are hidden only there; this room's init script hides its own.
  for (auto& slot : items.ModelObjectData) {
    if (slot) slot->Hidden = false;
  }

  initScriptOnRoomLoad(*input.ScriptDef, gameDef, render.ScriptRenderHooks.get(), input.Session->NewGame);
  input.Session->NewGame = false;
  // After the initialisation script, so that the zones it registered are outlined too.
  render.DebugEntities = render::BuildAllDebugEntities(*gameDef.GameWorld);
  render.CharacterDebugEntity = render::NewCharacterDebugEntity();
  render.DebugEntities.push_back(render.CharacterDebugEntity);
}

void loadCameraState(MainGameStateInput& input) {
  updateCameraView(*input.MainGameRender, input.Game());
  updateListener(input.Sound, input.Game());
  updateRoomBackroundImage(*input.MainGameRender, input.Game(), input.Data);
  updateCameraSwitchZones(*input.MainGameRender, input.Game());
}

void placeLoadedPlayer(MainGameStateInput& input) {
  GameSession& session = *input.Session;
  if (!session.PlaceAfterRoomLoad) return;
  const PlayerPlacement place = *session.PlaceAfterRoomLoad;
  session.PlaceAfterRoomLoad.reset();
  game::GameDef& gameDef = input.Game();
  gameDef.Player->Position = place.Position;
  gameDef.Player->RotationAngle = place.Angle;
  gameDef.Player->PoseNumber = game::kPoseStanding;
  gameDef.CameraId = gameDef.GameWorld->GameRoom->ClampNewCameraId(place.CameraId);
}

base::Status ReloadCurrentRoom(MainGameStateInput& input) {
  game::GameDef& gameDef = input.Game();
  const std::string roomFile = gameDef.GetRoomFilename();
  auto rdt = fileio::LoadRDTFile(input.Data.Path(roomFile));
  if (!rdt.ok()) return base::Error(fmt::format("{}: {}", roomFile, rdt.error().Describe()));
  const std::string archive = input.Data.Path(datatree::kRoomBackgrounds);
  auto bin = fileio::LoadBINFile(archive);
  if (!bin.ok()) return base::Error(bin.error().Describe());
  // Every camera's picture of this room, from the archive as it is now: a picture that cannot be
  // decoded would otherwise end the game at the next camera change.
  const int64_t cameras = static_cast<int64_t>(rdt->RIDOutput.CameraPositions.size());
  game::GameDef probe;
  probe.StageId = gameDef.StageId;
  probe.RoomId = gameDef.RoomId;
  for (int64_t camera = 0; camera < cameras; ++camera) {
    probe.CameraId = camera;
    auto picture = fileio::ExtractRoomBackground(archive, *bin, static_cast<int>(probe.GetBackgroundImageNumber()));
    if (!picture) return base::Error(picture.error().Describe());
  }
  input.MainGameRender->RoomcutBinOutput = std::make_shared<fileio::BinOutput>(std::move(*bin));
  input.PreparedRoom = std::move(*rdt);
  gameDef.ReloadRoom();
  return base::Status::Ok();
}

}  // namespace dh::program
