// The main-game state over the forged demo game: entering the first room (room step, camera step,
// first drawn frame), walking, switching cameras, and the keys that leave or hold off the state.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include "base/log.hpp"
#include "e2e/demodata.hpp"
#include "fileio/bin.hpp"
#include "game/gamemain.hpp"
#include "game/player.hpp"
#include "game/inventory.hpp"
#include "gui/messagebox.hpp"
#include "gui/textlayout.hpp"
#include "fileio/msgtext.hpp"
#include "world/aot.hpp"
#include "program/gamesaves.hpp"
#include "program/maingame.hpp"
#include "program/roomevents.hpp"
#include "program/roomload.hpp"
#include "render/itemmesh.hpp"
#include "render/playerentity.hpp"
#include "render/sprite.hpp"
#include "render/rendermain.hpp"
#include "client/idlewait.hpp"
#include "support/fakeinput.hpp"
#include "support/glcontext.hpp"

namespace dh::program {
namespace {

const std::string kVertexShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.vert";
const std::string kFragmentShader = std::string(DH_SOURCE_DIR) + "/src/render/duskhaven.frag";
constexpr double kFrame = 1.0 / 30.0;

class program_MainGameState : public test::GLContextTest {
 protected:
  void SetUp() override {
    GLContextTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge is not built in " << DH_BINARY_DIR;
    dir = std::make_unique<test::TempDir>("r3_maingame");
    ASSERT_TRUE(test::ForgeDemo(dir->path())) << "forging the demo tree failed";
    data = fileio::DataTree{dir->path()};

    testing::internal::CaptureStdout();
    renderDef = render::initRendererWithShaders(kWidth, kHeight, kVertexShader, kFragmentShader);
    session = NewGameSession();
    input.SetTime(10.0);
    manager = NewGameStateManager(input);
    manager.CurrentState = Screen::MainGame;
    text = LoadGameText(data, {});
    mainGame = NewMainGameStateInput(*renderDef, session, data, text);
    testing::internal::GetCapturedStdout();
  }

  void TearDown() override {
    mainGame = MainGameStateInput{};
    renderDef.reset();
    dir.reset();
    GLContextTest::TearDown();
  }

  // One main-loop pass in the main game, for a frame of the given length; returns what it printed.
  std::string Step(double frameSeconds = kFrame) {
    input.Advance(frameSeconds);
    input.SetFrameSeconds(frameSeconds);
    testing::internal::CaptureStdout();
    handleMainGame(mainGame, manager);
    return testing::internal::GetCapturedStdout();
  }

  // Room step, camera step, then the first drawn frame.
  std::string EnterRoom() {
    std::string out = Step();
    out += Step();
    out += Step();
    return out;
  }

  std::unique_ptr<test::TempDir> dir;
  fileio::DataTree data;
  std::unique_ptr<render::RenderDef> renderDef;
  GameSession session;
  game::GameDef& gameDef = session.Game;
  test::FakeInput input;
  GameStateManager manager;
  GameText text;
  MainGameStateInput mainGame;
};

TEST_F(program_MainGameState, EnteringTheFirstRoomLoadsRoomThenCameraThenDrawsTheBackground) {
  const std::string roomOut = Step();
  EXPECT_NE(roomOut.find("Loaded data/Pl0/RDP/ROOM1000.RDT\n"), std::string::npos) << roomOut;
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::LoadCamera);
  ASSERT_NE(gameDef.GameWorld->GameRoom, nullptr);
  const world::Room& room = *gameDef.GameWorld->GameRoom;
  EXPECT_GE(room.CameraPositionData.size(), 2u);
  EXPECT_EQ(static_cast<int64_t>(room.CameraPositionData.size()), room.MaxCamerasInRoom);
  EXPECT_EQ(mainGame.MainGameRender->RenderRoom.LightData.size(), room.CameraPositionData.size());
  EXPECT_EQ(mainGame.MainGameRender->RenderRoom.CameraMaskData.size(), room.CameraPositionData.size());
  EXPECT_FALSE(gameDef.RoomScript.RoomScriptData.StartProgramCounter.empty());
  // The room's start-up script places its two items: slot 1 at (20000, 0, -8000), turned by
  // 700/4096 of a full turn, with the room's own mesh for that index.
  const auto& items = *renderDef->ItemGroupEntity;
  ASSERT_GE(items.ItemModelData.size(), 2u);
  EXPECT_EQ(items.ItemModelData, mainGame.MainGameRender->RenderRoom.ItemModelData);
  for (int slot : {0, 1}) EXPECT_FALSE(items.ModelObjectData[slot]->VertexBuffer.empty()) << "slot " << slot;
  EXPECT_EQ(items.ModelObjectData[1]->VertexBuffer,
            render::NewMD1Geometry(*items.ItemModelData[1], *items.ItemTextureData[1]));
  EXPECT_EQ(items.ModelObjectData[1]->ModelPosition, (glm::vec3{20000.0f, 0.0f, -8000.0f}));
  EXPECT_FLOAT_EQ(items.ModelObjectData[1]->RotationAngle, 700.0f / 4096.0f * 360.0f);
  EXPECT_TRUE(items.ModelObjectData[2]->VertexBuffer.empty());

