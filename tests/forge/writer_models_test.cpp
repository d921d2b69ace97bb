// Model, effect and sound writers read back through the engine's readers over seeded inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fileio/esp.hpp"
#include "fileio/md1.hpp"
#include "fileio/pld.hpp"
#include "fileio/vab.hpp"
#include "formats/esp_writer.hpp"
#include "formats/md1_writer.hpp"
#include "formats/pld_writer.hpp"
#include "formats/tim_writer.hpp"
#include "formats/vab_writer.hpp"
#include "support/bytes.hpp"

namespace dh {
namespace {

// Comparing encoded bytes works for any record type with an encoder and needs no equality
// operator. It sees exactly what the encoder writes, so a field left out of the encoding would not
// be compared.
template <class T>
bool sameRecords(const std::vector<T>& a, const std::vector<T>& b) {
  // The loop indexes both lists by the length of the first, so the lengths must match before it
  // starts.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fileio::EncodeRecord(a[i]) != fileio::EncodeRecord(b[i])) return false;
  return true;
}

template <class T>
T randomRecord(std::mt19937& rng) {
  // Fill a record's file bytes with noise and decode it: every field gets a random value.
  std::vector<uint8_t> bytes(fileio::RecordSize<T>());
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  T r;
  // The buffer is exactly RecordSize long. Going through the decoder means that a field added to a
  // record type is randomised as soon as the decoder reads it, with no change here.
  fileio::DecodeRecord(bytes.data(), r);
  return r;
}

template <class T>
std::vector<T> randomList(std::mt19937& rng, size_t maxCount) {
  // The count runs from 0 to maxCount inclusive, so empty lists turn up as well.
  std::vector<T> v(rng() % (maxCount + 1));
  for (auto& r : v) r = randomRecord<T>(rng);
  return v;
}

// Index records name vertices and normals that exist, as the engine demands.
template <class Index>
Index randomIndex(std::mt19937& rng, size_t vertices, size_t normals) {
  // The whole record starts as noise and only the vertex and normal numbers are replaced, so its
  // other fields stay random.
  Index r = randomRecord<Index>(rng);
  // Both counts must be above zero, since a remainder by zero is undefined; randomMesh checks this
  // before it asks for an index.
  auto v = [&] { return static_cast<uint16_t>(rng() % vertices); };
  auto n = [&] { return static_cast<uint16_t>(rng() % normals); };
  r.IndexVertex0 = v(), r.IndexVertex1 = v(), r.IndexVertex2 = v();
  r.IndexNormal0 = n(), r.IndexNormal1 = n(), r.IndexNormal2 = n();
  // The commas join both assignments into one statement, so both fall under the condition. With if
  // constexpr the fourth corner is compiled only for quads.
  if constexpr (std::is_same_v<Index, fileio::MD1QuadIndex>) r.IndexVertex3 = v(), r.IndexNormal3 = n();
  return r;
}

// A components value of 0 means a random count from 1 to 5. The player model test passes its bone
// count instead.
std::vector<fileio::MD1Object> randomMesh(std::mt19937& rng, size_t components = 0) {
  std::vector<fileio::MD1Object> comps(components ? components : 1 + rng() % 5);
  for (auto& c : comps) {
    c.TriangleVertices = randomList<fileio::MD1Vertex>(rng, 12);
    c.TriangleNormals = randomList<fileio::MD1Vertex>(rng, 12);
    // Faces are made only when there are both vertices and normals to point at. Otherwise the
    // component keeps its lists without faces.
    if (!c.TriangleVertices.empty() && !c.TriangleNormals.empty())
      for (int t = static_cast<int>(rng() % 10); t > 0; --t) {
        // An index and a texture are added together, so the two lists stay the same length and
        // entry i of one belongs to entry i of the other.
        c.TriangleIndices.push_back(randomIndex<fileio::MD1TriangleIndex>(rng, c.TriangleVertices.size(), c.TriangleNormals.size()));
        c.TriangleTextures.push_back(randomRecord<fileio::MD1TriangleTexture>(rng));
      }
    c.QuadVertices = randomList<fileio::MD1Vertex>(rng, 12);
    c.QuadNormals = randomList<fileio::MD1Vertex>(rng, 12);
    // Quads are decided independently of triangles, so a component may have both kinds, one of
    // them or neither.
    if (!c.QuadVertices.empty() && !c.QuadNormals.empty())
      for (int q = static_cast<int>(rng() % 10); q > 0; --q) {
        c.QuadIndices.push_back(randomIndex<fileio::MD1QuadIndex>(rng, c.QuadVertices.size(), c.QuadNormals.size()));
        c.QuadTextures.push_back(randomRecord<fileio::MD1QuadTexture>(rng));
      }
  }
  return comps;
}

// A failed ASSERT leaves only this helper, so the calling test goes on with its remaining checks.
void expectSameMesh(const std::vector<fileio::MD1Object>& want, const fileio::MD1Output& got) {
  ASSERT_EQ(got.Components.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const auto &a = want[i], &b = got.Components[i];
    // All eight lists share one check: a failure names the component but not the list that
    // differs.
    EXPECT_TRUE(sameRecords(a.TriangleVertices, b.TriangleVertices) && sameRecords(a.TriangleNormals, b.TriangleNormals) &&
                sameRecords(a.TriangleIndices, b.TriangleIndices) && sameRecords(a.TriangleTextures, b.TriangleTextures) &&
                sameRecords(a.QuadVertices, b.QuadVertices) && sameRecords(a.QuadNormals, b.QuadNormals) &&
                sameRecords(a.QuadIndices, b.QuadIndices) && sameRecords(a.QuadTextures, b.QuadTextures))
        << "component " << i;
  }
}

TEST(forge_ModelWriters, MeshesRoundTripAndEndWhereTheReaderSays) {
  std::mt19937 rng(1);
  for (int round = 0; round < 50; ++round) {
    auto mesh = randomMesh(rng);
    std::vector<uint8_t> file = forge::WriteMD1(mesh);
    auto out = fileio::LoadMD1Stream(test::WindowOf(file), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(out.ok()) << out.error().message;
    expectSameMesh(mesh, *out);
    // The reader's own byte count must reach the end of the file, so surplus bytes from the writer
    // would fail here.
    EXPECT_EQ(out->NumBytes, static_cast<int64_t>(file.size()));
  }
}

TEST(forge_ModelWriters, PlayerModelRoundTripsAnimationsSkeletonMeshAndTexture) {
  std::mt19937 rng(2);
  for (int round = 0; round < 30; ++round) {
    const int bones = 1 + static_cast<int>(rng() % 20);
    forge::EMRSkeleton sk;
    sk.Children.resize(static_cast<size_t>(bones));
    for (int b = 0; b < bones; ++b) {
      sk.Offsets.push_back(randomRecord<fileio::EMRRelativePosition>(rng));
      // The parent is drawn from the bones before b, so bone 3 hangs from 0, 1 or 2. Every bone
      // but the root gets exactly one parent, and no loop can form.
      if (b > 0) sk.Children[rng() % static_cast<unsigned>(b)].push_back(static_cast<uint8_t>(b));  // a tree
    }
    const int frames = 1 + static_cast<int>(rng() % 12);
    for (int f = 0; f < frames; ++f) {
      forge::EMRFrameData fd{randomRecord<fileio::EMRFrame>(rng), {}};
      // Each frame needs one set of three angles per bone. The values stay below 4096, which is a
      // full turn in this format.
      for (int b = 0; b < bones; ++b)
        fd.Angles.push_back({static_cast<uint16_t>(rng() % 4096), static_cast<uint16_t>(rng() % 4096), static_cast<uint16_t>(rng() % 4096)});
      sk.Frames.push_back(fd);
    }
    std::vector<std::vector<fileio::EDDTableElement>> anims(1 + rng() % 5);
    for (auto& a : anims) {
      a.resize(1 + rng() % 8);  // the engine refuses animations without frames
      // The frame number must name an existing frame, while the flag may be anything below 2 to
      // the power of 20.
      for (auto& e : a) e = {static_cast<int>(rng() % static_cast<unsigned>(frames)), static_cast<int>(rng() % (1 << 20))};
    }
    anims[0].push_back({frames - 1, 0});  // every frame is reachable, so the reader reads them all
    auto mesh = randomMesh(rng, static_cast<size_t>(bones));  // one mesh component per bone
    forge::Picture16 tex{16, 4, std::vector<uint16_t>(64, 0x1234)};
    // The parts are passed in the order animations, skeleton, mesh, texture.
    std::vector<uint8_t> file = forge::WritePLD(forge::WriteEDD(anims), forge::WriteEMR(sk), forge::WriteMD1(mesh),
                                                forge::WriteTIM(tex, 8, 1));
    auto pld = fileio::LoadPLDStream(test::WindowOf(file), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(pld.ok()) << pld.error().message;
    ASSERT_EQ(pld->AnimationData.AnimationIndexFrames.size(), anims.size());
    for (size_t a = 0; a < anims.size(); ++a) {
      ASSERT_EQ(pld->AnimationData.AnimationIndexFrames[a].size(), anims[a].size());
      for (size_t k = 0; k < anims[a].size(); ++k) {
        EXPECT_EQ(pld->AnimationData.AnimationIndexFrames[a][k].FrameId, anims[a][k].FrameId);
        EXPECT_EQ(pld->AnimationData.AnimationIndexFrames[a][k].Flag, anims[a][k].Flag);
      }
    }
    const auto& emr = pld->SkeletonData;
    EXPECT_TRUE(sameRecords(emr.RelativePositionData, sk.Offsets));
    EXPECT_EQ(emr.ArmatureChildren, sk.Children);
    // This count relies on the entry for the last frame that was added to the first animation
    // above.
    ASSERT_EQ(emr.FrameData.size(), static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
      // Headers are compared as encoded bytes. The angles come back in radians, so the raw input
      // goes through the reader's own conversion, and equal raw values then give exactly equal
      // results.
      EXPECT_EQ(fileio::EncodeRecord(emr.FrameData[f].FrameHeader), fileio::EncodeRecord(sk.Frames[f].Header));
      ASSERT_EQ(emr.FrameData[f].RotationAngles.size(), static_cast<size_t>(bones));
      for (int b = 0; b < bones; ++b)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(emr.FrameData[f].RotationAngles[b][c], fileio::convertFrameAngleToRadians(sk.Frames[f].Angles[b][c]))
              << "frame " << f << " bone " << b;
    }
    expectSameMesh(mesh, pld->MeshData);
    // This is the last pixel of the 16 x 4 texture, so the pixel data must have been read to its
    // end.
    EXPECT_EQ(pld->TextureData.PixelData[3][15], 0x1234);
  }
}

TEST(forge_ModelWriters, AnglesConvertToTwelveBitTurns) {
  EXPECT_EQ(forge::RadiansToFrameAngle(0.0f), 0);
  // A full turn is 4096 steps, so a quarter turn is 1024.
  EXPECT_EQ(forge::RadiansToFrameAngle(static_cast<float>(M_PI / 2)), 1024);
  // Negative angles wrap round: -1024 + 4096 = 3072.
  EXPECT_EQ(forge::RadiansToFrameAngle(static_cast<float>(-M_PI / 2)), 3072);
  // A full turn would be 4096, which is out of range and wraps to 0.
  EXPECT_EQ(forge::RadiansToFrameAngle(static_cast<float>(2 * M_PI)), 0);
}

TEST(forge_ModelWriters, EffectsRoundTripWithTheirMovements) {
  std::mt19937 rng(4);
  for (int round = 0; round < 40; ++round) {
    // There are 0 to 8 effects, so a file without any effect is covered too.
    std::vector<forge::ESPEffect> effects(rng() % 9);
    for (auto& e : effects) {
      // Ids run from 0 to 254, so 255 is never written. Two effects may share an id, which is why
      // the checks below go by position.
      e.Id = static_cast<uint8_t>(rng() % 255);
      e.Frames = randomList<fileio::AnimFrame>(rng, 6);
      e.Sprites = randomList<fileio::AnimSprite>(rng, 6);
      e.Movements = randomList<fileio::AnimMovement>(rng, 8);
    }
    std::vector<uint8_t> file = forge::WriteESP(effects);
    const int64_t n = static_cast<int64_t>(file.size());
    // The last argument is the position of the file's final four bytes: for a file of 100 bytes it
    // is 96.
    auto out = fileio::LoadESPStream(test::WindowOf(file), n, n - 4);
    ASSERT_TRUE(out.ok()) << out.error().message;
    ASSERT_EQ(out->ValidSpriteCount, static_cast<int>(effects.size()));
    ASSERT_EQ(out->SpriteData.size(), effects.size());
    for (size_t i = 0; i < effects.size(); ++i) {
      EXPECT_EQ(out->SpriteData[i].Id, effects[i].Id);
      EXPECT_TRUE(sameRecords(out->SpriteData[i].FrameData, effects[i].Frames));
      EXPECT_TRUE(sameRecords(out->SpriteData[i].FramePositions, effects[i].Sprites));
      EXPECT_TRUE(sameRecords(out->SpriteData[i].AnimMovements, effects[i].Movements)) << i;
    }
  }
}

TEST(forge_ModelWriters, SoundBanksRoundTripAndADPCMFollowsTheWave) {
  std::mt19937 rng(6);
  forge::VABBank bank;
  bank.Programs = randomList<fileio::VABProgram>(rng, 5);
  // Tones holds one list per program, each with 0 to 16 entries, so it must be sized after
  // Programs is filled.
  bank.Tones.resize(bank.Programs.size());
  for (auto& t : bank.Tones) t = randomList<fileio::VABTone>(rng, 16);
  std::vector<std::vector<int16_t>> waves;
  for (int k = 0; k < 3; ++k) {
    // Lengths run from 100 to 2099 samples and need not fill a whole number of ADPCM blocks.
    std::vector<int16_t> pcm(100 + rng() % 2000);
    double freq = 200.0 + 300.0 * k;
    // The tones are 200, 500 and 800 Hz at 22050 samples a second. The peak of 12000 plus noise
    // from -100 to 99 stays well inside 16 bits.
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * freq * static_cast<double>(i) / 22050.0) + static_cast<int>(rng() % 200) - 100);
    waves.push_back(pcm);
    bank.Samples.push_back(forge::EncodeSPUADPCM(pcm));
  }
  forge::VABFiles files = forge::WriteVAB(bank);
  auto header = fileio::LoadVABHeaderStream(test::WindowOf(files.Header), static_cast<int64_t>(files.Header.size()));
  ASSERT_TRUE(header.ok()) << header.error().message;
  EXPECT_EQ(header->NumBytes, static_cast<int64_t>(files.Header.size()));
  // The header has to be read first, because the data reader takes it as an argument.
  auto data = fileio::LoadVABDataStream(test::WindowOf(files.Data), static_cast<int64_t>(files.Data.size()), *header);
  ASSERT_TRUE(data.ok()) << data.error().message;
  // The encoded bytes must survive unchanged, so any loss measured below comes from the ADPCM
  // coding and not from the bank files.
  ASSERT_EQ(data->RawADPCMData, bank.Samples);

  for (size_t k = 0; k < waves.size(); ++k) {
    std::vector<int16_t> back = forge::DecodeSPUADPCM(data->RawADPCMData[k]);
    // A block always decodes to 28 samples, so the result may be longer than the wave. Only the
    // wave's own length is compared.
    ASSERT_GE(back.size(), waves[k].size());
    // Both sums are energies, and 25 dB means that the signal holds more than about 316 times the
    // energy of the error. The floor of 1 under the noise avoids a division by zero when the match
    // is perfect.
    double signal = 0, noise = 0;
    for (size_t i = 0; i < waves[k].size(); ++i) {
      signal += double(waves[k][i]) * waves[k][i];
      noise += (double(back[i]) - waves[k][i]) * (double(back[i]) - waves[k][i]);
    }
    // 4-bit ADPCM of a clean tone keeps the error some 25 dB below the signal or better.
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 25.0) << "sample " << k;
    // Blocks are 16 bytes and the flags are in the second one, so size - 15 is the flag byte of
    // the last block. For 64 bytes that is index 49, one past the block start at 48.
    EXPECT_EQ(data->RawADPCMData[k][data->RawADPCMData[k].size() - 15], 0x01) << "end flag on the last block";
  }
}

}  // namespace
}  // namespace dh
