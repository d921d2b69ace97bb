/*
 * Turns script instructions into zones with fileio::ZoneOf, adds them to an AotManager and checks
 * the lists that result, the printed lines and the lookups by player position. Generic triggers,
 * doors and items land in separate lists, and list order decides which of two overlapping triggers
 * is found. Resets act on the generic triggers alone, matching by Aot index. Each test builds its
 * own manager, so no state passes between tests. Calls that print run between a capture and its
 * release, which keeps their lines out of the test output and lets several tests compare them
 * exactly.
 */
#include <string>

#include <gtest/gtest.h>

#include "world/aot.hpp"

namespace dh::world {
namespace {

// Type 3, Floor 4, Super 5 and the Data bytes are fixed here. The reset test depends on them: it
// expects 4 and 5 to survive a reset, while Type and Data change to values that differ from these.
fileio::ScriptInstrAotSet aotSet(uint8_t aot, uint8_t id, int16_t x, int16_t z, int16_t w, int16_t d) {
  fileio::ScriptInstrAotSet in;
  in.Opcode = fileio::OP_AOT_SET;
  in.Aot = aot;
  in.Id = id;
  in.Type = 3;
  in.Floor = 4;
  in.Super = 5;
  in.X = x;
  in.Z = z;
  in.Width = w;
  in.Depth = d;
  in.Data = {1, 2, 3, 4, 5, 6};
  return in;
}

// The door index is fixed at 7, which the reset test reuses to aim a reset at a door. The target
// fields mostly hold different values, so a mix-up between, say, KeyId 9 and Free 11 would show.
fileio::ScriptInstrDoorAotSet door(int16_t x, int16_t z, int16_t w, int16_t d) {
  fileio::ScriptInstrDoorAotSet in;
  in.Opcode = fileio::OP_DOOR_AOT_SET;
  in.Aot = 7;
  in.Id = 1;
  in.X = x;
  in.Z = z;
  in.Width = w;
  in.Depth = d;
  in.NextX = -15047;
  in.NextY = 0;
  in.NextZ = -11799;
  in.NextDir = 1024;
  in.Stage = 0;
  in.Room = 1;
  in.Camera = 2;
  in.KeyId = 9;
  in.Free = 11;
  return in;
}

// Index 4 is added twice on purpose: AddZone appends even when the index is already in the list,
// unlike ResetAotTrigger, which updates a match.
TEST(world_Aot, RectangleZonesPrintAndAppendInOrder) {
  AotManager m = NewAotManager();
  testing::internal::CaptureStdout();
  m.AddZone(fileio::ZoneOf(aotSet(4, 5, -100, 200, 300, 400)));
  m.AddZone(fileio::ZoneOf(aotSet(4, 5, 0, 0, 1000, 1000)));
  m.AddZone(fileio::ZoneOf(door(0, 0, 100, 100)));
  // The "aot type" in the text is the instruction's Id (5 for the triggers, 1 for the door), not
  // its Type field, which is 3 for the triggers.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Create new aot index 4 with aot type 5\n"
            "AOT index 4 has origin (-100, 200), dimensions (300, 400)\n"
            "Create new aot index 4 with aot type 5\n"
            "AOT index 4 has origin (0, 0), dimensions (1000, 1000)\n"
            "Create new door aot 7 with aot type 1\n"
            "AOT index 7 has origin (0, 0), dimensions (100, 100)\n");

  // Three zones went in but only two are counted, since the door is kept in Doors.
  ASSERT_EQ(m.AotTriggers.size(), 2u);
  const AotObject& first = m.AotTriggers[0];
  EXPECT_EQ(first.Header.Aot, 4);
  EXPECT_EQ(first.Header.Type, 3);
  EXPECT_EQ(first.Header.Floor, 4);
  EXPECT_EQ(first.Header.Super, 5);
  // Vertex 2 is the corner opposite the origin: -100 + 300 = 200 and 200 + 400 = 600, with height
  // 0.
  EXPECT_EQ(first.Bounds.Vertices[2], glm::vec3(200, 0, 600));
  EXPECT_EQ(first.Data, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));

