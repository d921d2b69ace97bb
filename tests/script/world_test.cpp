/*
 * Runs the instructions that act on the game and checks what they change: camera, player, item
 * models, collision shapes, trigger zones and calls to the game's handler. World holds a small
 * game and a fake renderer; its run wraps bytes as function 0, ticks once and returns what was
 * printed. Every run makes a new interpreter, while the game and the renderer's records carry
 * over. A test that runs twice therefore sees earlier zones and positions again, but must choose
 * its work object anew.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "game/gamemain.hpp"
#include "script_builder.hpp"
#include "world/gameworld.hpp"

namespace dh::script {
namespace {

using namespace testbuild;

// Stands in for the renderer by recording the items and sprites it is given. The length of angles
// doubles as the room's count of item models, so valid indexes are 0 to 2, and at() throws if a
// larger one gets through.
struct FakeRender : RenderHooks {
  std::vector<fileio::ScriptInstrObjModelSet> items;
  std::vector<fileio::ScriptInstrSceEsprOn> sprites;
  std::vector<float> angles = std::vector<float>(3, 0.0f);
  void SetItemEntity(const fileio::ScriptInstrObjModelSet& item) override { items.push_back(item); }
  void AddSprite(const fileio::ScriptInstrSceEsprOn& sprite) override { sprites.push_back(sprite); }
  int64_t ItemModelCount() const override { return int64_t(angles.size()); }
  void SetItemRotationAngle(int64_t index, float degrees) override { angles.at(size_t(index)) = degrees; }
};

fileio::CollisionEntity entity(int scaIndex) {
  fileio::CollisionEntity e;
  e.ScaIndex = scaIndex;
  return e;
}

// A game with a room of `cameras` cameras and collision shapes 0, 1, 2, and a player.
struct World {
  game::GameDef game = game::NewGame();
  FakeRender render;
  explicit World(int cameras = 4) {
    // The camera count and the list of camera infos are kept equal, also for a room of 0 cameras.
    game.GameWorld->GameRoom =
        world::NewRoom(cameras, std::vector<fileio::CameraInfo>(size_t(cameras)), {}, {entity(0), entity(1), entity(2)});
    game.Player = std::make_shared<game::Player>(game::NewPlayer(glm::vec3(1, 2, 3)));
  }
  // Runs the bytes as function 0 on thread 0 for one pass; returns what was printed.
  std::string run(const Bytes& code) {
    // Replacing the rig drops the old interpreter with its threads and variables, so a WorkSet
    // from one run does not reach the next.
    rig = std::make_unique<Rig>(std::vector<Bytes>{Cat({code, EvtEnd()})});
    // The rig keeps plain pointers to this World's own members, so a World must not be copied or
    // moved between setting them and the tick.
    rig->game = &game;
    rig->render = &render;
    rig->Start(0, 0);
    return CaptureOut([&] { rig->Tick(); });
  }
  // Kept after run returns so that tests can read thread state and variables of the last run.
  std::unique_ptr<Rig> rig;
};

Bytes cutChg(uint8_t camera) { return {0x29, camera}; }
Bytes workSet(uint8_t component, uint8_t index) { return {0x2E, component, index}; }
// The opcode is followed by one filler byte and then three signed words, low byte first: x = -1000
// becomes 18 fc.
Bytes posSet(int16_t x, int16_t y, int16_t z) {
  Bytes b{0x32, 0x00};
  for (int16_t v : {x, y, z}) test::PutLE(b, uint16_t(v), 2);
  return b;
}
Bytes memberSet(uint8_t member, uint16_t value) { return U16({0x34, member}, value); }
Bytes scaIdSet(uint8_t id, uint16_t flag) { return U16({0x37, id}, flag); }

TEST(script_World, CameraChangeIsLimitedToTheRoom) {
  struct Row {
    int cameras;
    uint8_t asked;
    int64_t got;
  };
  // With 4 cameras the last index is 3, so 9 becomes 3 and 2 stays. With none the result is 0, not
  // -1.
  for (const Row& r : {Row{4, 9, 3}, Row{4, 2, 2}, Row{0, 9, 0}}) {
    World w(r.cameras);
    // Starting from another step shows that it is the instruction that asks for the camera to be
    // loaded, even when the room has no cameras.
    w.game.StateStatus = game::RoomLoadStep::RunGameLoop;
    w.run(cutChg(r.asked));
    EXPECT_EQ(w.game.CameraId, r.got) << r.cameras << " " << int(r.asked);
    EXPECT_EQ(w.game.StateStatus, game::RoomLoadStep::LoadCamera);
  }
}

TEST(script_World, WorkObjectPositionAndRotation) {
  World w;
  // Without WorkSet (component 0) nothing moves; component 4 moves no player either.
  w.run(Cat({posSet(10, 20, 30), workSet(4, 1), posSet(10, 20, 30), memberSet(15, 1024)}));
  EXPECT_EQ(w.game.Player->Position, glm::vec3(1, 2, 3));
  EXPECT_EQ(w.rig->T(0).WorkSetComponent, 4);
  EXPECT_EQ(w.rig->T(0).WorkSetIndex, 1);
  // The index comes from workSet(4, 1), and an angle of 4096 units is a full turn: 1024 / 4096 *
  // 360 = 90 degrees.
  EXPECT_EQ(w.render.angles[1], 90.0f);  // item model 1 turned instead
  // 180 is the angle the new player started with, so turning the item model left the player alone.
  EXPECT_EQ(w.game.Player->RotationAngle, 180.0f);

  // Component 1 is the player. The words are signed, and 32767 is the largest one that fits.
  w.run(Cat({workSet(1, 0), posSet(-1000, -1800, 32767), memberSet(15, 1024)}));
  EXPECT_EQ(w.game.Player->Position, glm::vec3(-1000, -1800, 32767));
  EXPECT_EQ(w.game.Player->RotationAngle, 90.0f);
  // A full turn stays 360 and is not wrapped to 0.
  w.run(Cat({workSet(1, 0), memberSet(15, 4096)}));
  EXPECT_EQ(w.game.Player->RotationAngle, 360.0f);
  // Had member 14 been taken as the angle, 2048 would have given 180.
  w.run(Cat({workSet(1, 0), memberSet(14, 2048)}));  // other members change nothing
  EXPECT_EQ(w.game.Player->RotationAngle, 360.0f);
  w.run(Cat({workSet(1, 0), memberSet(15, 1)}));
  // 0x1p-12f is 1/4096, written so that the expected float is worked out without rounding in the
  // factor; one unit is about 0.088 degrees.
  EXPECT_EQ(w.game.Player->RotationAngle, (1.0f * 0x1p-12f) * 360.0f);

  base::ScopedFatalThrow guard;
  try {
    // With 3 item models index 3 is the first one out of range. The run must end with this message
    // before the renderer is asked to turn anything.
    w.run(Cat({workSet(4, 3), memberSet(15, 1)}));
    ADD_FAILURE();
  } catch (const base::FatalError& e) {
    EXPECT_STREQ(e.what(), "MemberSet turns item model 3 but the room has 3 item models");
  }
}

TEST(script_World, ScaIdSetRemovesACollisionShapeOnlyWithFlagZero) {
  World w;
  w.run(scaIdSet(1, 1));
  EXPECT_EQ(w.game.GameWorld->GameRoom->CollisionEntities.size(), 3u);
  const std::string out = w.run(scaIdSet(1, 0));
  ASSERT_EQ(w.game.GameWorld->GameRoom->CollisionEntities.size(), 2u);
  // The shape is found by its ScaIndex and the others keep their order: 0, 1, 2 becomes 0, 2, so
  // slot 1 now holds 2.
  EXPECT_EQ(w.game.GameWorld->GameRoom->CollisionEntities[1].ScaIndex, 2);
  EXPECT_NE(out.find("Removing collision entity id"), std::string::npos) << out;
}

TEST(script_World, TriggerZonesReachTheManager) {
  World w;
  auto& aots = *w.game.GameWorld->AotManager;
  // AotSet with Id 1 is a generic trigger, not a door.
  const Bytes aotSet = test::Hex("2c 03 01 00 00 00 00 00 00 00 e8 03 e8 03 01 02 03 04 05 06");
  // The four-point form gives its corners as pairs, here the square from 0 to 100, and the 7
  // checked below is the fourth of its six data bytes.
  const Bytes aotSet4p = test::Hex("67 04 05 00 00 00 00 00 00 00 64 00 00 00 64 00 64 00 00 00 64 00 09 00 00 07 00 00");
  const Bytes aotReset = test::Hex("46 03 05 02 0a 0b 0c 0d 0e 0f");
  w.run(Cat({aotSet, aotSet4p, aotReset}));
  ASSERT_EQ(aots.AotTriggers.size(), 2u);
  EXPECT_EQ(aots.AotTriggers[0].Header.Aot, 3);
  EXPECT_EQ(aots.AotTriggers[0].Header.Id, 5);  // reset replaced Id, Type and Data
  EXPECT_EQ(aots.AotTriggers[0].Data[0], 0x0a);
  EXPECT_EQ(aots.AotTriggers[1].Data[3], 7);
  EXPECT_TRUE(aots.Doors.empty());
  // The point lies inside zone 3, which covers 0 to 1000 both ways, but a generic trigger is not a
  // door.
  EXPECT_FALSE(aots.GetDoorNearPlayer(glm::vec3(500, 0, 500)).has_value());

  // This zone is 1000 by 1000 from the origin, and 10 27 is 0x2710, the 10000 expected in NextX.
  Bytes door = test::Hex("3b 00 01 00 00 00 00 00 00 00 e8 03 e8 03 10 27 00 00 f0 d8 00 04 01 02 03 00 00 00 00 00 00 00");
  Bytes door4p = test::Hex("68 01 01 00 00 00 00 00 00 00 64 00 00 00 64 00 64 00 00 00 64 00 "
                           "00 00 00 00 00 00 00 00 01 05 00 00 00 00 00 00 00 00");
  Bytes item = test::Hex("4e 00 02 00 00 00 00 00 00 00 e8 03 e8 03 2a 00 01 00 03 00 04 05");
  Bytes item4p = test::Hex("69 00 02 00 00 00 00 00 00 00 64 00 00 00 64 00 64 00 00 00 64 00 2b 00 01 00 03 00 04 05");
  Bytes sprite = test::Hex("3a 00 07 01 00 00 00 00 10 00 20 00 30 00 00 04");
  // A record of 38 bytes, all zero but for the opcode and the object index.
  Bytes obj(38, 0);
  obj[0] = 0x2d;
  obj[1] = 2;
  w.run(Cat({door, door4p, item, item4p, sprite, obj}));
  ASSERT_EQ(aots.Doors.size(), 2u);
  EXPECT_EQ(aots.Doors[0].NextX, 10000);
  EXPECT_EQ(aots.Doors[1].Room, 5);
  // Only the first door reaches (500, 500); the second ends at 100.
  EXPECT_TRUE(aots.GetDoorNearPlayer(glm::vec3(500, 0, 500)).has_value());
  ASSERT_EQ(aots.Items.size(), 2u);
  EXPECT_EQ(aots.Items[0].ItemId, 42);
  EXPECT_EQ(aots.Items[1].ItemId, 43);
  ASSERT_EQ(aots.Sprites.size(), 1u);
  EXPECT_EQ(aots.Sprites[0].Id, 7);
  ASSERT_EQ(w.render.sprites.size(), 1u);
  EXPECT_EQ(w.render.sprites[0].Z, 48);
  ASSERT_EQ(w.render.items.size(), 1u);
  EXPECT_EQ(w.render.items[0].ObjectIndex, 2);
}

TEST(script_World, WrongZoneKindsAndShortDoorsEndTheProgram) {
  base::ScopedFatalThrow guard;
  struct Row {
    Bytes code;
    const char* message;
  };
  // The third byte is the zone's kind, 1 for a door and 2 for an item. Each row has the full
  // length of its record but a wrong kind, so the kind is what ends the run.
  const Row rows[] = {
      {test::Hex("3b 00 02 00 00 00 00 00 00 00 e8 03 e8 03 10 27 00 00 f0 d8 00 04 01 02 03 00 00 00 00 00 00 00"),
       "Door has incorrect aot type 2"},
      {Cat({test::Hex("68 00 00"), Bytes(37, 0)}), "Door has incorrect aot type 0"},
      {test::Hex("4e 00 01 00 00 00 00 00 00 00 e8 03 e8 03 2a 00 01 00 03 00 04 05"), "Item has incorrect aot type 1"},
      {Cat({test::Hex("69 00 05"), Bytes(27, 0)}), "Item has incorrect aot type 5"},
  };
  for (const Row& r : rows) {
    // A fresh World for each row, since the fatal leaves the run half done. CaptureOut ends its
    // capture before passing the exception on, so the next row can capture again.
    World w;
    try {
      w.run(r.code);
      ADD_FAILURE() << r.message;
    } catch (const base::FatalError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
  // A door instruction too short for its record (only possible when handed bytes directly).
  World w;
  try {
    auto def = NewScriptDef();
    // No scheduling pass runs here, so the test names the current thread itself before executing
    // the instruction.
    def->SetCurrentScriptThread(0);
    // The kind is a valid 1, so the length is at fault: 4 bytes where a door has 32.
    const auto shortDoor = test::Hex("3b 00 01 00");
    const Instructions noCode;
    const StartProgramCounters noStarts;
    def->ExecuteSingleInstruction(0, def->ScriptThreads[0], shortDoor, &w.game, nullptr, noCode, noStarts);
    ADD_FAILURE();
  } catch (const base::FatalError& e) {
    EXPECT_STREQ(e.what(), "Error loading door");
  }
}

TEST(script_World, DecodedOnlyInstructionsChangeNothing) {
  World w;
  // MemberCmp without a work object (a true condition), PlcMotion, PlcDest, PlcNeck, SceEsprKill,
  // SceBgmControl.
  const Bytes code = Cat({If(test::Hex("3e 00 0f 00 05 00"), Save(1, 1)), test::Hex("3f 01 02 03"),
                          test::Hex("40 00 01 02 10 00 20 00"), test::Hex("41 00 01 00 02 00 03 00 04 05"),
                          test::Hex("4c 01 02 03 04"), test::Hex("51 01 02 03 04 05")});
  w.run(code);
  // Save sits inside the If, so a 1 here proves that the condition held and its block ran.
  EXPECT_EQ(w.rig->Var(1), 1);
  EXPECT_EQ(w.game.Player->Position, glm::vec3(1, 2, 3));
  EXPECT_TRUE(w.game.GameWorld->AotManager->AotTriggers.empty());
  EXPECT_TRUE(w.render.items.empty());
}

// What the game's handler was asked, in order, as the instruction's opcode and one operand.
struct FakeEvents : GameEvents {
  std::vector<std::pair<int, int>> calls;
  std::vector<int64_t> picked;  // picked indexes that count as taken
  std::vector<int64_t> hidden;
  // The first byte is the opcode and the second the first operand, so a call is noted as, for
  // example, {0x2b, 5}.
  void MessageOn(std::span<const uint8_t> i) override { calls.push_back({i[0], i[1]}); }
  void SeOn(std::span<const uint8_t> i) override { calls.push_back({i[0], i[1]}); }
  // This one arrives as a decoded record and notes Operation, the second operand: bytes 51 02 01
  // give {0x51, 1}.
  void SceBgmControl(const fileio::ScriptInstrSceBgmControl& r) override { calls.push_back({r.Opcode, r.Operation}); }
  void SceItemLost(std::span<const uint8_t> i) override { calls.push_back({i[0], i[1]}); }
  bool ItemPicked(int64_t index) override { return std::find(picked.begin(), picked.end(), index) != picked.end(); }
  void HideItemModel(int64_t model) override { hidden.push_back(model); }
};

// MessageOn, SeOn, SceBgmControl and SceItemLost reach the game's handler in script order; item
// zones whose item was taken are registered (their lines printed) and dropped, their model hidden.
TEST(script_World, TextSoundAndItemInstructionsReachTheGamesHandler) {
  const Bytes messageOn = test::Hex("2b 05 00 00 00 00");
  const Bytes seOn = test::Hex("36 03 78 00 10 00 20 00 30 00 00 00");
  const Bytes bgm = test::Hex("51 02 01 00 64 64");
  const Bytes itemLost = test::Hex("62 04");
  // Item zones with picked indexes 3 (taken) and 4, models 5 and 6.
  const Bytes taken = test::Hex("4e 00 02 00 00 00 00 00 00 00 e8 03 e8 03 2a 00 01 00 03 00 05 00");
  const Bytes there = test::Hex("4e 01 02 00 00 00 00 00 00 00 e8 03 e8 03 2b 00 01 00 04 00 06 00");
  const Bytes code = Cat({messageOn, seOn, bgm, itemLost, taken, there});

  World plain;
  // This output is the reference for the run with a handler below, and must come from the same
  // bytes.
  const std::string before = plain.run(code);
  EXPECT_EQ(plain.game.GameWorld->AotManager->Items.size(), 2u) << "without a handler nothing changes";

  World w;
  FakeEvents events;
  events.picked = {3};
  // The rig is built by hand because run makes its own and ticks it at once, leaving no moment to
  // set the handler in between.
  w.rig = std::make_unique<Rig>(std::vector<Bytes>{Cat({code, EvtEnd()})});
  w.rig->game = &w.game;
  w.rig->render = &w.render;
  w.rig->def->SetGameEvents(&events);
  w.rig->Start(0, 0);
  const std::string out = CaptureOut([&] { w.rig->Tick(); });
  EXPECT_EQ(out, before) << "the same lines are printed";
  EXPECT_EQ(events.calls, (std::vector<std::pair<int, int>>{{0x2b, 5}, {0x36, 3}, {0x51, 1}, {0x62, 4}}));
  const auto& items = w.game.GameWorld->AotManager->Items;
  ASSERT_EQ(items.size(), 1u);
  // 43 is 0x2b, the item with picked index 4; the one with index 3 was dropped.
  EXPECT_EQ(items[0].ItemId, 43);
  // Model 5 belongs to the taken item; model 6 stays visible.
  EXPECT_EQ(events.hidden, std::vector<int64_t>{5});
}

TEST(script_World, WorldInstructionsWithoutAGameEndTheProgram) {
  base::ScopedFatalThrow guard;
  // The rig's game pointer is left null, and a camera change has no game to act on.
  Rig r({Cat({cutChg(1), EvtEnd()})});
  r.Start(0, 0);
  EXPECT_THROW(r.Tick(), base::FatalError);
}

}  // namespace
}  // namespace dh::script
