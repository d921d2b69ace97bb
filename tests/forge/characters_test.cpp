// The forge's side of the characters: the model it makes reads back with its animations, and a
// room description's placements go first into the init script without disturbing the rest.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/characters.hpp"
#include "content/check.hpp"
#include "content/newroom.hpp"
#include "content/roomfile.hpp"
#include "content/models.hpp"
#include "fileio/pld.hpp"
#include "fileio/rdt_scd.hpp"
#include "formats/scd_asm.hpp"
#include "game/character.hpp"
#include "support/bytes.hpp"

namespace dh::forge {
namespace forgechars {

fileio::ScriptFunction decodeChunk(const std::vector<uint8_t>& chunk) {
  auto scd = fileio::LoadRDT_SCDStream(test::WindowOf(chunk), static_cast<int64_t>(chunk.size()));
  EXPECT_TRUE(scd.ok()) << scd.error().message;
  return scd.ok() ? scd->ScriptData : fileio::ScriptFunction{};
}

TEST(forge_Characters, TheLanternBearerReadsBackWithItsFiveAnimations) {
  const std::vector<uint8_t> bytes = BuildCharacterModel(1);
  ASSERT_FALSE(bytes.empty());
  auto model = fileio::LoadPLDStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
  ASSERT_TRUE(model.ok()) << model.error().message;
  EXPECT_EQ(model->SkeletonData.RelativePositionData.size(), 9u);
  EXPECT_EQ(model->MeshData.Components.size(), 9u);
  // Idle, walk, attack, hurt, fall, looping at the engine's 30 ms a frame.
  const std::vector<size_t> lengths = {24, 12, 12, 8, 12};
  ASSERT_EQ(model->AnimationData.AnimationIndexFrames.size(), lengths.size());
  for (size_t a = 0; a < lengths.size(); ++a) EXPECT_EQ(model->AnimationData.AnimationIndexFrames[a].size(), lengths[a]) << a;
  EXPECT_EQ(model->AnimationData.NumFrames, 68);
  // The feet stand at the origin: the robe's hem, below the hips at 860, reaches 820 further down.
  EXPECT_EQ(model->SkeletonData.RelativePositionData[0].Y, -860);
  // Attack raises the lantern arm: the upper arm's turn about Z goes well past a quarter turn.
  const int raised = model->AnimationData.AnimationIndexFrames[2][4].FrameId;
  const float armZ = model->SkeletonData.FrameData[static_cast<size_t>(raised)].RotationAngles[3].z;
  EXPECT_GT(std::fabs(armZ > 3.1415927f ? armZ - 6.2831855f : armZ), 1.6f);
  EXPECT_TRUE(BuildCharacterModel(2).empty());
  EXPECT_EQ(CharacterModelTypeByName("lantern-bearer"), 1);
  EXPECT_FALSE(CharacterModelTypeByName("player").has_value());
}

TEST(forge_Characters, PlacementsGoFirstInTheInitScript) {
  auto chunk = AssembleSCD(
      "func init\n"
      "  IfStart done\n"
      "    CheckBit BitArray=1 BitNumber=2 Value=1\n"
      "    Save VarId=3 Value=4\n"
      "done:\n"
      "  EvtEnd\n"
      "func other\n"
      "  Sleep Count=5\n"
      "  EvtEnd\n");
  ASSERT_TRUE(chunk.ok()) << chunk.error().message;
  const fileio::ScriptFunction before = decodeChunk(*chunk);

  RoomCharacter a;
  a.id = 4;
  a.model = 1;
  a.pos = {-9800, -1800, -5300};
  a.dir = 512;
  a.behaviour = 2;
  a.range = 1000;
  a.remember = 7;
  RoomCharacter b;
  b.id = 5;
  b.model = 1;
  auto placed = PlaceCharactersInInitScript(*chunk, {CharacterPlacementRecord(a), CharacterPlacementRecord(b)});
  ASSERT_TRUE(placed.ok()) << placed.error().message;
  EXPECT_EQ(placed->size(), chunk->size() + 2 * 22);
  const fileio::ScriptFunction after = decodeChunk(*placed);

  const auto records = game::CharacterPlacements(after);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Id, 4);
  EXPECT_EQ(records[0].Type, 2);
  EXPECT_EQ(records[0].Floor, 1);
  EXPECT_EQ(records[0].X, -9800);
  EXPECT_EQ(records[0].Y, -1800);
  EXPECT_EQ(records[0].DirY, 512);
  EXPECT_EQ(records[0].CtrFlag, 1000);
  EXPECT_EQ(records[0].EmSetFlag, 7);
  EXPECT_EQ(records[1].Id, 5);
  // Function 0 starts with them; everything the script had follows, 44 addresses on.
  EXPECT_EQ(after.StartProgramCounter[0], 0);
  EXPECT_EQ(after.Instructions.Find(0)[0], fileio::OP_SCE_EM_SET);
  EXPECT_EQ(after.Instructions.Find(22)[0], fileio::OP_SCE_EM_SET);
  ASSERT_EQ(after.StartProgramCounter.size(), before.StartProgramCounter.size());
  EXPECT_EQ(after.StartProgramCounter[1], before.StartProgramCounter[1] + 44);
  before.Instructions.ForEach([&](int64_t addr, std::span<const uint8_t> bytes) {
    const auto moved = after.Instructions.Find(addr + 44);
    EXPECT_EQ(std::vector<uint8_t>(moved.begin(), moved.end()), std::vector<uint8_t>(bytes.begin(), bytes.end())) << addr;
  });
  // No placements: the chunk as it was.
  EXPECT_EQ(*PlaceCharactersInInitScript(*chunk, {}), *chunk);
  EXPECT_FALSE(PlaceCharactersInInitScript({0x01}, {CharacterPlacementRecord(a)}).ok());
}

// new-room --character: the new room's description places a character of that model, on free
// floor, and check finds nothing wrong with it; a model the forge does not make is refused.
TEST(forge_Characters, NewRoomCanPlaceACharacter) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dh-newroom-character-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path demo = fs::path(DH_SOURCE_DIR) / "forge" / "content";
  fs::copy(demo / "rooms", dir / "rooms", fs::copy_options::recursive);
  fs::copy(demo / "scripts", dir / "scripts", fs::copy_options::recursive);
  fs::copy_file(demo / "items.json", dir / "items.json");

  NewRoomOptions o;
  o.contentDir = dir.string();
  o.stage = 1;
  o.room = 3;
  o.name = "Lamp room";
  o.doorFrom = std::pair{1, 0};
  o.character = "ghost";
  auto refused = CreateRoom(o);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "new-room: --character ghost: the forge makes no such model (lantern-bearer)");
  EXPECT_FALSE(fs::exists(dir / "rooms/room1030.json"));

  o.character = "lantern-bearer";
  auto written = CreateRoom(o);
  ASSERT_TRUE(written.ok()) << written.error().message;
  for (const Finding& f : CheckContent(dir.string())) ADD_FAILURE() << f.text;
  auto room = LoadRoomDesc((dir / "rooms/room1030.json").string());
  ASSERT_TRUE(room.ok()) << room.error().message;
  ASSERT_EQ(room->characters.size(), 1u);
  EXPECT_EQ(room->characters[0].model, 1);
  EXPECT_EQ(room->characters[0].behaviour, 0);
  auto rdt = BuildRoomFile(*room, dir.string(), {});
  ASSERT_TRUE(rdt.ok()) << rdt.error().message;
  fs::remove_all(dir);
}

}  // namespace forgechars
}  // namespace dh::forge
