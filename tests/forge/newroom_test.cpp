// new-room's doors: the one it adds to the other room stands clear of that room's furniture, and
// the player who comes through it arrives walking away from the new room's door back, far from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "content/check.hpp"
#include "content/newroom.hpp"
#include "raster/raster.hpp"

namespace dh::forge {
namespace {

namespace fs = std::filesystem;

struct Box {
  float x0, z0, x1, z1;
};

Box boxOf(const geometry::Quad& q) {
  Box b{q.Vertices[0].x, q.Vertices[0].z, q.Vertices[0].x, q.Vertices[0].z};
  for (const glm::vec3& v : q.Vertices) {
    b.x0 = std::min(b.x0, v.x);
    b.z0 = std::min(b.z0, v.z);
    b.x1 = std::max(b.x1, v.x);
    b.z1 = std::max(b.z1, v.z);
  }
  return b;
}

// Distance between two rectangles on the floor plan (0 when they touch or overlap).
float gap(const Box& a, const Box& b) {
  const float dx = std::max({0.0f, b.x0 - a.x1, a.x0 - b.x1}), dz = std::max({0.0f, b.z0 - a.z1, a.z0 - b.z1});
  return std::sqrt(dx * dx + dz * dz);
}

const ContentZone* doorTo(const ContentRoom& r, int stage, int room) {
  for (const ContentZone& z : r.zones)
    if (z.kind == 1 && z.stage == stage && z.room == room) return &z;
  return nullptr;
}

TEST(forge_NewRoom, DoorStandsClearAndTheWayBackIsBehindTheArrival) {
  const fs::path dir = fs::temp_directory_path() / ("dh-newroom-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(fs::path(DH_SOURCE_DIR) / "demo", dir, fs::copy_options::recursive);
  NewRoomOptions o;
  o.contentDir = dir.string();
  o.stage = 1;
  o.room = 3;
  o.name = "Lumber room";
  o.doorFrom = std::pair{1, 0};
  auto report = CreateRoom(o);
  ASSERT_TRUE(report.ok()) << report.error().message;
  const ContentModel model = LoadContent(dir.string());
  for (const Finding& f : model.findings) ADD_FAILURE() << f.text;
  const ContentRoom* hall = model.Find(1, 0);
  const ContentRoom* room = model.Find(1, 3);
  ASSERT_TRUE(hall && room);
  const ContentZone* door = doorTo(*hall, 1, 3);
  const ContentZone* back = doorTo(*room, 1, 0);
  ASSERT_TRUE(door && back);

  // Clear of the hall's pillars, table and stand (every shape that is not a wall) by 400 units.
  const Box doorBox = boxOf(door->bounds);
  for (const RoomShape& s : hall->desc.shapes) {
    if (s.look.kind == "wall" || s.look.kind == "prism") continue;
    EXPECT_GE(gap(doorBox, {float(s.x), float(s.z), float(s.x + s.w), float(s.z + s.d)}), 400.0f) << s.name;
  }
  // A camera whose region holds the door has it in its picture, at the floor and at head height.
  bool seen = false;
  for (const RoomCamera& cam : hall->desc.cameras) {
    ContentRoom one;
    one.desc.cameras = {cam};
    const glm::vec3 centre((doorBox.x0 + doorBox.x1) / 2, 0, (doorBox.z0 + doorBox.z1) / 2);
    if (!one.Shown(centre, 0)) continue;
    const Projected low = ProjectToScreen(cam.spec, centre), high = ProjectToScreen(cam.spec, centre + glm::vec3(0, -1300, 0));
    seen = low.visible && high.visible && low.pixel.x >= 0 && low.pixel.x < 320 && low.pixel.y >= 0 && low.pixel.y < 240 &&
           high.pixel.y >= 0;
    break;
  }
  EXPECT_TRUE(seen) << "no camera shows the door";
  // The door stands against one of the hall's walls: the player walks towards that wall into it
  // (`out`, the wall's side) and arrives in the new room still walking that way, the door back
  // behind them and at least 1600 units from them.
  const glm::ivec4 f = hall->desc.floorRect;
  glm::vec2 out(0);
  if (doorBox.x0 == f.x) out = {-1, 0};
  if (doorBox.x1 == f.z) out = {1, 0};
  if (doorBox.z0 == f.y) out = {0, -1};
  if (doorBox.z1 == f.w) out = {0, 1};
  ASSERT_NE(out, glm::vec2(0)) << "the door is against no wall";
  const Box backBox = boxOf(back->bounds);
  const glm::vec2 arrival(door->arrival.x, door->arrival.z);
  const glm::vec2 backCentre((backBox.x0 + backBox.x1) / 2, (backBox.z0 + backBox.z1) / 2);
  EXPECT_GT(glm::dot(arrival - backCentre, out), 0.0f) << "the door back is not behind the arriving player";
  EXPECT_GE(gap(backBox, {arrival.x, arrival.y, arrival.x, arrival.y}), 1600.0f);
  // Walking back through the door back puts the player in the hall in front of the door, walking
  // away from it.
  const glm::vec2 doorCentre((doorBox.x0 + doorBox.x1) / 2, (doorBox.z0 + doorBox.z1) / 2);
  const glm::vec2 hallArrival(back->arrival.x, back->arrival.z);
  EXPECT_GT(glm::dot(doorCentre - hallArrival, out), 0.0f);
  EXPECT_GE(gap(doorBox, {hallArrival.x, hallArrival.y, hallArrival.x, hallArrival.y}), 1000.0f);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dh::forge