  Step();
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::RunGameLoop);
  const fileio::CameraInfo& cam0 = room.CameraPositionData[0];
  EXPECT_EQ(renderDef->Camera.CameraFrom, (glm::vec3{cam0.CameraFrom[0], cam0.CameraFrom[1], cam0.CameraFrom[2]}));
  EXPECT_EQ(renderDef->Camera.CameraTo, (glm::vec3{cam0.CameraTo[0], cam0.CameraTo[1], cam0.CameraTo[2]}));
  EXPECT_EQ(renderDef->ViewMatrix, renderDef->Camera.BuildViewMatrix());
  EXPECT_EQ(renderDef->EnvironmentLight,
            render::BuildEnvironmentLight(mainGame.MainGameRender->RenderRoom.LightData[0]));

  // With the debug overlays hidden (F3) the frame shows camera 0's picture wherever the player,
  // items and flames are not.
  mainGame.MainGameRender->ShowDebugOverlays = false;
  Step();
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::RunGameLoop);
  // The frame shows camera 0's picture from the archive: sample texel centres across the screen
  // (the picture is 320 x 240 stretched over 1024 x 768) and compare with the stored pixels.
  const auto extracted = fileio::ExtractRoomBackground(data.Path(fileio::datatree::kRoomBackgrounds),
                                                       *mainGame.MainGameRender->RoomcutBinOutput,
                                                       static_cast<int>(gameDef.GetBackgroundImageNumber()));
  ASSERT_TRUE(extracted.ok()) << extracted.error().message;
  const auto& picture = *extracted;
  ASSERT_TRUE(picture.has_value());
  const auto rgba = ReadFramebufferRGBA();
  // The player stands in the picture: leave out its screen box, from its feet to above its head.
  auto screen = [&](glm::vec3 p) {
    return glm::project(p, renderDef->ViewMatrix, renderDef->ProjectionMatrix, glm::vec4(0, 0, kWidth, kHeight));
  };
  const glm::vec3 feet = screen(gameDef.Player->Position);
  const glm::vec3 head = screen(gameDef.Player->Position + glm::vec3(0, -2000, 0));
  const float halfWidth = (head.y - feet.y) / 2;
  int nonBlack = 0;
  int compared = 0;
  for (int ty = 8; ty < 240; ty += 29) {
    for (int tx = 8; tx < 320; tx += 37) {
      const float glY = static_cast<float>(kHeight - 1) - static_cast<float>(ty * 3.2 + 1.6);
      if (std::abs(static_cast<float>(tx * 3.2 + 1.6) - feet.x) < halfWidth && glY > feet.y - 20 && glY < head.y) {
        continue;
      }
      const uint16_t raw = picture->BackgroundImage.PixelData[static_cast<size_t>(ty)][static_cast<size_t>(tx)];
      const int sx = static_cast<int>(tx * 3.2 + 1.6);
      const int syTop = static_cast<int>(ty * 3.2 + 1.6);
      const auto px = PixelAt(rgba, sx, kHeight - 1 - syTop);
      const int expected[3] = {(raw & 31) * 255 / 31, ((raw >> 5) & 31) * 255 / 31, ((raw >> 10) & 31) * 255 / 31};
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(px[static_cast<size_t>(c)], expected[c], 2) << "texel " << tx << "," << ty << " channel " << c;
      }
      if (px[0] + px[1] + px[2] > 0) ++nonBlack;
      ++compared;
    }
  }
  EXPECT_GT(nonBlack, compared / 2) << "the background should fill most of the screen";
}

// The room load outlines the zones the start-up script registered and prepares the flames it
// lit; the camera load outlines the camera's switch zones; every frame hands the player over.
TEST_F(program_MainGameState, RoomAndCameraLoadsBuildTheOverlaysSpritesAndPlayer) {
  EnterRoom();
  const MainGameRender& render = *mainGame.MainGameRender;
  const world::AotManager& aots = *gameDef.GameWorld->AotManager;
  // The zones' four kinds of outline, the collision shapes, and the characters' outlines last.
  ASSERT_EQ(render.DebugEntities.size(), 6u);
  EXPECT_EQ(render.DebugEntities[5], render.CharacterDebugEntity);
  EXPECT_EQ(render.DebugEntities[0]->VertexBuffer.size(), 18 * aots.Doors.size());
  EXPECT_EQ(render.DebugEntities[3]->VertexBuffer.size(), 18 * aots.Items.size());
  EXPECT_EQ(render.DebugEntities[4]->VertexBuffer.size(), 18 * aots.AotTriggers.size());
  EXPECT_FALSE(aots.Doors.empty());
  EXPECT_FALSE(render.DebugEntities[1]->VertexBuffer.empty()) << "the room's walls";
  const auto& switches = *gameDef.GameWorld->GameRoom->CameraSwitchHandler;
  ASSERT_NE(render.CameraSwitchDebugEntity, nullptr);
  EXPECT_EQ(render.CameraSwitchDebugEntity->VertexBuffer.size(), 18 * switches.CameraSwitchTransitions.at(0).size());

  const auto& sprites = *renderDef->SpriteGroupEntity;
  EXPECT_EQ(sprites.Instances.size(), aots.Sprites.size()) << "every flame of the room is drawn";
  EXPECT_EQ(sprites.VertexBuffer.size(), 30 * aots.Sprites.size());
  EXPECT_FALSE(sprites.TextureIdPool.empty());

  EXPECT_EQ(render.PlayerEntity->Player, gameDef.Player.get());
  input.Press(client::ActionPlayerForward);
  Step();
  Step();
  EXPECT_EQ(render.PlayerEntity->AnimationPoseNumber, game::kPoseWalkForward);
  EXPECT_EQ(render.PlayerEntity->PlayerAnimation.CurPose, game::kPoseWalkForward);
}

