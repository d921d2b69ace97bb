/*
 * Checks which camera switch zones a handler tests for each camera, and which zone it finds for a
 * camera and a position. CameraSwitchTransitions maps a camera to indices into CameraSwitches, and
 * the order of those indices decides between overlapping zones. The last tests cover the clamping
 * of camera ids and the path from parsed room data through LoadNewRoom to a Room that holds its
 * own handler.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world/cameraswitch.hpp"
#include "world/gameworld.hpp"

namespace dh::world {
namespace {

using fileio::RVDHeader;

// A square zone from (x, z) with side s, corners in outline order.
RVDHeader zone(uint8_t cam0, uint8_t cam1, int16_t x = 0, int16_t z = 0, int16_t s = 1000, uint8_t floor = 0) {
  RVDHeader r;
  r.Floor = floor;
  r.Cam0 = cam0;
  r.Cam1 = cam1;
  r.X1 = x, r.Z1 = z;
  // The sum of two int16_t values is an int, hence the casts. Keep x + s and z + s within int16_t:
  // the largest used here is 6000 + 1000 = 7000.
  r.X2 = x, r.Z2 = static_cast<int16_t>(z + s);
  r.X3 = static_cast<int16_t>(x + s), r.Z3 = static_cast<int16_t>(z + s);
  r.X4 = static_cast<int16_t>(x + s), r.Z4 = z;
  return r;
}

TEST(world_CameraSwitch, TransitionListsAndZonesBackToCameraZero) {
  struct Case {
    const char* what;
    std::vector<RVDHeader> zones;
    int64_t count;
    // Expected indices into zones for camera 2, in the order they are tested. In the first case
    // zones 0 and 3 both lead back to camera 0: zone 0 is dropped, 1 and 4 keep their order and 3
    // follows them. Zone 2 belongs to camera 1 and does not appear.
    std::vector<int64_t> camera2;
  } cases[] = {
      // The last of two or more zones back to camera 0 goes at the end.
      {"two back to 0", {zone(2, 0), zone(2, 3), zone(1, 2), zone(2, 0), zone(2, 1)}, 3, {1, 4, 3}},
      // A lone zone back to camera 0 is never tested.
      {"one back to 0", {zone(2, 0), zone(2, 1)}, 3, {1}},
      {"three back to 0", {zone(2, 0), zone(2, 0), zone(2, 0)}, 3, {2}},
      {"none", {zone(1, 2)}, 3, {}},
  };
  for (const Case& c : cases) {
    const CameraSwitchHandler h = NewCameraSwitchHandler(c.zones, c.count);
    // The zone list itself stays complete, including zones that are never tested, so the stored
    // indices keep pointing at the right entries.
    EXPECT_EQ(h.CameraSwitches, c.zones) << c.what;
    // Every camera below the count has an entry, even one with no zones, which is why at(2) works
    // in the "none" case.
    ASSERT_EQ(h.CameraSwitchTransitions.size(), 3u) << c.what;
    EXPECT_EQ(h.CameraSwitchTransitions.at(2), c.camera2) << c.what;
  }
}

TEST(world_CameraSwitch, CamerasAtOrAboveTheCountGetNoEntry) {
  // With a count of 2 only cameras 0 and 1 get entries. (500, 500) is the centre of both zones, so
  // the empty results below are due to the camera id and not to the position.
  const CameraSwitchHandler h = NewCameraSwitchHandler({zone(0, 1), zone(5, 1)}, 2);
  EXPECT_EQ(h.CameraSwitchTransitions.size(), 2u);
  EXPECT_EQ(h.CameraSwitchTransitions.count(5), 0u);
  EXPECT_FALSE(h.GetCameraSwitchNewRegion(5, {500, 0, 500}).has_value());
  EXPECT_FALSE(h.GetCameraSwitchNewRegion(-1, {500, 0, 500}).has_value());
  EXPECT_TRUE(NewCameraSwitchHandler({zone(0, 1)}, 0).CameraSwitchTransitions.empty());
}

TEST(world_CameraSwitch, RegionLookup) {
  const CameraSwitchHandler h = NewCameraSwitchHandler(
      {
          zone(0, 1, 0, 0, 1000, 0),        // 0: floor 0
          zone(0, 2, 500, 500, 1000, 0),    // 1: overlaps 0
          zone(0, 3, 3000, 0, 1000, 1),     // 2: floor 1 only
          zone(0, 4, 6000, 0, 1000, 255),   // 3: any floor
          zone(1, 0, 0, 0, 1000, 0),        // 4: camera 1's only zone back to 0: never tested
      },
      2);
  struct Case {
    const char* what;
    int64_t camera;
    glm::vec3 p;
    // Camera 0's zones each lead to a different camera, so Cam1 tells which zone was found.
    int cam1;  // -1: nothing
  } cases[] = {
      {"inside", 0, {100, 0, 100}, 1},
      {"overlap takes the earlier", 0, {700, 0, 700}, 1},
      {"second zone only", 0, {1200, 0, 1200}, 2},
      {"on the edge", 0, {0, 0, 500}, -1},
      {"floor 1 zone at Y 0", 0, {3500, 0, 500}, -1},
      {"floor 1 zone at Y -1800", 0, {3500, -1800, 500}, 3},
      {"any floor at Y 0", 0, {6500, 0, 500}, 4},
      {"any floor at Y -3600", 0, {6500, -3600, 500}, 4},
      {"any floor at Y 5000", 0, {6500, 5000, 500}, 4},
      {"floor 0 zone at Y -1800", 0, {100, -1800, 100}, -1},
      {"other camera's zones", 1, {100, 0, 100}, -1},
  };
  for (const Case& c : cases) {
    const auto r = h.GetCameraSwitchNewRegion(c.camera, c.p);
    if (c.cam1 < 0) {
      EXPECT_FALSE(r.has_value()) << c.what;
    } else {
      // A failed ASSERT leaves the whole test, so later cases would not run; the EXPECT checks let
      // the loop go on.
      ASSERT_TRUE(r.has_value()) << c.what;
      EXPECT_EQ(r->Cam1, c.cam1) << c.what;
    }
  }
}

TEST(world_Room, ClampNewCameraId) {
  struct Case {
    // Ids are held to 0 through cameras - 1: with 3 cameras, 7 becomes 2 and -4 becomes 0. A room
    // without cameras still gives 0, not -1.
    int64_t cameras, id, want;
  } cases[] = {{3, 7, 2}, {3, 3, 2}, {3, 2, 2}, {3, 0, 0}, {3, -4, 0}, {0, 0, 0}, {0, 5, 0}, {1, 9, 0}};
  for (const Case& c : cases) {
    Room r;
    r.MaxCamerasInRoom = c.cameras;
    EXPECT_EQ(r.ClampNewCameraId(c.id), c.want) << c.cameras << " cameras, id " << c.id;
  }
}

TEST(world_Room, NewRoomFromAParsedRoomFile) {
  fileio::RDTOutput rdt;
  rdt.Header.NumCameras = 3;
  rdt.RIDOutput.CameraPositions.resize(3);
  rdt.RIDOutput.CameraPositions[1].CameraFov = 60;
  // Zones 2 and 3 both lead from camera 2 back to camera 0, so only index 3 is left for camera 2,
  // as checked at the end.
  rdt.CameraSwitchData.CameraSwitches = {zone(0, 1), zone(1, 2), zone(2, 0), zone(2, 0)};
  rdt.CollisionData.CollisionEntities.resize(2);
  rdt.CollisionData.CollisionEntities[1].ScaIndex = 1;

  auto world = NewGameWorld();
  ASSERT_NE(world->AotManager, nullptr);
  // A new world has its AotManager at once but no room until LoadNewRoom runs.
  EXPECT_EQ(world->GameRoom, nullptr);
  testing::internal::CaptureStdout();
  world->LoadNewRoom(rdt);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Max cameras in room =  3\n");
  const Room& room = *world->GameRoom;
  EXPECT_EQ(room.MaxCamerasInRoom, 3);
  EXPECT_EQ(room.CameraPositionData.size(), 3u);
  EXPECT_EQ(room.CameraPositionData[1].CameraFov, 60.0f);
  EXPECT_EQ(room.CollisionEntities.size(), 2u);
  EXPECT_EQ(room.CollisionEntities[1].ScaIndex, 1);
  ASSERT_NE(room.CameraSwitchHandler, nullptr);
  EXPECT_EQ(room.CameraSwitchHandler->CameraSwitches.size(), 4u);
  EXPECT_EQ(room.CameraSwitchHandler->CameraSwitchTransitions.at(0), std::vector<int64_t>{0});
  EXPECT_EQ(room.CameraSwitchHandler->CameraSwitchTransitions.at(2), std::vector<int64_t>{3});
}

}  // namespace
}  // namespace dh::world