  // Inside both zones with index 4: the older one is found.
  const auto hit = m.GetAotTriggerNearPlayer({50, -1800, 250});
  // The first zone covers X -100 to 200 and Z 200 to 600, the second 0 to 1000 on both axes, so
  // (50, 250) lies in both. The hit also shows that neither the height of -1800 nor the zone's
  // Floor of 4 rules it out here.
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->Bounds.Vertices[0], glm::vec3(-100, 0, 200));
  // Only in the second.
  const auto second = m.GetAotTriggerNearPlayer({500, 0, 900});
  // (500, 900) is past the first zone's limits of X 200 and Z 600.
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->Bounds.Vertices[0], glm::vec3(0, 0, 0));
}

TEST(world_Aot, DoorLookupIsStrictAndReturnsACopy) {
  AotManager m = NewAotManager();
  testing::internal::CaptureStdout();
  // The door covers X 1000 to 1500 and Z 2000 to 2500; the points below sit on these limits or one
  // unit to either side of X 1000.
  m.AddZone(fileio::ZoneOf(door(1000, 2000, 500, 500)));
  testing::internal::GetCapturedStdout();

  EXPECT_FALSE(m.GetDoorNearPlayer({1000, 0, 2200}).has_value());  // on the edge
  EXPECT_FALSE(m.GetDoorNearPlayer({1500, 0, 2500}).has_value());  // on the far corner
  EXPECT_FALSE(m.GetDoorNearPlayer({999, 0, 2200}).has_value());
  auto d = m.GetDoorNearPlayer({1001, 0, 2200});
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->NextX, -15047);
  EXPECT_EQ(d->NextZ, -11799);
  EXPECT_EQ(d->NextDir, 1024);
  EXPECT_EQ(d->Room, 1);
  EXPECT_EQ(d->Camera, 2);
  EXPECT_EQ(d->KeyId, 9);
  EXPECT_EQ(d->Free, 11);
  // Writes to the returned value and then reads the manager's own door. If the lookup handed out a
  // reference to the stored door, the 42 would show up in m.Doors[0].
  d->Bounds.Vertices[0] = glm::vec3(-99999);
  d->Room = 42;
  EXPECT_EQ(m.Doors[0].Room, 1);
  EXPECT_EQ(m.Doors[0].Bounds.Vertices[0], glm::vec3(1000, 0, 2000));
  // Generic triggers and doors are separate lists.
  EXPECT_FALSE(m.GetAotTriggerNearPlayer({1001, 0, 2200}).has_value());
}