TEST_F(program_MainGameState, F3HidesAndShowsTheOverlaysOncePerPress) {
  EnterRoom();
  const MainGameRender& render = *mainGame.MainGameRender;
  ASSERT_TRUE(render.ShowDebugOverlays);
  input.Press(client::ActionToggleDebugOverlays);
  Step();
  EXPECT_FALSE(render.ShowDebugOverlays);
  Step();
  Step();
  EXPECT_FALSE(render.ShowDebugOverlays) << "holding the key is one press";
  input.Release(client::ActionToggleDebugOverlays);
  Step();
  input.Press(client::ActionToggleDebugOverlays);
  Step();
  EXPECT_TRUE(render.ShowDebugOverlays);
}

// The study's thread 1 counts seconds and, at three, starts thread 3, which turns the book.
TEST_F(program_MainGameState, StudyScriptStartsAnotherThreadAfterThreeSeconds) {
  gameDef.RoomId = 2;
  EnterRoom();
  const render::SceneMD1Entity& book = *renderDef->ItemGroupEntity->ModelObjectData[1];
  const float before = book.RotationAngle;
  auto stepUntilCount = [&](int64_t count) {
    for (int i = 0; i < 400 && mainGame.ScriptDef->GetScriptVariable(6) < count; ++i) Step(0.05);
    return mainGame.ScriptDef->GetScriptVariable(6);
  };
  ASSERT_EQ(stepUntilCount(2), 2);
  EXPECT_FLOAT_EQ(book.RotationAngle, before);
  ASSERT_EQ(stepUntilCount(3), 3);
  Step(0.05);
  EXPECT_FLOAT_EQ(book.RotationAngle, 90.0f);
}

// Standing in the hall's event zone plays the table close-up once and comes back, although the
// zone keeps firing while the player stays in it.
TEST_F(program_MainGameState, HallEventCutsToTheCloseUpAndBackWhileThePlayerStaysInItsZone) {
  EnterRoom();
  gameDef.Player->Position = {11200, 0, -3160};
  bool sawCloseUp = false;
  for (int i = 0; i < 150 && !(sawCloseUp && gameDef.CameraId != 3); ++i) {
    Step(0.05);
    sawCloseUp = sawCloseUp || gameDef.CameraId == 3;
  }
  EXPECT_TRUE(sawCloseUp) << "the event never cut to the close-up";
  Step();
  EXPECT_NE(gameDef.CameraId, 3) << "the close-up never ended";
  EXPECT_EQ(gameDef.Player->Position, glm::vec3(11200, 0, -3160)) << "the player stayed in the zone";
}

TEST_F(program_MainGameState, WithNoKeyHeldThePlayerStandsStill) {
  EnterRoom();
  const glm::vec3 before = gameDef.Player->Position;
  const float angle = gameDef.Player->RotationAngle;
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(gameDef.Player->Position, before);
  EXPECT_EQ(gameDef.Player->RotationAngle, angle);
  EXPECT_EQ(gameDef.Player->PoseNumber, game::kPoseStanding);
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::RunGameLoop);
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
}

