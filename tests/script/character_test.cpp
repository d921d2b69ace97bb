// The room scripts and the characters: SceEmSet places them (unless remembered gone or without a
// model), WorkSet component 3 makes PosSet, DirSet and MemberSet act on one, MemberCmp compares
// members as a condition.
#include <gtest/gtest.h>

#include "game/character.hpp"
#include "game/gamemain.hpp"
#include "script_builder.hpp"
#include "world/gameworld.hpp"

namespace dh::script {
namespace charscript {

using namespace testbuild;

// Builds a 22-byte instruction: ten single bytes, then six 16-bit values, low byte first. Negative
// coordinates go in as two's complement, so -3400 is stored as 62136 and must be read back as
// signed. An emSetFlag of -1 becomes the byte 0xFF.
Bytes sceEmSet(uint8_t id, uint8_t type, uint8_t model, int8_t emSetFlag, int16_t x, int16_t y, int16_t z,
               uint16_t dirY, uint16_t motion = 0) {
  Bytes b{0x44, 0x00, 0x00, id, type, 0x00, 0x00, 0x00, model, static_cast<uint8_t>(emSetFlag)};
  for (uint16_t v : {uint16_t(x), uint16_t(y), uint16_t(z), dirY, motion, uint16_t(0)}) test::PutLE(b, v, 2);
  return b;
}
// Picks the object that later member and position instructions act on: component 3 is a character
// by id, 1 the player, 4 an item model. Each run starts a new Rig, so the selection has to be in
// the same program as the instructions that use it.
Bytes workOn(uint8_t component, uint8_t index) { return {0x2E, component, index}; }
// Eight bytes: opcode, a zero, then X, Y, Z. For example -1000 is written as 18 FC.
Bytes moveTo(int16_t x, int16_t y, int16_t z) {
  Bytes b{0x32, 0x00};
  for (int16_t v : {x, y, z}) test::PutLE(b, uint16_t(v), 2);
  return b;
}
// The direction is the middle one of three 16-bit values; the outer two stay 0. Units are 4096 to
// a full turn.
Bytes turnTo(uint16_t dirY) {
  Bytes b{0x33, 0x00, 0x00, 0x00};
  test::PutLE(b, dirY, 2);
  test::PutLE(b, 0, 2);
  return b;
}
Bytes setMember(uint8_t member, uint16_t value) { return U16({0x34, member}, value); }
// Operation codes 0 to 5 mean =, >, >=, <, <= and !=, as the rows of the MemberCmp test show. The
// value is compared as signed.
Bytes memberIs(uint8_t member, uint8_t op, int16_t value) { return U16({0x3E, 0x00, member, op}, uint16_t(value)); }

// Stands in for the game's side of the script calls. It refuses model type 7 alone and notes each
// type it is asked about, in order and with repeats; the other overrides do nothing.
struct NoModels : GameEvents {
  std::vector<int> asked;
  void MessageOn(std::span<const uint8_t>) override {}
  void SeOn(std::span<const uint8_t>) override {}
  void SceBgmControl(const fileio::ScriptInstrSceBgmControl&) override {}
  void SceItemLost(std::span<const uint8_t>) override {}
  bool ItemPicked(int64_t) override { return false; }
  void HideItemModel(int64_t) override {}
  bool CharacterModelAvailable(int modelType) override {
    asked.push_back(modelType);
    return modelType != 7;
  }
};

// A game with an empty room and a player at (1, 2, 3); each run is function 0 on thread 0.
struct CharacterRoom {
  // Declared before rig so that it is destroyed after it, since the Rig holds a plain pointer to
  // this object. Copying or moving a CharacterRoom after a run would leave that pointer aimed at
  // the old one.
  game::GameDef game = game::NewGame();
  // Never started; it only gives the first run a set of Values to copy.
  std::unique_ptr<Rig> rig = std::make_unique<Rig>(std::vector<Bytes>{EvtEnd()});
  CharacterRoom() {
    // Captured and dropped, so that lines printed while the room is built don't clutter the test
    // output.
    testing::internal::CaptureStdout();
    game.GameWorld->GameRoom = world::NewRoom(1, std::vector<fileio::CameraInfo>(1), {}, {});
    testing::internal::GetCapturedStdout();
    game.Player = std::make_shared<game::Player>(game::NewPlayer(glm::vec3(1, 2, 3)));
  }
  // The lines printed, without the trace's.
  std::string run(const Bytes& code, GameEvents* events = nullptr) {
    // Without an events object no model is refused, which the tests use to place type 7 after all.
    // Only one tick is run, so code behind a Sleep would not be reached.
    auto next = std::make_unique<Rig>(std::vector<Bytes>{Cat({code, EvtEnd()})});
    // Flags and variables carry over from run to run, as they do from room to room.
    next->def->Values() = rig->def->Values();
    // The previous Rig is destroyed here, so its Values have to be copied before this line.
    rig = std::move(next);
    rig->game = &game;
    rig->def->SetGameEvents(events);
    rig->Start(0, 0);
    return StripTrace(CaptureOut([&] { rig->Tick(); }));
  }
  // Null when the room has no character with this id; tests that dereference it rely on an earlier
  // placement.
  const game::Character* character(int id) const { return game.Characters.Find(id); }
};

TEST(script_Characters, SceEmSetPlacesACharacterAndSaysSo) {
  CharacterRoom r;
  // The second character stands at Y -1800, which is what makes its Floor 1 below.
  const std::string out = r.run(Cat({sceEmSet(0, 2, 1, 5, 1200, 0, -3400, 1024, 3), sceEmSet(4, 0, 26, -1, -50, -1800, 7, 0)}));
  EXPECT_EQ(out, "Character 0 placed: model 1 at 1200 0 -3400\nCharacter 4 placed: model 26 at -50 -1800 7\n");
  ASSERT_EQ(r.game.Characters.List.size(), 2u);
  const game::Character& c = *r.character(0);
  EXPECT_EQ(c.Position, glm::vec3(1200, 0, -3400));
  EXPECT_EQ(c.DirY, 1024.0f);
  EXPECT_EQ(c.Motion, 3);
  EXPECT_EQ(c.Behaviour(), game::CharacterBehaviour::Follow);
  EXPECT_EQ(c.EmSetFlag, 5);
  EXPECT_EQ(r.character(4)->Floor, 1);
  // Looking at the remembering bit records nothing in the game's flags.
  EXPECT_EQ(r.rig->Bit(9, 5), -1);
}

// A character whose EmSetFlag bit is set is not placed again, in this room, after the room loads
// again or in another game from the same flags; one whose model the game cannot show neither.
TEST(script_Characters, RememberedOrModellessCharactersAreNotPlaced) {
  CharacterRoom r;
  // Three cases: character 0 has bit 5 and a model that can be shown, character 1 has bit 6 but
  // the refused model 7, and character 2 has model 7 and no bit at all.
  const Bytes place = Cat({sceEmSet(0, 0, 1, 5, 0, 0, 0, 0), sceEmSet(1, 0, 7, 6, 0, 0, 0, 0), sceEmSet(2, 0, 7, -1, 0, 0, 0, 0)});
  NoModels events;
  EXPECT_EQ(r.run(place, &events), "Character 0 placed: model 1 at 0 0 0\n");
  // The model is asked for once per instruction, also for a character without a bit.
  EXPECT_EQ(events.asked, (std::vector<int>{1, 7, 7}));
  ASSERT_EQ(r.game.Characters.List.size(), 1u);

  // Character 0 goes for good (status 2): its bit 5 of array 9 is set.
  EXPECT_EQ(r.run(Cat({workOn(3, 0), setMember(17, 2)})), "");
  // A character that is gone stays in the list with its status changed; only the room load below
  // takes it out.
  EXPECT_EQ(r.character(0)->Status, game::kCharacterGone);
  EXPECT_EQ(r.rig->Bit(9, 5), 1);

  testing::internal::CaptureStdout();
  r.game.LoadRoom(fileio::RDTOutput{});
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(r.game.Characters.List.empty()) << "a room load empties the room";
  // No events are passed, so model 7 is accepted now. Character 0 is skipped without a line
  // because bit 5 carried over.
  EXPECT_EQ(r.run(place), "Character 1 placed: model 7 at 0 0 0\nCharacter 2 placed: model 7 at 0 0 0\n");
  EXPECT_EQ(r.character(0), nullptr);

  // Removed for now (status 1) sets no bit: the next load places it again.
  EXPECT_EQ(r.run(Cat({workOn(3, 1), setMember(17, 1)})), "");
  EXPECT_EQ(r.character(1)->Status, game::kCharacterRemoved);
  // Still -1 although two placements have looked at bit 6: looking does not create it.
  EXPECT_EQ(r.rig->Bit(9, 6), -1);
  // A character without a bit (EmSetFlag <= 0) sets none when it goes.
  EXPECT_EQ(r.run(Cat({workOn(3, 2), setMember(17, 2)})), "");
  // The one entry is bit 5, so neither status 1 nor a flag of -1 added another.
  EXPECT_EQ(r.rig->def->Values().BitArrays.at(9).size(), 1u);
}

// Each row starts from character 2 at (100, 0, 200), direction 512, animation 0 and health 100,
// and lists the whole expected state, so a change to the wrong field shows up too. The turn 4096 +
// 3072 = 7168 comes back as 3072.
TEST(script_Characters, WorkSetThreeMovesTurnsAndSetsACharacter) {
  const struct {
    const char* what;
    Bytes code;
    glm::vec3 position;
    float dirY;
    int animation;
    int health;
  } rows[] = {
      {"PosSet", moveTo(-1000, -1800, 32767), {-1000, -1800, 32767}, 512, 0, 100},
      {"DirSet: the second value, within a turn", turnTo(4096 + 3072), {100, 0, 200}, 3072, 0, 100},
      {"MemberSet X, Y, Z (signed)", Cat({setMember(0, uint16_t(-300)), setMember(1, uint16_t(-1800)), setMember(2, 450)}),
       {-300, -1800, 450}, 512, 0, 100},
      {"MemberSet direction", setMember(15, 2048), {100, 0, 200}, 2048, 0, 100},
      {"MemberSet animation", setMember(16, 4), {100, 0, 200}, 512, 4, 100},
      {"MemberSet health", setMember(18, uint16_t(-5)), {100, 0, 200}, 512, 0, -5},
      {"MemberSet of a member characters lack", setMember(14, 9), {100, 0, 200}, 512, 0, 100},
      {"PosSet on a character the room lacks", Cat({workOn(3, 9), moveTo(5, 5, 5)}), {100, 0, 200}, 512, 0, 100},
      {"the player's component", Cat({workOn(1, 0), turnTo(1024), setMember(16, 3)}), {100, 0, 200}, 512, 0, 100},
  };
  for (const auto& row : rows) {
    CharacterRoom r;
    r.run(sceEmSet(2, 0, 1, 0, 100, 0, 200, 512));
    // The row's code comes after the selection, so a row can replace it with its own WorkSet, as
    // the last two do.
    r.run(Cat({workOn(3, 2), row.code}));
    const game::Character& c = *r.character(2);
    EXPECT_EQ(c.Position, row.position) << row.what;
    EXPECT_EQ(c.Home, row.position) << row.what << ": a script's place is its home";
    EXPECT_EQ(c.Floor, row.position.y == -1800 ? 1 : 0) << row.what;
    EXPECT_EQ(c.DirY, row.dirY) << row.what;
    EXPECT_EQ(c.HomeDirY, row.dirY) << row.what;
    EXPECT_EQ(c.Animation, row.animation) << row.what;
    EXPECT_EQ(c.Motion, row.animation) << row.what;
    EXPECT_EQ(c.Health, row.health) << row.what;
    // Holds even for the row that selects the player: neither its DirSet nor its MemberSet may
    // change position or angle.
    EXPECT_EQ(r.game.Player->Position, glm::vec3(1, 2, 3)) << row.what;
    EXPECT_EQ(r.game.Player->RotationAngle, 180.0f) << row.what;
  }
}

// MemberCmp as the condition of an if-block: variable 1 tells whether the block ran.
TEST(script_Characters, MemberCmpComparesTheWorkObjectsMember) {
  // Rows with 12345 show that a comparison which cannot be made counts as true: a member the
  // object lacks, an unknown operation, an item model or no object. An absent character differs:
  // its status reads 1 and its X fails != 0. The player's 180 degrees are compared as 180 / 360 *
  // 4096 = 2048.
  const struct {
    const char* what;
    Bytes work;
    uint8_t member, op;
    int16_t value;
    bool holds;
  } rows[] = {
      {"character X =", workOn(3, 2), 0, 0, 100, true},
      {"character X = (false)", workOn(3, 2), 0, 0, 101, false},
      {"character Y >", workOn(3, 2), 1, 1, -1800, true},
      {"character Z <", workOn(3, 2), 2, 3, 201, true},
      {"character Z < (false)", workOn(3, 2), 2, 3, 200, false},
      {"character direction >=", workOn(3, 2), 15, 2, 512, true},
      {"character animation !=", workOn(3, 2), 16, 5, 0, false},
      {"character status = present", workOn(3, 2), 17, 0, 0, true},
      {"character health <=", workOn(3, 2), 18, 4, 99, false},
      {"character member it lacks", workOn(3, 2), 14, 0, 12345, true},
      {"operation past 6", workOn(3, 2), 0, 9, 12345, true},
      {"absent character reads as removed", workOn(3, 8), 17, 0, 1, true},
      {"absent character has no position", workOn(3, 8), 0, 5, 0, false},
      {"player X", workOn(1, 0), 0, 0, 1, true},
      {"player Y (false)", workOn(1, 0), 1, 0, 3, false},
      {"player direction (180 degrees)", workOn(1, 0), 15, 0, 2048, true},
      {"player animation (standing)", workOn(1, 0), 16, 0, -1, true},
      {"player status: not a player member", workOn(1, 0), 17, 0, 55, true},
      {"item model", workOn(4, 0), 0, 0, 12345, true},
      {"no work object", Bytes{}, 0, 0, 12345, true},
  };
  for (const auto& row : rows) {
    CharacterRoom r;
    r.run(sceEmSet(2, 0, 1, 0, 100, 0, 200, 512));
    // If the condition fails, the block is skipped and variable 1 is never saved, which reads as
    // 0.
    r.run(Cat({row.work, If(memberIs(row.member, row.op, row.value), Save(1, 1))}));
    EXPECT_EQ(r.rig->Var(1), row.holds ? 1 : 0) << row.what;
  }
}

// The placements are gathered from the bytecode with no thread running, so the one behind the
// Sleep is found as well. They come in code order, id 3 before id 1, not sorted.
TEST(script_Characters, PlacementsOfAScript) {
  const fileio::ScriptFunction init =
      Build({Cat({sceEmSet(3, 1, 2, 0, 10, 0, 20, 0), Sleep(2), sceEmSet(1, 2, 4, 0, 30, 0, 40, 0), EvtEnd()}), EvtEnd()});
  const auto placed = game::CharacterPlacements(init);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].Id, 3);
  EXPECT_EQ(placed[0].ModelType, 2);
  EXPECT_EQ(placed[1].Id, 1);
  EXPECT_EQ(placed[1].Z, 40);
}

}  // namespace charscript
}  // namespace dh::script