// Zones given by four corners go into the same three lists as the rectangular ones, and the
// corners keep the order in which the instruction names them.
TEST(world_Aot, FourPointZones) {
  AotManager m = NewAotManager();
  fileio::ScriptInstrAotSet4p t;
  t.Aot = 2;
  t.Id = 5;
  // A diamond around (0, 0).
  t.X1 = 0, t.Z1 = -100, t.X2 = -100, t.Z2 = 0, t.X3 = 0, t.Z3 = 100, t.X4 = 100, t.Z4 = 0;
  fileio::ScriptInstrDoorAotSet4p d;
  d.Aot = 3;
  d.Id = 1;
  d.X1 = 500, d.Z1 = 500, d.X2 = 500, d.Z2 = 600, d.X3 = 600, d.Z3 = 600, d.X4 = 600, d.Z4 = 500;
  d.Room = 4;
  fileio::ScriptInstrItemAotSet4p item;
  item.Aot = 6;
  item.Id = 2;
  // Eight different numbers make any swapped corner or axis visible in the printed line and in the
  // vertex check at the end.
  item.X1 = 1, item.Z1 = 2, item.X2 = 3, item.Z2 = 4, item.X3 = 5, item.Z3 = 6, item.X4 = 7, item.Z4 = 8;
  item.ItemId = 33;
  item.Md1ModelId = 12;

  testing::internal::CaptureStdout();
  m.AddZone(fileio::ZoneOf(t));
  m.AddZone(fileio::ZoneOf(d));
  m.AddZone(fileio::ZoneOf(item));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Create new aot 4p index 2 with aot type 5\n"
            "AOT index 2 has 4 points. P1: (0, -100), P2: (-100, 0), P3: (0, 100), P4: (100, 0)\n"
            "Create new door aot 4p 3 with aot type 1\n"
            "AOT index 3 has 4 points. P1: (500, 500), P2: (500, 600), P3: (600, 600), P4: (600, 500)\n"
            "Create new item aot 4p 6 with aot type 2\n"
            "AOT index 6 has 4 points. P1: (1, 2), P2: (3, 4), P3: (5, 6), P4: (7, 8)\n");

  EXPECT_TRUE(m.GetAotTriggerNearPlayer({0, 0, 0}).has_value());
  // The diamond's side from (0, 100) to (100, 0) is the line X + Z = 100. (49, 49) sums to 98 and
  // is inside, (50, 50) is exactly on it, and (60, 60) sums to 120. A test against the bounding
  // square would wrongly accept the last two.
  EXPECT_TRUE(m.GetAotTriggerNearPlayer({49, 0, 49}).has_value());
  EXPECT_FALSE(m.GetAotTriggerNearPlayer({50, 0, 50}).has_value());  // on the diamond's edge
  EXPECT_FALSE(m.GetAotTriggerNearPlayer({60, 0, 60}).has_value());
  // This has to be an ASSERT, because the next line dereferences the result of the same lookup.
  ASSERT_TRUE(m.GetDoorNearPlayer({550, 0, 550}).has_value());
  EXPECT_EQ(m.GetDoorNearPlayer({550, 0, 550})->Room, 4);
  ASSERT_EQ(m.Items.size(), 1u);
  EXPECT_EQ(m.Items[0].ItemId, 33);
  EXPECT_EQ(m.Items[0].Md1ModelId, 12);
  EXPECT_EQ(m.Items[0].Bounds.Vertices[3], glm::vec3(7, 0, 8));
}

TEST(world_Aot, ItemZonePrintsAndKeepsFields) {
  AotManager m = NewAotManager();
  fileio::ScriptInstrItemAotSet in;
  in.Aot = 9;
  in.Id = 2;
  in.X = -5;
  in.Z = 6;
  in.Width = 7;
  in.Depth = 8;
  in.ItemId = 100;
  in.Amount = 3;
  in.ItemPickedIndex = 17;
  in.Act = 1;
  testing::internal::CaptureStdout();
  m.AddZone(fileio::ZoneOf(in));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Create new item aot 9 with aot type 2\nAOT index 9 has origin (-5, 6), dimensions (7, 8)\n");
  ASSERT_EQ(m.Items.size(), 1u);
  EXPECT_EQ(m.Items[0].Amount, 3);
  EXPECT_EQ(m.Items[0].ItemPickedIndex, 17);
  EXPECT_EQ(m.Items[0].Act, 1);
  // Opposite corner again, this time across zero: -5 + 7 = 2 and 6 + 8 = 14.
  EXPECT_EQ(m.Items[0].Bounds.Vertices[2], glm::vec3(2, 0, 14));
}