// Walking west from the start (facing 180 degrees) leaves camera 0's area at x = 15000 and enters
// camera 1's: the frame that crosses switches the camera, the next frame loads it.
TEST_F(program_MainGameState, HoldingForwardWalksThePlayerIntoTheNextCamerasArea) {
  EnterRoom();
  ASSERT_EQ(gameDef.CameraId, 0);
  const glm::vec3 start = gameDef.Player->Position;
  const glm::mat4 firstView = renderDef->ViewMatrix;

  input.Press(client::ActionPlayerForward);
  Step(0.1);
  EXPECT_NEAR(gameDef.Player->Position.x, start.x - game::kPlayerForwardSpeed * 0.1f, 1.0f);
  EXPECT_FLOAT_EQ(gameDef.Player->Position.z, start.z);
  EXPECT_EQ(gameDef.Player->PoseNumber, game::kPoseWalkForward);
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::RunGameLoop);

  int frames = 0;
  while (gameDef.StateStatus == game::RoomLoadStep::RunGameLoop && frames < 40) {
    Step(0.1);
    ++frames;
  }
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::LoadCamera) << "no camera switch after " << frames << " frames";
  EXPECT_EQ(gameDef.CameraId, 1);
  EXPECT_LT(gameDef.Player->Position.x, 15000.0f);
  EXPECT_GT(gameDef.Player->Position.x, 15000.0f - game::kPlayerForwardSpeed * 0.1f - 1.0f);

  // The camera step moves the view; the keys are not read in it, so the player stays put.
  input.Release(client::ActionPlayerForward);
  const glm::vec3 atSwitch = gameDef.Player->Position;
  Step();
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::RunGameLoop);
  EXPECT_EQ(gameDef.Player->Position, atSwitch);
  EXPECT_NE(renderDef->ViewMatrix, firstView);
  const fileio::CameraInfo& cam1 = gameDef.GameWorld->GameRoom->CameraPositionData[1];
  EXPECT_EQ(renderDef->Camera.CameraFrom, (glm::vec3{cam1.CameraFrom[0], cam1.CameraFrom[1], cam1.CameraFrom[2]}));
}

TEST_F(program_MainGameState, TurningKeysTurnThePlayerWithTheFrameTime) {
  EnterRoom();
  input.Press(client::ActionPlayerRotateLeft);
  Step(0.1);
  EXPECT_NEAR(gameDef.Player->RotationAngle, 180.0f - game::kPlayerTurnSpeed * 0.1f, 1e-3f);
  input.Press(client::ActionPlayerRotateRight);
  const float angle = gameDef.Player->RotationAngle;
  Step(0.1);
  EXPECT_NEAR(gameDef.Player->RotationAngle, angle, 1e-3f) << "both turning keys cancel out";
}

// Tab leaves for the inventory once the shared debounce allows it; an Enter in the game restarts
// that debounce; coming back does not reload the room.
TEST_F(program_MainGameState, TabOpensTheInventoryAfterTheSharedDebounceAndEnterRestartsIt) {
  EnterRoom();
  input.Advance(1.0);

  input.Press(client::ActionConfirm);
  Step();
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
  EXPECT_DOUBLE_EQ(manager.Debounce.LastTimeChangeState, input.GetCurrentTime());
  const double enterTime = manager.Debounce.LastTimeChangeState;
  input.Release(client::ActionConfirm);

  input.Press(client::ActionInventory);
  Step(0.1);
  EXPECT_EQ(manager.CurrentState, Screen::MainGame) << "Tab 0.1 s after Enter must wait";
  EXPECT_DOUBLE_EQ(manager.Debounce.LastTimeChangeState, enterTime);

  // 0.25 s after the Enter (an exact 0.2 would depend on how the clock's sums round).
  Step(0.15);
  EXPECT_EQ(manager.CurrentState, Screen::Inventory);
  EXPECT_DOUBLE_EQ(manager.Debounce.LastTimeChangeState, input.GetCurrentTime());
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::RunGameLoop) << "the room stays loaded";

  // Back from the inventory: the next game pass draws at once, no room or camera load.
  manager.UpdateGameState(Screen::MainGame);
  input.Release(client::ActionInventory);
  const glm::vec3 position = gameDef.Player->Position;
  const std::string out = Step();
  EXPECT_EQ(out.find("Loaded"), std::string::npos) << out;
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::RunGameLoop);
  EXPECT_EQ(gameDef.Player->Position, position);
}

// The demo route's first leg: west along the carpet to the door of the gallery. The door moves the
// player and the next frames load the gallery, then its camera, then draw it.
TEST_F(program_MainGameState, WalkingThroughTheWestDoorLoadsTheNextRoom) {
  EnterRoom();
  input.Press(client::ActionPlayerForward);
  std::string out;
  int frames = 0;
  while (gameDef.RoomId == 0 && frames < 80) {
    out += Step(0.1);
    ++frames;
  }
  input.Release(client::ActionPlayerForward);
  ASSERT_EQ(gameDef.RoomId, 1) << "no door after " << frames << " frames; player at x " << gameDef.Player->Position.x;
  EXPECT_EQ(gameDef.StageId, 1);
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::LoadRoom);
  EXPECT_NE(out.find("New player position = "), std::string::npos) << out;
  EXPECT_TRUE(gameDef.GameWorld->AotManager->Doors.empty()) << "the old room's doors must be gone";
  const glm::vec3 arrival = gameDef.Player->Position;

  const std::string roomOut = Step();
  EXPECT_NE(roomOut.find("Loaded data/Pl0/RDP/ROOM1010.RDT\n"), std::string::npos) << roomOut;
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::LoadCamera);
  EXPECT_FALSE(gameDef.GameWorld->AotManager->Doors.empty()) << "the gallery's start-up script registers its doors";
  Step();
  EXPECT_EQ(gameDef.StateStatus, game::RoomLoadStep::RunGameLoop);
  const fileio::CameraInfo& cam = gameDef.GameWorld->GameRoom->CameraPositionData[static_cast<size_t>(gameDef.CameraId)];
  EXPECT_EQ(renderDef->Camera.CameraFrom, (glm::vec3{cam.CameraFrom[0], cam.CameraFrom[1], cam.CameraFrom[2]}));
  Step();
  EXPECT_EQ(gameDef.RoomId, 1);
  EXPECT_EQ(gameDef.Player->Position, arrival);
}

