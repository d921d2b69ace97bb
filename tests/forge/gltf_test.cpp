// Models from glTF: the demo's lantern (demo/models/lantern.gltf, written by
// scripts/make-demo-art.py) imported as a jointed model and as an item, then read back with the
// engine's own readers. Expected values are worked from the script's numbers: the hook joint at
// (0, 0.5, 0) m, the lantern joint 0.08 m below it, the clip "swing" turning the lantern 0.35 rad
// about the file's Z axis at 0.3 s over 1.2 s; glTF (x, y, z) m is the engine's (z, -y, x) x 1000.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/gltf.hpp"
#include "fileio/md1.hpp"
#include "fileio/pld.hpp"
#include "fileio/tim.hpp"
#include "support/bytes.hpp"

namespace dh::forge {
namespace {

const std::string kLantern = std::string(DH_SOURCE_DIR) + "/demo/models/lantern.gltf";

struct Range {
  int lo = 1 << 30, hi = -(1 << 30);
  void add(int v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

TEST(forge_Gltf, SkinnedLanternIsAJointedModelTheEngineReads) {
  ModelImport o;
  o.file = kLantern;
  o.clips = {{"swing", 0}};
  auto model = ImportJointedModel(o);
  ASSERT_TRUE(model.ok()) << model.error().message;
  auto pld = fileio::LoadPLDStream(test::WindowOf(model->pld), static_cast<int64_t>(model->pld.size()));
  ASSERT_TRUE(pld.ok()) << pld.error().message;

  // Two parts: the hook (the root, 500 units above the model's foot) and the lantern 80 below it.
  const auto& offsets = pld->SkeletonData.RelativePositionData;
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_EQ(std::vector<int>({offsets[0].X, offsets[0].Y, offsets[0].Z}), std::vector<int>({0, -500, 0}));
  EXPECT_EQ(std::vector<int>({offsets[1].X, offsets[1].Y, offsets[1].Z}), std::vector<int>({0, 80, 0}));
  ASSERT_EQ(pld->SkeletonData.ArmatureChildren.size(), 2u);
  EXPECT_EQ(pld->SkeletonData.ArmatureChildren[0], std::vector<uint8_t>{1});

  // The hook's bar (one box, 12 triangles) around its joint: x and z +-10, y 0 to 80 below it;
  // the lantern's three boxes (36 triangles) from 80 above its joint to 420 below.
  ASSERT_EQ(pld->MeshData.Components.size(), 2u);
  const auto& hook = pld->MeshData.Components[0];
  const auto& lantern = pld->MeshData.Components[1];
  EXPECT_EQ(hook.TriangleIndices.size(), 12u);
  EXPECT_EQ(lantern.TriangleIndices.size(), 36u);
  Range hx, hy, ly;
  for (const auto& v : hook.TriangleVertices) {
    hx.add(v.X);
    hy.add(v.Y);
  }
  for (const auto& v : lantern.TriangleVertices) ly.add(v.Y);
  EXPECT_EQ(hx.lo, -10);
  EXPECT_EQ(hx.hi, 10);
  EXPECT_EQ(hy.lo, 0);
  EXPECT_EQ(hy.hi, 80);
  EXPECT_EQ(ly.lo, 0);
  EXPECT_EQ(ly.hi, 420);

  // Animation 0 is the clip: 1.2 s in frames of 30 ms. At 0.3 s (frame 10) the lantern is turned
  // 0.35 rad about the engine's X axis (the file's Z): 0.35 / 2 pi of 4096, 228.
  ASSERT_EQ(pld->AnimationData.AnimationIndexFrames.size(), 1u);
  const auto& frames = pld->AnimationData.AnimationIndexFrames[0];
  ASSERT_EQ(frames.size(), 40u);
  const auto& at10 = pld->SkeletonData.FrameData[static_cast<size_t>(frames[10].FrameId)].RotationAngles;
  EXPECT_NEAR(at10[1].x, fileio::convertFrameAngleToRadians(228), 1e-5);
  EXPECT_NEAR(at10[1].y, 0.0f, 1e-5);
  EXPECT_NEAR(at10[1].z, 0.0f, 1e-5);
  EXPECT_NEAR(at10[0].x, 0.0f, 1e-5) << "the hook does not move";

  // The texture is the 32 x 32 picture.
  EXPECT_EQ(pld->TextureData.ImageWidth, 32);
  EXPECT_EQ(pld->TextureData.ImageHeight, 32);
}

TEST(forge_Gltf, StillLanternIsAnItemModelTheEngineReads) {
  ModelImport o;
  o.file = kLantern;
  auto model = ImportStillModel(o);
  ASSERT_TRUE(model.ok()) << model.error().message;
  auto mesh = fileio::LoadMD1Stream(test::WindowOf(model->md1), static_cast<int64_t>(model->md1.size()));
  ASSERT_TRUE(mesh.ok()) << mesh.error().message;
  ASSERT_EQ(mesh->Components.size(), 1u);
  EXPECT_EQ(mesh->Components[0].TriangleIndices.size(), 48u);
  // Standing on its foot: from the floor (y 0) up to the hook's top, 500 units (y -500).
  Range y, x;
  for (const auto& v : mesh->Components[0].TriangleVertices) {
    y.add(v.Y);
    x.add(v.X);
  }
  EXPECT_EQ(y.lo, -500);
  EXPECT_EQ(y.hi, 0);
  EXPECT_EQ(x.lo, -90);
  EXPECT_EQ(x.hi, 90);
  auto tim = fileio::LoadTIMStream(test::WindowOf(model->tim), static_cast<int64_t>(model->tim.size()));
  ASSERT_TRUE(tim.ok());
  EXPECT_EQ(tim->ImageWidth, 32);
}

TEST(forge_Gltf, LimitsAreSaid) {
  ModelImport o;
  o.file = kLantern;
  o.scale = 100000.0f;  // 0.5 m becomes 50000 units, past 16 bits
  auto big = ImportStillModel(o);
  ASSERT_FALSE(big.ok());
  EXPECT_NE(big.error().message.find("16-bit"), std::string::npos) << big.error().message;
  o.file = std::string(DH_SOURCE_DIR) + "/demo/items.json";
  auto notGltf = ImportStillModel(o);
  ASSERT_FALSE(notGltf.ok());
  EXPECT_EQ(notGltf.error().message.rfind(o.file + ": ", 0), 0u) << notGltf.error().message;
}

}  // namespace
}  // namespace dh::forge