// A reset that finds its Aot index replaces Id, Type and Data and leaves Floor, Super and the
// bounds alone. Without a match it appends a trigger whose Floor, Super and bounds are zero.
TEST(world_Aot, ResetUpdatesInPlaceOrAppendsAnEmptyZone) {
  AotManager m = NewAotManager();
  testing::internal::CaptureStdout();
  // Both triggers share Id and rectangle, so the index alone can select the one to update.
  m.AddZone(fileio::ZoneOf(aotSet(1, 4, 0, 0, 100, 100)));
  m.AddZone(fileio::ZoneOf(aotSet(2, 4, 0, 0, 100, 100)));
  testing::internal::GetCapturedStdout();

  fileio::ScriptInstrAotReset reset;
  reset.Aot = 2;
  reset.Id = 5;
  reset.Type = 9;
  reset.Data = {2, 0, 0, 7, 0, 0};
  testing::internal::CaptureStdout();
  m.ResetAotTrigger(reset);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reset aot index 2 with aot type 5\n");
  ASSERT_EQ(m.AotTriggers.size(), 2u);
  // Read this reference only before the next reset, which appends to the same list and may move
  // its elements.
  const AotObject& updated = m.AotTriggers[1];
  EXPECT_EQ(updated.Header.Aot, 2);
  EXPECT_EQ(updated.Header.Id, 5);
  EXPECT_EQ(updated.Header.Type, 9);
  EXPECT_EQ(updated.Header.Floor, 4);  // kept
  EXPECT_EQ(updated.Header.Super, 5);  // kept
  EXPECT_EQ(updated.Bounds.Vertices[2], glm::vec3(100, 0, 100));
  EXPECT_EQ(updated.Data, reset.Data);
  EXPECT_EQ(m.AotTriggers[0].Header.Id, 4);

  // Only the index changes; Id 5, Type 9 and Data carry over from the first reset.
  reset.Aot = 30;
  testing::internal::CaptureStdout();
  m.ResetAotTrigger(reset);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No existing aot found for 30 . Create new aot with aot type 5\n");
  ASSERT_EQ(m.AotTriggers.size(), 3u);
  const AotObject& added = m.AotTriggers[2];
  EXPECT_EQ(added.Header.Floor, 0);
  EXPECT_EQ(added.Header.Super, 0);
  EXPECT_EQ(added.Header.Type, 9);
  EXPECT_EQ(added.Bounds.VertexBuffer, std::vector<float>(18, 0.0f));
  EXPECT_EQ(added.Data, reset.Data);
  // Zero-size bounds hold no position, not even the origin.
  AotManager only = NewAotManager();
  // In a manager of its own the zero-size zone is the only candidate, so the lookup result can
  // come from nothing else.
  testing::internal::CaptureStdout();
  only.ResetAotTrigger(reset);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(only.GetAotTriggerNearPlayer({0, 0, 0}).has_value());
}

TEST(world_Aot, ResetNeverTouchesDoorsAndSpritesAreKeptAsDecoded) {
  AotManager m = NewAotManager();
  testing::internal::CaptureStdout();
  m.AddZone(fileio::ZoneOf(door(0, 0, 100, 100)));  // Aot 7
  fileio::ScriptInstrAotReset reset;
  reset.Aot = 7;
  reset.Id = 5;
  m.ResetAotTrigger(reset);
  testing::internal::GetCapturedStdout();
  // The door keeps Id 1 although its index 7 matches. The search covers the generic triggers only,
  // finds none and so appends one, giving a list of size 1.
  EXPECT_EQ(m.Doors[0].Header.Id, 1);
  EXPECT_EQ(m.AotTriggers.size(), 1u);

  fileio::ScriptInstrSceEsprOn s;
  s.Opcode = fileio::OP_SCE_ESPR_ON;
  s.Id = 3;
  s.X = -1;
  s.Y = -2;
  s.Z = -3;
  // 4095 does not fit in 8 bits, and the coordinates are negative, so narrowing or a lost sign
  // would change the stored values.
  s.DirY = 4095;
  m.AddScriptSprite(s);
  ASSERT_EQ(m.Sprites.size(), 1u);
  EXPECT_EQ(m.Sprites[0].DirY, 4095);
  EXPECT_EQ(m.Sprites[0].Z, -3);
}

TEST(world_Aot, EmptyManagerFindsNothing) {
  // The manager is const here, so this also requires both lookups to be callable without changing
  // it.
  const AotManager m = NewAotManager();
  EXPECT_FALSE(m.GetDoorNearPlayer({0, 0, 0}).has_value());
  EXPECT_FALSE(m.GetAotTriggerNearPlayer({0, 0, 0}).has_value());
}

}  // namespace
}  // namespace dh::world