// Standing in the room's event zone (kind 5) starts the event its data names on the thread it
// names, every frame the player stays there.
TEST_F(program_MainGameState, StandingInTheEventZoneStartsItsEvent) {
  EnterRoom();
  const auto& triggers = gameDef.GameWorld->AotManager->AotTriggers;
  auto zone = std::find_if(triggers.begin(), triggers.end(), [](const world::AotObject& z) { return z.Header.Id == 5; });
  ASSERT_NE(zone, triggers.end()) << "the entrance hall has an event zone";
  const auto& v = zone->Bounds.Vertices;
  const glm::vec3 inside = (v[0] + v[1] + v[2] + v[3]) * 0.25f;
  const uint8_t threadNum = zone->Data[0];
  const uint8_t event = zone->Data[3];
  ASSERT_LT(threadNum, script::kScriptThreadCount);

  script::ScriptThread& thread = mainGame.ScriptDef->ScriptThreads[threadNum];
  thread.RunStatus = false;
  gameDef.Player->Position = glm::vec3{inside.x, gameDef.Player->Position.y, inside.z};
  handleEventTrigger(*mainGame.ScriptDef, gameDef);
  EXPECT_TRUE(thread.RunStatus);
  EXPECT_EQ(thread.FunctionIds, std::vector<int64_t>{event});
  EXPECT_EQ(thread.ProgramCounter, gameDef.RoomScript.RoomScriptData.StartProgramCounter[event]);

  // Outside every zone nothing is started.
  thread.RunStatus = false;
  gameDef.Player->Position = glm::vec3{-100000.0f, 0.0f, -100000.0f};
  handleEventTrigger(*mainGame.ScriptDef, gameDef);
  EXPECT_FALSE(thread.RunStatus);
}

// The game in progress counts the time of every main-game frame, room and camera loads included,
// and its first room load makes the new game's two script writes into it.
TEST_F(program_MainGameState, FramesCountAsPlayTimeAndTheFirstRoomStartsANewGame) {
  ASSERT_TRUE(session.NewGame);
  EXPECT_FALSE(session.ScriptValues.HasVariable(26));
  EnterRoom();
  Step(0.25);
  EXPECT_DOUBLE_EQ(session.PlayTimeSeconds, 3 * kFrame + 0.25);
  EXPECT_FALSE(session.NewGame);
  EXPECT_TRUE(session.ScriptValues.HasVariable(26));
  EXPECT_EQ(session.ScriptValues.BitArrays.at(0).count(25), 1u);
  EXPECT_EQ(&mainGame.ScriptDef->Values(), &session.ScriptValues);
}

// A camera the room's lists do not have (its header count claims more cameras than the file
// holds) ends the program naming the room file, instead of reading past the lists.
TEST_F(program_MainGameState, CameraMissingFromTheRoomsListsEndsTheProgram) {
  Step();
  base::ScopedFatalThrow guard;
  auto& cameras = gameDef.GameWorld->GameRoom->CameraPositionData;
  gameDef.CameraId = static_cast<int64_t>(cameras.size()) - 1;
  auto& lights = mainGame.MainGameRender->RenderRoom.LightData;
  lights.pop_back();
  try {
    loadCameraState(mainGame);
    ADD_FAILURE() << "a camera without a light record was loaded";
  } catch (const base::FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("ROOM1000.RDT"), std::string::npos) << e.what();
  }
  cameras.pop_back();
  try {
    loadCameraState(mainGame);
    ADD_FAILURE() << "a camera missing from the list was loaded";
  } catch (const base::FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("ROOM1000.RDT"), std::string::npos) << e.what();
  }
}


// The centre of the first zone in the list that the predicate picks.
template <class Zone, class Pick>
glm::vec3 CentreOf(const std::vector<Zone>& zones, Pick pick) {
  auto zone = std::find_if(zones.begin(), zones.end(), pick);
  if (zone == zones.end()) return glm::vec3{-100000.0f, 0.0f, -100000.0f};
  const auto& v = zone->Bounds.Vertices;
  const glm::vec3 c = (v[0] + v[1] + v[2] + v[3]) * 0.25f;
  return {c.x, 0.0f, c.z};
}

