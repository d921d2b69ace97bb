// Room item meshes as model vertex lists: face order, quad corner order and palette strips.
#include <vector>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "render/itemmesh.hpp"
#include "render/rendermain.hpp"

namespace dh {
namespace {

fileio::MD1Vertex V(int16_t x, int16_t y, int16_t z) { return fileio::MD1Vertex{x, y, z, 0}; }

// One component with two triangles and one quad; every vertex distinct so the order shows.
fileio::MD1Output SampleMesh() {
  fileio::MD1Object c;
  c.TriangleVertices = {V(1, 2, 3), V(4, 5, 6), V(7, 8, 9)};
  c.TriangleNormals = {V(0, -1, 0), V(1, 0, 0)};
  c.TriangleIndices = {{0, 0, 1, 1, 0, 2}, {1, 2, 1, 1, 1, 0}};
  c.TriangleTextures = {{.U0 = 10, .V0 = 64, .U1 = 20, .V1 = 0, .Page = 5, .U2 = 0, .V2 = 128}, {}};
  c.QuadVertices = {V(100, 0, 0), V(200, 0, 0), V(300, 0, 0), V(400, 0, 0)};
  c.QuadNormals = {V(0, 0, 1)};
  c.QuadIndices = {{0, 0, 0, 1, 0, 2, 0, 3}};
  c.QuadTextures = {{.U0 = 0, .V0 = 0, .U1 = 1, .V1 = 0, .Page = 0, .U2 = 2, .V2 = 0, .U3 = 3, .V3 = 0}};
  fileio::MD1Output mesh;
  mesh.Components = {c};
  return mesh;
}

fileio::TIMOutput Texture256x256TwoPalettes() {
  fileio::TIMOutput t;
  t.ImageWidth = 256;
  t.ImageHeight = 256;
  t.NumPalettes = 2;
  return t;
}

TEST(gl_ItemMesh, TrianglesThenQuadsWithPaletteStripCoordinates) {
  const std::vector<float> v = render::NewMD1Geometry(SampleMesh(), Texture256x256TwoPalettes());
  ASSERT_EQ(v.size(), 2u * 24u + 48u);
  // First triangle, corner 0: vertex 0, normal 0, U 10 in strip 1 of 128 pixels.
  const std::vector<float> first = {1, 2, 3, (10.0f + 128.0f) / 256.0f, 0.25f, 0, -1, 0};
  for (size_t i = 0; i < first.size(); ++i) EXPECT_FLOAT_EQ(v[i], first[i]) << "float " << i;
  // Corner 2 of the first triangle: vertex 2, normal 0, v = 128 / 256.
  EXPECT_FLOAT_EQ(v[16], 7.0f);
  EXPECT_FLOAT_EQ(v[20], 0.5f);
  // Second triangle corner 0 uses normal 1 and vertex 2.
  EXPECT_FLOAT_EQ(v[24], 7.0f);
  EXPECT_FLOAT_EQ(v[29], 1.0f);
  // The quad's corners a, b, c, d come out as a, b, d, a, c, d.
  const float expectedX[] = {100, 200, 400, 100, 300, 400};
  for (size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(v[48 + k * 8], expectedX[k]) << "quad vertex " << k;
  EXPECT_FLOAT_EQ(v[48 + 2 * 8 + 3], 3.0f / 256.0f) << "corner d's U";

  EXPECT_TRUE(render::NewMD1Geometry(fileio::MD1Output{}, Texture256x256TwoPalettes()).empty());
}

TEST(gl_ItemMesh, PlacingNeedsAModelOfThatIndex) {
  render::RenderDef rd;
  rd.ItemGroupEntity = std::make_unique<render::ItemGroupEntity>();
  for (auto& slot : rd.ItemGroupEntity->ModelObjectData) slot = std::make_unique<render::SceneMD1Entity>();
  render::ItemSlotHooks hooks(rd);
  EXPECT_EQ(hooks.ItemModelCount(), 0);

  fileio::ScriptInstrObjModelSet none;
  none.ObjectIndex = 255;
  hooks.SetItemEntity(none);  // "no object": nothing to check, nothing changes
  for (const auto& slot : rd.ItemGroupEntity->ModelObjectData) EXPECT_TRUE(slot->VertexBuffer.empty());

  base::ScopedFatalThrow guard;
  fileio::ScriptInstrObjModelSet missing;
  missing.ObjectIndex = 3;
  EXPECT_THROW(hooks.SetItemEntity(missing), base::FatalError);
  // Turning an index the room lacks is ignored rather than written past the slots.
  hooks.SetItemRotationAngle(40, 90.0f);
  hooks.SetItemRotationAngle(-1, 90.0f);
}

}  // namespace
}  // namespace dh
