// Room files built from random room descriptions load through the engine's room reader with
// every piece where it was put.
#include <gtest/gtest.h>

#include <random>

#include "base/log.hpp"
#include "fileio/rdt.hpp"
#include "fileio/rdt_flr.hpp"
#include "fileio/rdt_msg.hpp"
#include "fileio/rdt_rid.hpp"
#include "formats/md1_writer.hpp"
#include "formats/rdt_writer.hpp"
#include "formats/scd_asm.hpp"
#include "formats/tim_writer.hpp"
#include "support/bytes.hpp"

namespace dh {
namespace {

// Builds rooms from random draws, writes each with forge::WriteRDT, loads the bytes back with
// fileio::LoadRDT and compares the result with the description they came from. randomRoom draws
// the pieces through randomRecord and smallTim, all from one generator that the test passes along,
// so the order of draws decides every room. The expected values are taken from the RDTRoom itself,
// which therefore has to stay unchanged after writing. A second test checks the message encoding
// byte by byte.
template <class T>
T randomRecord(std::mt19937& rng) {
  // The random bytes go through DecodeRecord rather than straight into the struct, so the record
  // holds just what its file form can carry and can later be compared through EncodeRecord.
  std::vector<uint8_t> bytes(fileio::RecordSize<T>());
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  T r;
  fileio::DecodeRecord(bytes.data(), r);
  return r;
}

// Makes a one-colour picture, so its first pixel is enough to tell which picture it is. The width
// is 4, 8, 12 or 16 because a TIM counts width in 16-bit units, and one unit holds four pixels at
// 4 bits each.
std::vector<uint8_t> smallTim(std::mt19937& rng, uint16_t colour) {
  forge::Picture16 p{4 * (1 + static_cast<int>(rng() % 4)), 1 + static_cast<int>(rng() % 5), {}};
  p.Pixels.assign(static_cast<size_t>(p.Width * p.Height), colour);
  return forge::WriteTIM(p, rng() % 2 ? 4 : 8, 1);
}

forge::RDTRoom randomRoom(std::mt19937& rng) {
  forge::RDTRoom room;
  room.Header.NumSprites = static_cast<uint8_t>(rng());
  room.Header.NumDoors = static_cast<uint8_t>(rng());
  for (int c = static_cast<int>(rng() % 5); c > 0; --c) {
    forge::RDTCamera cam;
    cam.DistanceToScreen = static_cast<uint16_t>(rng());
    // Whole numbers from -20000 to 19999 are exact in a float, which lets the test compare the
    // loaded positions with EXPECT_EQ.
    cam.FromX = static_cast<int32_t>(rng() % 40000) - 20000;
    cam.FromY = -static_cast<int32_t>(rng() % 4000);
    cam.ToZ = static_cast<int32_t>(rng() % 40000) - 20000;
    // About a third of the cameras get no mask list at all, and others get a list with no groups
    // or with empty groups. All of these must load as zero masks.
    if (rng() % 3) {
      cam.MaskGroups.emplace();
      for (int g = static_cast<int>(rng() % 4); g > 0; --g) {
        forge::RDTMaskGroup group{static_cast<int16_t>(rng() % 100), static_cast<int16_t>(rng() % 100), 0, {}};
        for (int m = static_cast<int>(rng() % 5); m > 0; --m) {
          forge::RDTMask mask{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                              static_cast<uint8_t>(rng() % 150), static_cast<uint8_t>(rng() % 100),
                              static_cast<uint16_t>(rng()), static_cast<uint16_t>(1 + rng() % 64), 0};
          mask.Height = rng() % 2 ? mask.Width : static_cast<uint16_t>(rng() % 40);  // squares and rectangles
          group.Masks.push_back(mask);
        }
        cam.MaskGroups->push_back(group);
      }
    }
    room.Cameras.push_back(cam);
    // Lights belong to cameras by index, not to the camera whose turn added them. With four
    // cameras and two lights, cameras 0 and 1 are lit and the test expects a default light for 2
    // and 3.
    if (rng() % 2) room.Lights.push_back(randomRecord<fileio::LITCameraLight>(rng));
  }
  room.Lights.resize(std::min(room.Lights.size(), room.Cameras.size()));
  for (int z = static_cast<int>(rng() % 6); z > 0; --z) {
    auto zone = randomRecord<fileio::RVDHeader>(rng);
    // The remainder lies in 0..254, so a zone never carries the flag 255 that a fully random
    // record could have.
    zone.Flag = static_cast<uint8_t>(rng() % 255);
    room.SwitchZones.push_back(zone);
  }
  // The order in which a call's arguments are evaluated is unspecified, so another compiler may
  // build different rooms from the same seed. The checks still hold, since they read the room that
  // was built.
  for (int e = static_cast<int>(rng() % 8); e > 0; --e)
    room.Collisions.push_back(forge::MakeSCAElement(static_cast<int16_t>(rng()), static_cast<int16_t>(rng()),
                                                    static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                                                    static_cast<int>(rng() % 16), static_cast<int>(rng() % 4),
                                                    static_cast<int>(rng() % 32), static_cast<uint32_t>(rng())));
  for (int f = static_cast<int>(rng() % 3); f > 0; --f) room.FloorSounds.push_back(randomRecord<fileio::FLRSound>(rng));
  if (rng() % 2) room.Messages = {"Hi.", "A locked door\nneeds a key!", "(0123456789) \"ok\"?"};
  auto script = forge::AssembleSCD("func a\n  Sleep Count=2\n  EvtEnd\nfunc b\n  CutChg CameraId=1\n  EvtEnd\n");
  room.RoomScript = *script;
  for (int e = static_cast<int>(rng() % 4); e > 0; --e) {
    forge::ESPEffect fx;
    fx.Id = static_cast<uint8_t>(rng() % 200);
    fx.Frames.push_back(randomRecord<fileio::AnimFrame>(rng));
    room.Effects.push_back(fx);
    // The loop counts down, so colours fall as the index rises: three effects get 0x103, 0x102 and
    // 0x101. The test's expected pixel, 0x100 + size - e, depends on this.
    room.EffectImages.push_back(smallTim(rng, static_cast<uint16_t>(0x100 + e)));
  }
  // Colours count down as for the effects, but from a base of 0x200, so an item picture can't pass
  // for an effect picture.
  for (int i = static_cast<int>(rng() % 4); i > 0; --i) {
    forge::RDTItemModel item{smallTim(rng, static_cast<uint16_t>(0x200 + i)), std::nullopt};
    if (rng() % 2) {
      fileio::MD1Object comp;
      comp.QuadVertices.push_back(randomRecord<fileio::MD1Vertex>(rng));
      item.Mesh = forge::WriteMD1({comp});
    }
    room.Items.push_back(item);
  }
  if (rng() % 2) {
    room.Sounds.Programs.resize(2);
    room.Sounds.Samples.push_back(std::vector<uint8_t>(32, 0x11));
  }
  return room;
}

TEST(forge_RdtWriter, RandomRoomsLoadWithEveryPiece) {
  // The seed is fixed, and the generator runs on from round to round. Adding or removing a draw in
  // randomRoom changes every room after it.
  std::mt19937 rng(12);
  for (int round = 0; round < 60; ++round) {
    forge::RDTRoom room = randomRoom(rng);
    std::vector<uint8_t> file = forge::WriteRDT(room);
    const int64_t n = static_cast<int64_t>(file.size());
    auto out = fileio::LoadRDT(test::WindowOf(file), n);
    ASSERT_TRUE(out.ok()) << out.error().message;
    SCOPED_TRACE(testing::Message() << "round " << round);

    EXPECT_EQ(out->Header.NumSprites, room.Header.NumSprites);
    ASSERT_EQ(out->RIDOutput.CameraPositions.size(), room.Cameras.size());
    for (size_t c = 0; c < room.Cameras.size(); ++c) {
      const auto& cam = room.Cameras[c];
      const auto& info = out->RIDOutput.CameraPositions[c];
      EXPECT_EQ(info.CameraFrom[0], static_cast<float>(cam.FromX));
      EXPECT_EQ(info.CameraFrom[1], static_cast<float>(cam.FromY));
      EXPECT_EQ(info.CameraTo[2], static_cast<float>(cam.ToZ));
      EXPECT_EQ(info.CameraFov, fileio::CalculateFOVDegrees(cam.DistanceToScreen >> 7));
      // The loaded masks are one flat list per camera, in group order and then mask order, with
      // the group's offset added in: a group at 90 and a mask at 20 give 110.
      std::vector<fileio::MaskRectangle> want;
      if (cam.MaskGroups)
        for (const auto& g : *cam.MaskGroups)
          for (const auto& m : g.Masks)
            want.push_back({m.SrcX, m.SrcY, g.DestX + m.DestX, g.DestY + m.DestY, m.Depth, 0, m.Width, m.Height});
      const auto& got = out->RIDOutput.CameraMasks[c];
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(fileio::EncodeRecord(got[k]), fileio::EncodeRecord(want[k])) << "camera " << c << " mask " << k;
      EXPECT_EQ(fileio::EncodeRecord(out->LightData.Lights[c]),
                fileio::EncodeRecord(c < room.Lights.size() ? room.Lights[c] : fileio::LITCameraLight{}));
    }
    ASSERT_EQ(out->CameraSwitchData.CameraSwitches.size(), room.SwitchZones.size());
    for (size_t z = 0; z < room.SwitchZones.size(); ++z)
      EXPECT_EQ(fileio::EncodeRecord(out->CameraSwitchData.CameraSwitches[z]), fileio::EncodeRecord(room.SwitchZones[z]));
    ASSERT_EQ(out->CollisionData.CollisionEntities.size(), room.Collisions.size());
    for (size_t e = 0; e < room.Collisions.size(); ++e) {
      const auto& got = out->CollisionData.CollisionEntities[e];
      // The expected entity comes from the engine's own conversion of the source element, so this
      // checks that the element survived the file, not that the conversion is right. Only Shape is
      // checked against the raw flag bits.
      const auto want = fileio::NewCollisionEntity(static_cast<int>(e), room.Collisions[e]);
      EXPECT_EQ(got.Shape, room.Collisions[e].Flag & 0xF);
      EXPECT_EQ(got.X, want.X);
      EXPECT_EQ(got.SlopeHeight, want.SlopeHeight);
      EXPECT_EQ(got.SlopeType, want.SlopeType);
      EXPECT_EQ(got.FloorCheck, want.FloorCheck);
    }
    // Function b starts at 5, right after the two instructions of function a.
    EXPECT_EQ(out->RoomScriptData.ScriptData.StartProgramCounter, (std::vector<int64_t>{0, 5}));
    // randomRoom sets no init script, yet the loaded room must still have one with a single
    // function at 0.
    EXPECT_EQ(out->InitScriptData.ScriptData.StartProgramCounter, (std::vector<int64_t>{0}));
    ASSERT_EQ(out->SpriteOutput.SpriteData.size(), room.Effects.size());
    for (size_t e = 0; e < room.Effects.size(); ++e) {
      EXPECT_EQ(out->SpriteOutput.SpriteData[e].Id, room.Effects[e].Id);
      ASSERT_TRUE(out->SpriteOutput.SpriteData[e].ImageData.has_value());
      EXPECT_EQ(out->SpriteOutput.SpriteData[e].ImageData->PixelData[0][0], 0x100 + room.Effects.size() - e);
    }
    ASSERT_EQ(out->ItemTextureData.size(), room.Items.size());
    for (size_t i = 0; i < room.Items.size(); ++i) {
      EXPECT_EQ(out->ItemTextureData[i]->PixelData[0][0], 0x200 + room.Items.size() - i);
      EXPECT_EQ(out->ItemModelData[i] != nullptr, room.Items[i].Mesh.has_value());
    }
    // Floor sounds and messages are read but not kept by the room loader: read them directly.
    fileio::RDTOffsets offsets;
    // The offset table is decoded from byte 8 of the file, just after the header.
    fileio::DecodeRecord(file.data() + 8, offsets);
    auto flr = fileio::LoadRDT_FLRStream(test::WindowOf(file), n, offsets);
    ASSERT_TRUE(flr.ok());
    ASSERT_EQ(flr->FloorSounds.size(), room.FloorSounds.size());
    // An offset of zero stands for a room without messages, so it must be zero exactly when none
    // were given.
    EXPECT_EQ(offsets.OffsetLang1 != 0, !room.Messages.empty());
    if (offsets.OffsetLang1 != 0) {
      EXPECT_TRUE(fileio::LoadRDT_MSGStream(test::WindowOf(file).Sub(offsets.OffsetLang1, n), n).ok());
    }
  }
}

TEST(forge_RdtWriter, MessagesUseTheCharacterTable) {
  std::vector<uint8_t> bytes = forge::EncodeMessage("Hi\n_ z?");
  // Each of the seven characters becomes one byte, the line break included, and a closing FE
  // follows them.
  EXPECT_EQ(bytes, test::Hex("24 45 FC 02 00 56 1B FE"));
  std::vector<std::string> text = fileio::convertBytesToText(bytes);
  EXPECT_EQ(text[0] + text[1] + text[2] + text[3] + text[4] + text[5] + text[6], "Hi\n_ z?");
  // The guard has to be in place before the call below, which must end in a FatalError because the
  // accented letter can't be encoded.
  base::ScopedFatalThrow guard;
  EXPECT_THROW(forge::EncodeMessage("caf\xc3\xa9"), base::FatalError);
}

}  // namespace
}  // namespace dh
