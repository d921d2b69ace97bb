// new-room's doors: the one it adds to the other room stands clear of that room's furniture, and
// the player who comes through it arrives walking away from the new room's door back, far from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "content/check.hpp"
#include "content/newroom.hpp"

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
  fs::copy(fs::path(DH_SOURCE_DIR) / "forge/content", dir, fs::copy_options::recursive);
  NewRoomOptions o;
  o.contentDir = dir.string();
  o.stage = 1;
  o.room = 3;
  o.name = "Lumber room";
  o.doorFrom = std::pair{1, 0};
  auto written = CreateRoom(o);
  ASSERT_TRUE(written.ok()) << written.error().message;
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
  // The hall's door is on its east wall (its floor ends at x 22000): the player walks east into
  // it and arrives in the new room still walking east, the door back on the west, behind them,
  // and at least 1600 units from them.
  EXPECT_EQ(doorBox.x1, 22000.0f);
  const Box backBox = boxOf(back->bounds);
  EXPECT_LT(backBox.x1, door->arrival.x);
  EXPECT_GE(gap(backBox, {door->arrival.x, door->arrival.z, door->arrival.x, door->arrival.z}), 1600.0f);
  // And walking west through the door back puts the player in the hall in front of the door,
  // walking west, away from it.
  EXPECT_LT(back->arrival.x, doorBox.x0);
  EXPECT_GE(gap(doorBox, {back->arrival.x, back->arrival.z, back->arrival.x, back->arrival.z}), 1000.0f);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dh::forge