// Enter at the portrait (a kind-4 zone) opens the box over the picture: what the window shows in
// the box is the text layer the renderer composed, the world waits until Enter has shown the text
// whole and closed the box, and then the player walks again.
TEST_F(program_MainGameState, ExaminingShowsTheBoxOverThePictureAndTheWorldWaitsForIt) {
  AttachGameEvents(mainGame);
  EnterRoom();
  ASSERT_TRUE(mainGame.Text->Font.has_value()) << "the demo has a font";
  mainGame.MainGameRender->ShowDebugOverlays = false;
  const auto& triggers = gameDef.GameWorld->AotManager->AotTriggers;
  const glm::vec3 portrait =
      CentreOf(triggers, [](const world::AotObject& z) { return z.Header.Id == world::kAotIdExamine && z.Data[0] == 0; });
  gameDef.Player->Position = portrait;
  // The portrait is in another camera's area: let that camera load first.
  Step();
  Step();
  input.Advance(1.0);
  input.Press(client::ActionConfirm);
  Step();
  input.Release(client::ActionConfirm);
  ASSERT_TRUE(mainGame.Text->Box.IsOpen());
  EXPECT_EQ(mainGame.Text->Box.VisibleGlyphs(), 0u) << "the text appears at its pace";

  // Walking, the room script and the zones all wait; the text is revealed meanwhile.
  const int64_t spinCounter = mainGame.ScriptDef->ScriptThreads[0].ProgramCounter;
  input.Press(client::ActionPlayerForward);
  for (int i = 0; i < 10; ++i) Step(0.1);
  EXPECT_EQ(gameDef.Player->Position, portrait);
  EXPECT_EQ(gameDef.Player->PoseNumber, game::kPoseStanding);
  EXPECT_EQ(mainGame.ScriptDef->ScriptThreads[0].ProgramCounter, spinCounter) << "no script pass";
  EXPECT_EQ(mainGame.Text->Box.VisibleGlyphs(), std::min<size_t>(40, mainGame.Text->Box.CurrentPage()->Glyphs.size()));

  // The window's box area is the renderer's composed layer wherever that layer is opaque.
  const auto rgba = ReadFramebufferRGBA();
  int compared = 0;
  for (int y = gui::kMessageBoxTop; y < gui::kMessageBoxBottom; ++y) {
    for (int x = gui::kMessageBoxLeft; x < gui::kMessageBoxRight; ++x) {
      const render::RGBA c = mainGame.Text->Overlay.At(x, y);
      if (c.A == 0) continue;
      const auto px = PixelAt(rgba, static_cast<int>(x * 3.2 + 1.6), kHeight - 1 - static_cast<int>(y * 3.2 + 1.6));
      const int want[3] = {(c.R >> 3) * 255 / 31, (c.G >> 3) * 255 / 31, (c.B >> 3) * 255 / 31};
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(px[static_cast<size_t>(k)], want[k], 2) << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 5000) << "the box was drawn";

  // Enter shows the rest at once, the next closes the box (each after the shared debounce).
  for (int press = 0; press < 2; ++press) {
    input.Advance(1.0);
    input.Press(client::ActionConfirm);
    Step();
    input.Release(client::ActionConfirm);
    Step();
  }
  EXPECT_FALSE(mainGame.Text->Box.IsOpen());
  Step(0.1);
  EXPECT_NE(gameDef.Player->Position, portrait) << "the player walks again";
}

// Once a message's page stands complete the world waits and only the room's animations move: the
// program may sleep until the next of their steps (the hall's flames), or until a key when nothing
// moves. While the text is still appearing, or with no box, every frame is drawn.
TEST_F(program_MainGameState, AStandingMessagePageLetsTheProgramSleepUntilTheNextAnimationStep) {
  AttachGameEvents(mainGame);
  client::IdleWait idle;
  manager.Idle = &idle;
  EnterRoom();
  auto sleepAfter = [&](double seconds) {
    Step(seconds);
    return idle.TakeSleep(input.GetCurrentTime(), false, false);
  };
  EXPECT_EQ(sleepAfter(kFrame), 0.0) << "no box: the game runs";
  mainGame.Text->Show(fileio::EncodeMSGText("The candle has burnt low."));
  EXPECT_EQ(sleepAfter(kFrame), 0.0) << "the text is still appearing";
  for (int i = 0; i < 20 && !mainGame.Text->Box.PageRevealed(); ++i) sleepAfter(0.1);
  ASSERT_TRUE(mainGame.Text->Box.PageRevealed());

  const auto& sprites = renderDef->SpriteGroupEntity;
  ASSERT_TRUE(sprites && !sprites->Instances.empty()) << "the hall's flames are on";
  const double untilFlame = sleepAfter(kFrame);
  EXPECT_GT(untilFlame, 0.0);
  EXPECT_LE(untilFlame, 0.5) << "a flame's frame lasts a few ticks";
  // Sleeping that long and drawing again, the flames have moved on by one step: the next wait
  // starts afresh.
  const double clockBefore = sprites->Clock;
  const double next = sleepAfter(untilFlame);
  EXPECT_DOUBLE_EQ(sprites->Clock, clockBefore + untilFlame);
  EXPECT_GT(next, 0.0);

  // With no flame on and the player at rest, nothing moves until a key is pressed.
  sprites->Instances.clear();
  mainGame.MainGameRender->PlayerEntity->PlayerAnimation.CurPose = render::kNoPose;
  mainGame.MainGameRender->PlayerEntity->AnimationPoseNumber = render::kNoPose;
  EXPECT_EQ(sleepAfter(kFrame), client::kUntilInput);

  // A key taken (Enter closes the box) has the next frame drawn at once.
  input.Advance(1.0);
  input.Press(client::ActionConfirm);
  EXPECT_EQ(sleepAfter(kFrame), 0.0);
}

// Enter at the hall's emerald takes it: into the inventory's first free slot, its picked bit set,
// its zone gone and its model hidden, with a message naming it. Back in the hall the zone stays
// gone and the model hidden.
TEST_F(program_MainGameState, TakingAnItemKeepsItTakenAcrossRoomLoads) {
  AttachGameEvents(mainGame);
  EnterRoom();
  world::AotManager& zones = *gameDef.GameWorld->AotManager;
  ASSERT_EQ(zones.Items.size(), 1u);
  const world::AotItem emerald = zones.Items[0];
  const size_t model = emerald.Md1ModelId;
  gameDef.Player->Position = CentreOf(zones.Items, [](const world::AotItem&) { return true; });
  input.Advance(1.0);
  input.Press(client::ActionConfirm);
  Step();
  input.Release(client::ActionConfirm);

  EXPECT_EQ(session.Inventory.Count(emerald.ItemId), emerald.Amount);
  EXPECT_EQ(session.ScriptValues.BitArrays[game::kPickedItemsBitArray][emerald.ItemPickedIndex], 1);
  EXPECT_TRUE(zones.Items.empty());
  EXPECT_TRUE(renderDef->ItemGroupEntity->ModelObjectData[model]->Hidden);
  ASSERT_TRUE(mainGame.Text->Box.IsOpen());
  const auto name = mainGame.Text->ItemName(emerald.ItemId);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(mainGame.Text->Box.CurrentPage()->Glyphs.size(),
            gui::LayoutText(fileio::EncodeMSGText("You take the " + *name + "."), mainGame.Text->Font->Widths,
                            {gui::kMessageTextWidth, gui::kMessageLinesPerPage})
                .Pages[0]
                .Glyphs.size());
  mainGame.Text->Box.Clear();

  // The room again, as a door would load it: the init script places the model, but it stays hidden.
  gameDef.StateStatus = game::RoomLoadStep::LoadRoom;
  gameDef.GameWorld->AotManager = std::make_shared<world::AotManager>();
  const std::string out = EnterRoom();
  EXPECT_NE(out.find("Loaded data/Pl0/RDP/ROOM1000.RDT"), std::string::npos);
  EXPECT_TRUE(gameDef.GameWorld->AotManager->Items.empty());
  EXPECT_TRUE(renderDef->ItemGroupEntity->ModelObjectData[model]->Hidden);
  EXPECT_FALSE(renderDef->ItemGroupEntity->ModelObjectData[1]->Hidden) << "the other model is drawn";
  EXPECT_EQ(session.Inventory.Count(emerald.ItemId), emerald.Amount) << "taken once";
}

// A saved game enters its room the way a door does: its flags are back before the room's start-up
// script runs (the taken emerald stays gone), then the player is put where it was saved. The
// room-entry hook (the autosave) runs for every room entry but a loaded game's.
TEST_F(program_MainGameState, ASavedGameEntersItsRoomLikeADoorThenPlacesThePlayer) {
  AttachGameEvents(mainGame);
  int entries = 0;
  mainGame.EnteringRoom = [&] { ++entries; };
  EnterRoom();
  EXPECT_EQ(entries, 1);
  world::AotManager& zones = *gameDef.GameWorld->AotManager;
  ASSERT_EQ(zones.Items.size(), 1u);
  const size_t model = zones.Items[0].Md1ModelId;
  gameDef.Player->Position = CentreOf(zones.Items, [](const world::AotItem&) { return true; });
  input.Advance(1.0);
  input.Press(client::ActionConfirm);
  Step();
  input.Release(client::ActionConfirm);
  mainGame.Text->Box.Clear();
  ASSERT_TRUE(zones.Items.empty());

  const glm::vec3 where = gameDef.Player->Position + glm::vec3{-300.0f, 0.0f, 200.0f};
  gameDef.Player->Position = where;
  gameDef.Player->RotationAngle = 45.0f;
  gameDef.CameraId = 1;
  const save::SaveGame saved = CaptureSaveGame(session, "game", 0, {});
  const auto oldPlayer = gameDef.Player;
  ApplySaveGame(saved, session);

  const std::string out = Step();
  EXPECT_NE(out.find("Loaded data/Pl0/RDP/ROOM1000.RDT"), std::string::npos) << out;
  EXPECT_EQ(entries, 1) << "a loaded room is no new entry";
  EXPECT_TRUE(gameDef.GameWorld->AotManager->Items.empty()) << "the emerald was taken before saving";
  EXPECT_TRUE(renderDef->ItemGroupEntity->ModelObjectData[model]->Hidden);
  EXPECT_NE(gameDef.Player, oldPlayer);
  EXPECT_EQ(gameDef.Player->Position, where);
  EXPECT_EQ(gameDef.Player->RotationAngle, 45.0f);
  EXPECT_EQ(gameDef.CameraId, 1);
  EXPECT_FALSE(session.PlaceAfterRoomLoad.has_value());
  Step();
  const fileio::CameraInfo& cam = gameDef.GameWorld->GameRoom->CameraPositionData[1];
  EXPECT_EQ(renderDef->Camera.CameraFrom, (glm::vec3{cam.CameraFrom[0], cam.CameraFrom[1], cam.CameraFrom[2]}));

  // The next room entry is one again.
  gameDef.StateStatus = game::RoomLoadStep::LoadRoom;
  Step();
  EXPECT_EQ(entries, 2);
}

// Without the instructions' handler (the tools' case) an item zone whose bit is set is kept, as
// the interpreter has always done; the engine attaches it and the zone is dropped.
TEST_F(program_MainGameState, PickedZonesAreDroppedOnlyWithTheGamesHandlerAttached) {
  session.ScriptValues.BitArrays[game::kPickedItemsBitArray][0] = 1;
  EnterRoom();
  EXPECT_EQ(gameDef.GameWorld->AotManager->Items.size(), 1u);
  AttachGameEvents(mainGame);
  gameDef.StateStatus = game::RoomLoadStep::LoadRoom;
  gameDef.GameWorld->AotManager = std::make_shared<world::AotManager>();
  EnterRoom();
  EXPECT_TRUE(gameDef.GameWorld->AotManager->Items.empty());
}

// A zone is dropped for its own bit of the picked-items array (8) only: the same bit in another
// array, or another bit of array 8, leaves it where it is.
TEST_F(program_MainGameState, OnlyTheZonesOwnBitInThePickedItemsArrayDropsIt) {
  AttachGameEvents(mainGame);
  session.ScriptValues.BitArrays[game::kPickedItemsBitArray - 1][0] = 1;
  session.ScriptValues.BitArrays[game::kPickedItemsBitArray][1] = 1;
  EnterRoom();
  ASSERT_EQ(gameDef.GameWorld->AotManager->Items.size(), 1u);
  ASSERT_EQ(gameDef.GameWorld->AotManager->Items[0].ItemPickedIndex, 0);
  session.ScriptValues.BitArrays[game::kPickedItemsBitArray][0] = 1;
  gameDef.StateStatus = game::RoomLoadStep::LoadRoom;
  gameDef.GameWorld->AotManager = std::make_shared<world::AotManager>();
  EnterRoom();
  EXPECT_TRUE(gameDef.GameWorld->AotManager->Items.empty());
}

// The gallery's switch plate: without the brass key it says the gate is stuck and the gate stays
// (its collision shape 25 stays); with the key (its picked bit) the gate rises, then the plate
// says so.
TEST_F(program_MainGameState, TheGateRisesOnlyForThePlayerWhoTookTheKey) {
  AttachGameEvents(mainGame);
  gameDef.RoomId = 1;
  EnterRoom();
  auto gateStands = [&] {
    const auto& shapes = gameDef.GameWorld->GameRoom->CollisionEntities;
    return std::any_of(shapes.begin(), shapes.end(), [](const fileio::CollisionEntity& e) { return e.ScaIndex == 25; });
  };
  ASSERT_TRUE(gateStands());
  const auto& rooms = mainGame.Text->RoomMessages;
  ASSERT_GE(rooms.size(), 4u);
  auto glyphsOf = [&](size_t message) {
    return gui::LayoutText(rooms[message], mainGame.Text->Font->Widths,
                           {gui::kMessageTextWidth, gui::kMessageLinesPerPage})
        .Pages[0]
        .Glyphs.size();
  };
  // Stands on the plate until a message shows, then closes it.
  auto standOnThePlate = [&]() -> size_t {
    gameDef.Player->Position = {-18300, -1800, -14500};
    for (int i = 0; i < 200 && !mainGame.Text->Box.IsOpen(); ++i) Step(0.05);
    if (!mainGame.Text->Box.IsOpen()) return 0;
    const size_t glyphs = mainGame.Text->Box.CurrentPage()->Glyphs.size();
    mainGame.Text->Box.Clear();
    gameDef.Player->Position = {-15000, -1800, -14500};
    for (int i = 0; i < 5; ++i) Step(0.05);
    return glyphs;
  };
  EXPECT_EQ(standOnThePlate(), glyphsOf(2)) << "the stuck gate";
  EXPECT_TRUE(gateStands());
  session.ScriptValues.BitArrays[game::kPickedItemsBitArray][2] = 1;
  EXPECT_EQ(standOnThePlate(), glyphsOf(3)) << "the gate rises";
  EXPECT_FALSE(gateStands());
  EXPECT_EQ(session.ScriptValues.BitArrays[1][0], 1);
}

}  // namespace
}  // namespace dh::program
