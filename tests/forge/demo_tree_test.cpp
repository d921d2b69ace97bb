// The forged demo must be playable: every file reads back through the engine's readers, the
// player never arrives inside a wall or a door, every walkable spot has a camera, the painted
// floor lies where the engine's camera puts it, and forging is deterministic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "audio/soundbank.hpp"
#include "base/log.hpp"
#include "content/demo.hpp"
#include "content/items.hpp"
#include "content/room.hpp"
#include "content/scripts.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "fileio/adpcm.hpp"
#include "fileio/esp.hpp"
#include "fileio/pld.hpp"
#include "fileio/rdt.hpp"
#include "fileio/rdt_scd.hpp"
#include "fileio/rdt_msg.hpp"
#include "fileio/record.hpp"
#include "fileio/scd_instructions.hpp"
#include "fileio/tim.hpp"
#include "fileio/vab.hpp"
#include "formats/png_io.hpp"
#include "formats/scd_asm.hpp"
#include "support/bytes.hpp"
#include "game/floorsound.hpp"
#include "game/player.hpp"
#include "world/collision.hpp"

namespace dh::forge {
namespace {

namespace fs = std::filesystem;

const std::string kContent = std::string(DH_SOURCE_DIR) + "/demo";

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
  auto scripts = CompileRoomScripts(room, kContent);
  EXPECT_TRUE(scripts.ok()) << (scripts.ok() ? "" : scripts.error().message);
  const std::vector<uint8_t>* chunk = &scripts->init.Chunk;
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

// Every instruction of a room's script (init or main), decoded from the compiled source.
std::vector<std::vector<uint8_t>> ScriptInstructions(const RoomDesc& room, bool init) {
  std::vector<std::vector<uint8_t>> out;
  auto scripts = CompileRoomScripts(room, kContent);
  EXPECT_TRUE(scripts.ok()) << (scripts.ok() ? "" : scripts.error().message);
  if (!scripts.ok()) return out;
  const std::vector<uint8_t>& chunk = init ? scripts->init.Chunk : scripts->main.Chunk;
  auto scd = fileio::LoadRDT_SCDStream(test::WindowOf(chunk), static_cast<int64_t>(chunk.size()));
  EXPECT_TRUE(scd.ok());
  for (const auto& [addr, bytes] : scd->ScriptData.Instructions.ToMap()) out.push_back(bytes);
  return out;
}

struct ItemZone {
  std::array<glm::vec2, 4> quad;
  int itemId, amount, pickedIndex;
};

struct TriggerZone {
  std::array<glm::vec2, 4> quad;
  int id, floor;
  std::array<uint8_t, 6> data;
};

std::vector<ItemZone> Items(const RoomDesc& room) {
  std::vector<ItemZone> items;
  for (const auto& bytes : ScriptInstructions(room, true)) {
    if (bytes[0] == fileio::OP_ITEM_AOT_SET) {
      auto d = fileio::DecodeScriptInstruction<fileio::ScriptInstrItemAotSet>(bytes);
      glm::vec2 o(d.X, d.Z);
      items.push_back({{o, o + glm::vec2(d.Width, 0), o + glm::vec2(d.Width, d.Depth), o + glm::vec2(0, d.Depth)},
                       d.ItemId, d.Amount, d.ItemPickedIndex});
    } else if (bytes[0] == fileio::OP_ITEM_AOT_SET4P) {
      auto d = fileio::DecodeScriptInstruction<fileio::ScriptInstrItemAotSet4p>(bytes);
      items.push_back({{glm::vec2(d.X1, d.Z1), glm::vec2(d.X2, d.Z2), glm::vec2(d.X3, d.Z3), glm::vec2(d.X4, d.Z4)},
                       d.ItemId, d.Amount, d.ItemPickedIndex});
    }
  }
  return items;
}

// The generic trigger zones (AotSet) anywhere in the init script, the gate's own zone included.
std::vector<TriggerZone> Triggers(const RoomDesc& room) {
  std::vector<TriggerZone> zones;
  for (const auto& bytes : ScriptInstructions(room, true)) {
    if (bytes[0] != fileio::OP_AOT_SET) continue;
    auto d = fileio::DecodeScriptInstruction<fileio::ScriptInstrAotSet>(bytes);
    glm::vec2 o(d.X, d.Z);
    zones.push_back({{o, o + glm::vec2(d.Width, 0), o + glm::vec2(d.Width, d.Depth), o + glm::vec2(0, d.Depth)}, d.Id,
                     d.Floor, d.Data});
  }
  return zones;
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
  // The emerald (type 3) has an icon of its own: its cell of the icon sheet (six 40 x 30 cells to
  // a row) is the PNG items.json names, each pixel's channels cut to 5 bits (its clear pixels 0).
  {
    auto sheet = fileio::LoadTIMImages(save("data/Common/DATP/itemall.bin"));
    ASSERT_TRUE(sheet.ok());
    auto png = LoadPNG(kContent + "/icons/emerald.png");
    ASSERT_TRUE(png.ok()) << png.error().message;
    ASSERT_EQ(png->Width, 40);
    ASSERT_EQ(png->Height, 30);
    const auto& cells = (*sheet)[0].PixelData;
    int differ = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const uint8_t* p = &png->Pixels[(static_cast<size_t>(y) * 40 + x) * 4];
        const uint16_t want = p[3] < 128 ? 0 : static_cast<uint16_t>((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10);
        differ += cells[static_cast<size_t>(y)][static_cast<size_t>(3 * 40 + x)] != want;
      }
    EXPECT_EQ(differ, 0) << "pixels of the emerald's cell unlike its PNG";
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

// The written route (demo/route.txt), played at 60 frames per second with the engine's
// own movement and collision and the game's rules for the rest: each door leads where the route
// says; Enter reads the thing or takes the item under the player; a message box stops the world
// until Enter has shown it whole and closed it (40 characters a second); the switch plate raises
// the gate only once the study's key is held (the gallery's script: its ScaIdSet removes shape 25,
// and its message follows the two-second close-up); passing the raised gate into the study shows
// the ending.
TEST(forge_Demo, WrittenRouteFinishesTheGame) {
  std::vector<RoomDesc> rooms = Rooms();
  std::vector<std::vector<fileio::CollisionEntity>> shapes;
  std::vector<std::vector<Door>> doors;
  std::vector<std::vector<ItemZone>> items;
  std::vector<std::vector<TriggerZone>> triggers;
  for (const RoomDesc& r : rooms) {
    std::string name = "data/Pl0/RDP/ROOM10" + std::to_string(r.room) + "0.RDT";
    const auto& bytes = Forged().files.at(name);
    auto rdt = fileio::LoadRDT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(rdt.ok());
    shapes.push_back(rdt->CollisionData.CollisionEntities);
    doors.push_back(Doors(r));
    items.push_back(Items(r));
    triggers.push_back(Triggers(r));
  }
  std::vector<ItemEntry> table;
  std::string error;
  ASSERT_TRUE(LoadItemTable(kContent + "/items.json", &table, &error)) << error;
  auto itemName = [&](int type) {
    for (const ItemEntry& e : table)
      if (e.type == type) return e.name;
    return "item " + std::to_string(type);
  };
  constexpr int kKeyPickedIndex = 2;  // the study's key; the gallery's plate tests this bit
  std::ifstream in(kContent + "/route.txt");
  ASSERT_TRUE(in.good());
  int room = 0;
  bool gateOpen = false, toldStuck = false, throughGate = false, ending = false;
  std::set<int> picked;
  std::map<int, int> inventory;
  // The message box: open from `boxAt` (seconds) with `boxChars` characters; `revealed` once an
  // Enter has shown the rest at once.
  bool box = false, revealed = false;
  double boxAt = 0, now = 0, gateMessageAt = -1;
  size_t boxChars = 0;
  auto openBox = [&](const std::string& text) {
    box = true;
    revealed = false;
    boxAt = now;
    boxChars = text.size();
  };
  auto entities = [&] {
    auto e = shapes[room];
    if (room == 1 && gateOpen) world::RemoveCollisionEntity(e, 25);
    return e;
  };
  std::vector<fileio::CollisionEntity> current = entities();
  game::Player player = game::NewPlayer({18800, 0, -3160});
  std::string line;
  int lineNo = 0, doorsTaken = 0, doorSteps = 0;
  const double dt = 1.0 / 60.0;
  // A failed step ends the play early; what it reached is still checked below.
  auto play = [&] {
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
      doorSteps += expectRoom >= 0;
      const bool walks = key == "Up" || key == "Left" || key == "Right";
      ASSERT_TRUE(walks || key == "Enter" || key == "Wait") << "route.txt:" << lineNo << ": unknown key " << key;
      int frames = static_cast<int>(std::lround(seconds / dt));
      int roomBefore = room;
      int loading = 0;  // frames the engine spends loading the room and its camera after a door
      for (int f = 0; f < frames; ++f, now += dt) {
        if (gateMessageAt >= 0 && now >= gateMessageAt) {
          openBox(rooms[1].messages[3]);
          gateMessageAt = -1;
        }
        if (key == "Enter" && f == 0) {
          if (box) {
            if (revealed || now - boxAt >= static_cast<double>(boxChars) / 40.0) box = false;
            else revealed = true;
            continue;
          }
          bool took = false;
          for (const ItemZone& z : items[room]) {
            if (!InQuad(z.quad, player.Position) || picked.count(z.pickedIndex)) continue;
            picked.insert(z.pickedIndex);
            inventory[z.itemId] += z.amount;
            openBox("You take the " + itemName(z.itemId) + ".");
            took = true;
            break;
          }
          if (took) continue;
          for (const TriggerZone& z : triggers[room])
            if (z.id == 4 && InQuad(z.quad, player.Position)) {
              ASSERT_LT(z.data[0], rooms[room].messages.size()) << "route.txt:" << lineNo;
              openBox(rooms[room].messages[z.data[0]]);
              break;
            }
          continue;
        }
        if (!walks) continue;
        if (loading > 0) {
          --loading;
          continue;
        }
        if (box) {
          // The world stands still: the key is held for nothing. Only the frames after a door,
          // which the route holds a little longer than needed anyway, may be spent so.
          ASSERT_GE(expectRoom, 0) << "route.txt:" << lineNo << ": walks while a message box is open at "
                                   << player.Position.x << "," << player.Position.z;
          continue;
        }
        if (key == "Up") player.HandlePlayerInputForward(current, dt);
        else if (key == "Left") player.RotatePlayerLeft(dt);
        else player.RotatePlayerRight(dt);
        if (room == 1 && !gateOpen && player.Position.x > -18800 && player.Position.x < -17800 &&
            player.Position.z > -15000 && player.Position.z < -14000) {
          if (picked.count(kKeyPickedIndex)) {
            gateOpen = true;
            current = entities();
            gateMessageAt = now + 2.0;  // after the close-up's two sleeps of 20 and 40 ticks
          } else if (!toldStuck) {
            toldStuck = true;
            openBox(rooms[1].messages[2]);
          }
        }
        if (room == 1 && gateOpen && player.Position.x > -19300 && player.Position.x < -18400 &&
            player.Position.z > -7400 && player.Position.z < -4900)
          throughGate = true;
        for (const Door& d : doors[room]) {
          if (!InQuad(d.quad, player.Position)) continue;
          room = d.room;
          player.Position = d.arrival;
          current = entities();
          ++doorsTaken;
          loading = 2;
          if (room == 1) toldStuck = false;
          if (room == 2 && throughGate && !ending) {
            ending = true;
            openBox(rooms[2].messages[3]);
          }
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
  };
  play();
  EXPECT_EQ(doorsTaken, doorSteps);
  EXPECT_TRUE(picked.count(kKeyPickedIndex)) << "the key was never picked up";
  EXPECT_TRUE(gateOpen);
  EXPECT_TRUE(ending) << "the route does not pass the gate into the study";
  EXPECT_EQ(inventory[4], 1) << "the brass key";
  EXPECT_EQ(inventory[3], 2) << "both emeralds, stacked";
}

// A message chunk read the way the engine's reader walks it: the offset table, then each message
// up to the next offset, the last one up to its 0xFE; the texts as the character table gives them.
std::vector<std::string> ReadMessageChunk(const std::vector<uint8_t>& chunk) {
  std::vector<std::string> out;
  auto u16 = [&](size_t at) { return static_cast<size_t>(chunk.at(at) | chunk.at(at + 1) << 8); };
  const size_t count = u16(0) / 2;
  for (size_t k = 0; k < count; ++k) {
    const size_t from = u16(2 * k);
    size_t to = k + 1 < count ? u16(2 * k + 2) : from;
    if (k + 1 == count)
      while (to < chunk.size() && chunk[to] != 0xFE) ++to;
    std::vector<uint8_t> bytes(chunk.begin() + static_cast<std::ptrdiff_t>(from), chunk.begin() + static_cast<std::ptrdiff_t>(to));
    std::string text;
    for (const std::string& c : fileio::convertBytesToText(bytes)) text += c;
    out.push_back(text);
  }
  return out;
}

TEST(forge_Demo, ItemTableNamesEveryItemTheGameHolds) {
  const auto& f = Forged().files;
  ASSERT_TRUE(f.count(kItemTableFile));
  const std::vector<std::string> messages = ReadMessageChunk(f.at(kItemTableFile));
  std::vector<ItemEntry> table;
  std::string error;
  ASSERT_TRUE(LoadItemTable(kContent + "/items.json", &table, &error)) << error;
  ASSERT_EQ(messages.size() % 2, 0u);
  for (const ItemEntry& e : table) {
    ASSERT_LT(2 * static_cast<size_t>(e.type) + 1, messages.size()) << e.type;
    // The reader keeps each message's closing 0xFE, which converts to nothing.
    EXPECT_EQ(messages[2 * e.type], e.name);
    EXPECT_EQ(messages[2 * e.type + 1], e.description);
  }
  EXPECT_EQ(messages[2 * 5], "Item 5") << "a type the table skips reads as the engine's own fallback";
  EXPECT_EQ(messages[2 * 5 + 1], "");
  // What a new game starts with (knife, cartridges, lantern) and everything the rooms hold.
  std::set<int> held = {1, 2, 47};
  for (const RoomDesc& room : Rooms())
    for (const ItemZone& z : Items(room)) held.insert(z.itemId);
  for (int type : held) {
    ASSERT_LT(2 * static_cast<size_t>(type), messages.size()) << type;
    EXPECT_NE(messages[2 * type], "Item " + std::to_string(type)) << "item type " << type << " has no name";
    EXPECT_FALSE(messages[2 * type + 1].empty()) << "item type " << type << " has no description";
  }
}

// What the scripts ask of a room exists in it: the messages that MessageOn and the examine zones
// (AotSet Id 4, message in data byte 0) show, the looping ambience that SceBgmControl starts and
// the one-shot program that SeOn plays; item picked bits are unique across the game.
TEST(forge_Demo, ScriptsNameMessagesAndSoundsTheirRoomHas) {
  std::map<int, std::string> pickedBits;
  int ambiences = 0, effects = 0, examines = 0;
  for (const RoomDesc& room : Rooms()) {
    const std::string name = "data/Pl0/RDP/ROOM10" + std::to_string(room.room) + "0.RDT";
    const auto& bytes = Forged().files.at(name);
    auto rdt = fileio::LoadRDT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
    ASSERT_TRUE(rdt.ok()) << name;
    auto sample = [&](int program) -> std::optional<fileio::ADPCMSample> {
      const auto& h = rdt->SoundBank.Header;
      if (program >= h.Header.ProgramCount) return std::nullopt;
      const auto* body = fileio::FindVABSampleBody(rdt->SoundBank, h.Tones[static_cast<size_t>(program) * fileio::kVABTonesPerProgram].Vag);
      if (!body) return std::nullopt;
      return fileio::DecodeSPUADPCM(*body);
    };
    int started = 0;
    for (const bool init : {true, false}) {
      const std::string file = init ? "init script" : "main script";
      for (const auto& ins : ScriptInstructions(room, init)) {
        if (ins[0] == fileio::OP_MESSAGE_ON) {
          EXPECT_LT(ins[1], room.messages.size()) << file << ": MessageOn Message=" << int{ins[1]};
        } else if (ins[0] == fileio::OP_AOT_SET) {
          auto z = fileio::DecodeScriptInstruction<fileio::ScriptInstrAotSet>(ins);
          if (z.Id != 4) continue;
          ++examines;
          EXPECT_LT(z.Data[0], room.messages.size()) << file << ": examine zone Aot=" << int{z.Aot};
        } else if (ins[0] == fileio::OP_SCE_BGM_CONTROL) {
          auto b = fileio::DecodeScriptInstruction<fileio::ScriptInstrSceBgmControl>(ins);
          if (b.Operation != 1) continue;
          ++started;
          auto s = sample(b.Id);
          ASSERT_TRUE(s.has_value()) << file << ": ambience program " << int{b.Id};
          EXPECT_TRUE(s->Repeats) << file << ": ambience program " << int{b.Id} << " does not loop";
          EXPECT_EQ(s->LoopStart, 0);
          EXPECT_GT(b.LeftVolume, 0);
        } else if (ins[0] == fileio::OP_SE_ON) {
          ++effects;
          auto s = sample(ins[1]);
          ASSERT_TRUE(s.has_value()) << file << ": SeOn program " << int{ins[1]};
          EXPECT_FALSE(s->Repeats) << file << ": SeOn plays a loop";
        }
      }
    }
    EXPECT_EQ(started, 1) << room.name << " starts one ambience when it loads";
    ambiences += started;
    for (const ItemZone& z : Items(room)) {
      auto [it, fresh] = pickedBits.emplace(z.pickedIndex, room.name);
      EXPECT_TRUE(fresh) << "ItemPickedIndex " << z.pickedIndex << " in " << room.name << " and " << it->second;
    }
  }
  EXPECT_EQ(ambiences, 3);
  EXPECT_GE(effects, 1) << "the gate";
  EXPECT_GE(examines, 6);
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
