// The forged demo must be playable: every file reads back through the engine's readers, the
// player never arrives inside a wall or a door, every walkable spot has a camera, the painted
// floor lies where the engine's camera puts it, and forging is deterministic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "audio/soundbank.hpp"
#include "base/log.hpp"
#include "content/demo.hpp"
#include "content/room.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "fileio/esp.hpp"
#include "fileio/pld.hpp"
#include "fileio/rdt.hpp"
#include "fileio/rdt_scd.hpp"
#include "fileio/record.hpp"
#include "fileio/scd_instructions.hpp"
#include "fileio/tim.hpp"
#include "formats/scd_asm.hpp"
#include "support/bytes.hpp"
#include "game/floorsound.hpp"
#include "game/player.hpp"
#include "world/collision.hpp"

namespace dh::forge {
namespace {

namespace fs = std::filesystem;

const std::string kContent = std::string(DH_SOURCE_DIR) + "/forge/content";

const DemoTree& Forged() {
  static DemoTree tree = [] {
    DemoOptions o;
    o.contentDir = kContent;
    base::Result<DemoTree> t = BuildDemoTree(o);
    EXPECT_TRUE(t.ok()) << t.error().message;
    return t.ok() ? std::move(*t) : DemoTree{};
  }();
  return tree;
}

std::vector<RoomDesc> Rooms() {
  std::vector<RoomDesc> rooms;
  for (const char* n : {"room1000.json", "room1010.json", "room1020.json"}) {
    auto r = LoadRoomDesc(kContent + "/rooms/" + n);
    EXPECT_TRUE(r.ok()) << r.error().message;
    if (r) rooms.push_back(std::move(*r));
  }
  return rooms;
}

// The room's collision list as the engine builds it from the collision chunk.
std::vector<fileio::CollisionEntity> Entities(const RoomDesc& room) {
  std::vector<fileio::CollisionEntity> out;
  for (size_t i = 0; i < room.shapes.size(); ++i) {
    const RoomShape& s = room.shapes[i];
    fileio::CollisionEntity e;
    e.ScaIndex = static_cast<int>(i);
    e.X = s.x;
    e.Z = s.z;
    e.Width = s.w;
    e.Density = s.d;
    e.Shape = s.shape;
    e.SlopeHeight = s.slopeLevel * -1800;
    for (int k = 0; k < 32; ++k) e.FloorCheck[k] = (s.floors >> k) & 1;
    out.push_back(e);
  }
  return out;
}

struct Door {
  std::array<glm::vec2, 4> quad;
  glm::vec3 arrival;
  int room;
};

// Door zones as the room's init script registers them.
std::vector<Door> Doors(const RoomDesc& room) {
  std::vector<Door> doors;
  auto text = fileio::ReadWholeFile(kContent + "/scripts/" + room.initScript);
  EXPECT_TRUE(text.ok());
  auto chunk = AssembleSCD(std::string(text->begin(), text->end()), room.initScript);
  EXPECT_TRUE(chunk.ok()) << (chunk.ok() ? "" : chunk.error().message);
  auto scd = fileio::LoadRDT_SCDStream(test::WindowOf(*chunk), static_cast<int64_t>(chunk->size()));
  EXPECT_TRUE(scd.ok());
  for (int64_t a = 0; a < static_cast<int64_t>(chunk->size()); ++a) {
    auto bytes = scd->ScriptData.Instructions.Find(a);
    if (bytes.empty()) continue;
    if (bytes[0] == 0x3B) {
      fileio::ScriptInstrDoorAotSet d;
      fileio::DecodeRecord(bytes.data(), d);
      glm::vec2 o(d.X, d.Z);
      doors.push_back({{o, o + glm::vec2(d.Width, 0), o + glm::vec2(d.Width, d.Depth), o + glm::vec2(0, d.Depth)},
                       {d.NextX, d.NextY, d.NextZ}, d.Room});
    } else if (bytes[0] == 0x68) {
      fileio::ScriptInstrDoorAotSet4p d;
      fileio::DecodeRecord(bytes.data(), d);
      doors.push_back({{glm::vec2(d.X1, d.Z1), glm::vec2(d.X2, d.Z2), glm::vec2(d.X3, d.Z3), glm::vec2(d.X4, d.Z4)},
                       {d.NextX, d.NextY, d.NextZ}, d.Room});
    }
  }
  return doors;
}

bool InQuad(const std::array<glm::vec2, 4>& q, glm::vec3 p) {
  auto v = [](glm::vec2 c) { return glm::vec3(c.x, 0, c.y); };
  return world::isPointInRectangle(p, v(q[0]), v(q[1]), v(q[2]), v(q[3]));
}

TEST(forge_Demo, ForgingTwiceGivesIdenticalBytes) {
  DemoOptions o;
  o.contentDir = kContent;
  base::Result<DemoTree> again = BuildDemoTree(o);
  ASSERT_TRUE(again.ok()) << again.error().message;
  ASSERT_EQ(again->files.size(), Forged().files.size());
  for (const auto& [name, bytes] : Forged().files) EXPECT_EQ(again->files.at(name), bytes) << name;
}

TEST(forge_Demo, EveryFileReadsBackThroughTheEngine) {
  base::ScopedFatalThrow guard;
  const auto& f = Forged().files;
  fs::path dir = fs::path(DH_BINARY_DIR) / "demo_readback";
  fs::create_directories(dir);
  auto save = [&](const std::string& name) {
    fs::path p = dir / fs::path(name).filename();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(f.at(name).data()),
                                             static_cast<std::streamsize>(f.at(name).size()));
    return p.string();
  };
  testing::internal::CaptureStdout();
  // Backgrounds: every camera of every room has a full picture; cameras with masks a mask TIM.
  std::string roomcut = save("data/Common/bin/roomcut.bin");
  auto index = fileio::LoadBINFile(roomcut);
  ASSERT_TRUE(index.ok()) << index.error().message;
  const fileio::BinOutput& bin = *index;
  for (const RoomDesc& room : Rooms()) {
    for (size_t c = 0; c < room.cameras.size(); ++c) {
      int entry = (room.stage - 1) * 512 + room.room * 16 + static_cast<int>(c);
      auto extracted = fileio::ExtractRoomBackground(roomcut, bin, entry);
      ASSERT_TRUE(extracted.ok()) << extracted.error().message;
      const auto& pic = *extracted;
      ASSERT_TRUE(pic.has_value());
      ASSERT_EQ(pic->BackgroundImage.PixelData.size(), 240u);
      for (const auto& row : pic->BackgroundImage.PixelData)
        for (uint16_t v : row) ASSERT_NE(v, 0) << "raw 0 would turn transparent under a mask";
      EXPECT_TRUE(pic->ImageMask.has_value()) << room.name << " camera " << c;
    }
  }
  auto pld = fileio::ReadWholeFile(save("data/Pl0/PLD/PL00.PLD"));
  auto model = fileio::LoadPLDStream(test::WindowOf(*pld), static_cast<int64_t>(pld->size()));
  ASSERT_TRUE(model.ok()) << model.error().message;
  EXPECT_EQ(model->MeshData.Components.size(), 15u);
  EXPECT_EQ(model->SkeletonData.RelativePositionData.size(), 15u);
  EXPECT_GE(model->AnimationData.AnimationIndexFrames.size(), 2u);
  EXPECT_GE(model->TextureData.NumPalettes, 2);
  auto esp = fileio::ReadWholeFile(save("data/Common/DATP/CORE00.ESP"));
  auto effects = fileio::LoadESPStream(test::WindowOf(*esp), static_cast<int64_t>(esp->size()),
                                       static_cast<int64_t>(esp->size()) - 4);
  ASSERT_TRUE(effects.ok());
  EXPECT_EQ(effects->ValidSpriteCount, 2);
  for (const char* adt : {"data/Common/DATP/Tit_bg.adt", "data/Common/DATP/type00.adt"}) {
    auto bytes = fileio::ReadWholeFile(save(adt));
    auto img = fileio::LoadADTStream(test::WindowOf(*bytes));
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img->PixelData.size(), 240u);
  }
  const std::pair<const char*, size_t> sequences[] = {
      {"data/Common/DATP/tmojipal.bin", 3}, {"data/Common/DATP/st0_pl.tim", 6}, {"data/Common/DATP/itemall.bin", 3}};
  for (const auto& [name, count] : sequences) {
    auto images = fileio::LoadTIMImages(save(name));
    ASSERT_TRUE(images.ok());
    EXPECT_EQ(images->size(), count) << name;
  }
  // Room files: every chunk the loader reads, with the room's cameras, zones, shapes and scripts.
  for (const RoomDesc& room : Rooms()) {
    std::string name = "data/Pl0/RDP/ROOM1" + std::string(room.room < 16 ? "0" : "") +
                       "0123456789abcdef"[room.room % 16] + "0.RDT";
    ASSERT_TRUE(f.count(name)) << name;
    const auto& bytes = f.at(name);
    auto rdt = fileio::LoadRDT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(rdt.ok()) << name << ": " << rdt.error().message;
    EXPECT_EQ(rdt->RIDOutput.CameraPositions.size(), room.cameras.size());
    EXPECT_EQ(rdt->CameraSwitchData.CameraSwitches.size(), BuildSwitchZones(room).size());
    ASSERT_EQ(rdt->CollisionData.CollisionEntities.size(), room.shapes.size());
    EXPECT_EQ(rdt->ItemTextureData.size(), 2u);
    EXPECT_GE(rdt->RoomScriptData.ScriptData.StartProgramCounter.size(), 3u);
    size_t masked = 0;
    for (const auto& m : rdt->RIDOutput.CameraMasks) masked += !m.empty();
    EXPECT_EQ(masked, room.cameras.size()) << name;
    // Scripts name the gate's collision shape by its position in the list.
    for (size_t i = 0; i < room.shapes.size(); ++i) {
      if (room.shapes[i].name == "gate") {
        EXPECT_EQ(i, 25u);
      }
    }
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
}

TEST(forge_Demo, StartAndArrivalsAreFreeAndOutsideDoors) {
  std::vector<RoomDesc> rooms = Rooms();
  ASSERT_EQ(rooms.size(), 3u);
  std::vector<std::pair<int, glm::vec3>> spots = {{0, {18800, 0, -3160}}};
  for (const RoomDesc& r : rooms)
    for (const Door& d : Doors(r)) spots.push_back({d.room, d.arrival});
  EXPECT_EQ(spots.size(), 7u);  // the start and two doors per room
  for (const auto& [roomIndex, p] : spots) {
    const RoomDesc& dest = rooms.at(roomIndex);
    EXPECT_FALSE(world::CheckCollision(Entities(dest), p).has_value()) << dest.name << " " << p.x << "," << p.z;
    for (const Door& d : Doors(dest)) EXPECT_FALSE(InQuad(d.quad, p)) << dest.name << " " << p.x << "," << p.z;
  }
}

TEST(forge_Demo, EveryWalkableSpotIsInACameraZone) {
  for (const RoomDesc& room : Rooms()) {
    std::vector<SwitchZone> zones = BuildSwitchZones(room);
    auto entities = Entities(room);
    int walkable = 0;
    for (int x = room.floorRect.x + 37; x < room.floorRect.z; x += 250)
      for (int z = room.floorRect.y + 41; z < room.floorRect.w; z += 250) {
        glm::vec3 p(x, 0, z);
        if (world::CheckCollision(entities, p)) continue;
        ++walkable;
        bool covered = false;
        for (const SwitchZone& zn : zones) {
          std::array<glm::vec2, 4> q;
          for (int k = 0; k < 4; ++k) q[k] = glm::vec2(zn.quad[k]);
          if ((zn.floor == 0 || zn.floor == 255) && InQuad(q, p)) covered = true;
        }
        EXPECT_TRUE(covered) << room.name << " " << x << "," << z;
      }
    EXPECT_GT(walkable, 100) << room.name;
  }
}

TEST(forge_Demo, FloorIsPaintedWhereTheEngineCameraSeesIt) {
  // Each door's arrival spot, seen from the camera the door selects: the painted surface at the
  // spot's pixel lies at the spot's distance along the view axis.
  std::vector<RoomDesc> rooms = Rooms();
  for (const RoomDesc& r : rooms) {
    auto text = fileio::ReadWholeFile(kContent + "/scripts/" + r.initScript);
    for (const Door& d : Doors(r)) {
      const RoomDesc& dest = rooms.at(d.room);
      RoomScene scene = BuildRoomScene(dest);
      for (size_t c = 0; c < dest.cameras.size(); ++c) {
        if (dest.cameras[c].cutOnly) continue;
        bool mine = false;
        for (const CameraRegion& reg : dest.cameras[c].regions) {
          std::array<glm::vec2, 4> q;
          for (int k = 0; k < 4; ++k) q[k] = glm::vec2(reg.quad[k]);
          mine = mine || InQuad(q, d.arrival);
        }
        if (!mine) continue;
        CameraPicture pic = RenderRoomCamera(dest, scene, c);
        Projected pr = ProjectToScreen(dest.cameras[c].spec, d.arrival);
        ASSERT_TRUE(pr.visible);
        int px = static_cast<int>(pr.pixel.x), py = static_cast<int>(pr.pixel.y);
        ASSERT_TRUE(px >= 0 && px < 320 && py >= 0 && py < 240) << dest.name << " camera " << c;
        EXPECT_NEAR(pic.frame.depth[pic.frame.Index(px, py)], pr.viewDepth, pr.viewDepth * 0.03f) << dest.name;
      }
    }
  }
}

// The written route (forge/content/route.txt), replayed with the engine's own movement at 60
// frames per second: each door leads where the route says, and the switch plate opens the gate
// as the gallery's script does (its ScaIdSet removes collision shape 25).
TEST(forge_Demo, EveryWalkableSpotHasAFloorSoundThatPlays) {
  std::set<std::vector<int16_t>> distinct;
  for (const RoomDesc& room : Rooms()) {
    const std::string name = "data/Pl0/RDP/ROOM10" + std::to_string(room.room) + "0.RDT";
    const auto& bytes = Forged().files.at(name);
    auto rdt = fileio::LoadRDT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(rdt.ok()) << name;
    const auto& areas = rdt->FloorSoundData.FloorSounds;
    const audio::RoomStepSounds sounds = audio::ResolveRoomStepSounds(rdt->SoundBank, areas);
    EXPECT_TRUE(sounds.Problems.empty()) << name << ": " << sounds.Problems.front();
    for (const auto& [effect, sound] : sounds.Sounds) distinct.insert(sound.Samples);
    // The ground floor wherever nothing stands, and the upper level wherever the room has one.
    auto entities = Entities(room);
    std::vector<glm::vec3> spots;
    for (int x = room.floorRect.x + 37; x < room.floorRect.z; x += 250)
      for (int z = room.floorRect.y + 41; z < room.floorRect.w; z += 250) {
        if (!world::CheckCollision(entities, glm::vec3(x, 0, z))) spots.push_back({x, 0, z});
        for (const auto& quad : room.upperFloor) {
          std::array<glm::vec2, 4> q;
          for (int k = 0; k < 4; ++k) q[k] = glm::vec2(quad[k]);
          if (InQuad(q, glm::vec3(x, 0, z))) spots.push_back({x, game::kUpperFloorY, z});
        }
      }
    for (const glm::vec3& p : spots) {
      const fileio::FLRSound* area = game::FindFloorSound(areas, p);
      ASSERT_NE(area, nullptr) << name << " " << p.x << "," << p.y << "," << p.z;
      EXPECT_EQ(sounds.Sounds.count(area->SoundEffect), 1u) << name;
    }
  }
  EXPECT_GE(distinct.size(), 3u) << "stone, wood and carpet";
}

TEST(forge_Demo, WrittenRouteVisitsEveryDoor) {
  std::vector<RoomDesc> rooms = Rooms();
  std::vector<std::vector<fileio::CollisionEntity>> shapes;
  std::vector<std::vector<Door>> doors;
  for (const RoomDesc& r : rooms) {
    std::string name = "data/Pl0/RDP/ROOM10" + std::to_string(r.room) + "0.RDT";
    const auto& bytes = Forged().files.at(name);
    auto rdt = fileio::LoadRDT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(rdt.ok());
    shapes.push_back(rdt->CollisionData.CollisionEntities);
    doors.push_back(Doors(r));
  }
  std::ifstream in(kContent + "/route.txt");
  ASSERT_TRUE(in.good());
  int room = 0;
  bool gateOpen = false;
  auto entities = [&] {
    auto e = shapes[room];
    if (room == 1 && gateOpen) world::RemoveCollisionEntity(e, 25);
    return e;
  };
  testing::internal::CaptureStdout();
  std::vector<fileio::CollisionEntity> current = entities();
  game::Player player = game::NewPlayer({18800, 0, -3160});
  std::string line;
  int lineNo = 0, doorsTaken = 0;
  const double dt = 1.0 / 60.0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string key;
    double seconds = 0;
    ls >> key >> seconds;
    int expectRoom = -1;
    std::string tail;
    if (ls >> tail && tail[0] != '#') expectRoom = std::stoi(tail);
    int frames = static_cast<int>(std::lround(seconds / dt));
    int roomBefore = room;
    int loading = 0;  // frames the engine spends loading the room and its camera after a door
    for (int f = 0; f < frames; ++f) {
      if (loading > 0) {
        --loading;
        continue;
      }
      if (key == "Up") player.HandlePlayerInputForward(current, dt);
      else if (key == "Left") player.RotatePlayerLeft(dt);
      else if (key == "Right") player.RotatePlayerRight(dt);
      else FAIL() << "route.txt:" << lineNo << ": unknown key " << key;
      if (room == 1 && player.Position.x > -18800 && player.Position.x < -17800 && player.Position.z > -15000 &&
          player.Position.z < -14000) {
        gateOpen = true;
        current = entities();
      }
      for (const Door& d : doors[room]) {
        if (!InQuad(d.quad, player.Position)) continue;
        room = d.room;
        player.Position = d.arrival;
        current = entities();
        ++doorsTaken;
        loading = 2;
        break;
      }
    }
    if (expectRoom >= 0) {
      EXPECT_EQ(room, expectRoom) << "route.txt:" << lineNo << " ends at " << player.Position.x << ","
                                  << player.Position.y << "," << player.Position.z;
    } else {
      EXPECT_EQ(room, roomBefore) << "route.txt:" << lineNo << ": a door was taken too early";
    }
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(doorsTaken, 6);
  EXPECT_TRUE(gateOpen);
}

TEST(forge_Demo, MasksUseBothRecordFormsAndSeveralGroups) {
  size_t squares = 0, rectangles = 0, maxGroups = 0;
  for (const RoomDesc& r : Rooms()) {
    RoomScene scene = BuildRoomScene(r);
    for (size_t c = 0; c < r.cameras.size(); ++c) {
      CameraMasks m = RenderRoomCamera(r, scene, c).masks;
      maxGroups = std::max(maxGroups, m.groups.size());
      for (const MaskGroup& g : m.groups)
        for (const MaskPiece& p : g.pieces) (p.square ? squares : rectangles)++;
    }
  }
  EXPECT_GT(squares, 0u);
  EXPECT_GT(rectangles, 0u);
  EXPECT_GE(maxGroups, 2u);
}

TEST(forge_Demo, BrokenContentReportsFileAndLine) {
  fs::path dir = fs::path(DH_BINARY_DIR) / "demo_bad";
  fs::create_directories(dir);
  std::ifstream in(kContent + "/rooms/room1000.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::pair<std::string, std::string> cases[] = {
      {"\"shape\": 6, \"x\": 12550, \"z\": -6450", "\"shape\": 16, \"x\": 12550, \"z\": -6450"},
      {"\"material\": \"wood\", \"height\": 780", "\"material\": \"teak\", \"height\": 780"},
      {"\"cameras\": [", "\"cameras\": [,"},
      // Beyond a double: the JSON library reports it while reading, not as a syntax error.
      {"\"scale\": 1000}", "\"scale\": 1E0000018000}"},
      // A double, but no integer field holds it.
      {"\"x\": 12550", "\"x\": 1e10"},
  };
  for (const auto& [from, to] : cases) {
    std::string bad = text;
    size_t at = bad.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bad.replace(at, from.size(), to);
    std::string path = (dir / "room.json").string();
    std::ofstream(path) << bad;
    const base::Result<RoomDesc> room = LoadRoomDesc(path);
    ASSERT_FALSE(room.ok()) << to;
    const std::string& message = room.error().message;
    int line = 1;
    for (size_t i = 0; i < at; ++i) line += bad[i] == '\n';
    // The line is the number between the file name and the message.
    ASSERT_EQ(message.rfind(path + ":", 0), 0u) << message;
    EXPECT_EQ(message.substr(path.size() + 1, message.find(':', path.size() + 1) - path.size() - 1),
              std::to_string(line))
        << message;
    EXPECT_EQ(message.rfind(path + ":" + std::to_string(line) + ": ", 0), 0u) << message;
  }
}

}  // namespace
}  // namespace dh::forge
