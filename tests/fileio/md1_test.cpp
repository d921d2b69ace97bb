#include <gtest/gtest.h>

#include <algorithm>

#include "base/log.hpp"
#include "fileio/md1.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

// Two components (NumObj 5). List offsets count from byte 12. Component 0 has one of every
// record; component 1 reads two triangle vertices from offset 0 (the first header's bytes) and
// has no triangle indices, so no triangle textures either.
std::vector<uint8_t> twoComponentMesh() {
  return test::Hex(
      "00 00 00 00  00 00 00 00  05 00 00 00"
      // component 0 triangles: vertices 112 x4, normals 120 x4, indices 128 x1, textures 140
      // (lists may overlap: the vertex list runs on over the normal and the index)
      "70 00 00 00 04 00 00 00  78 00 00 00 04 00 00 00  80 00 00 00 01 00 00 00  8c 00 00 00"
      // component 0 quads: vertices 152 x3, normals 0 x2, indices 160 x1, textures 176
      "98 00 00 00 03 00 00 00  00 00 00 00 02 00 00 00  a0 00 00 00 01 00 00 00  b0 00 00 00"
      // component 1 triangles: vertices 0 x2, everything else empty
      "00 00 00 00 02 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00"
      "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00"
      // 112: triangle vertex (1, -2, 3), 120: triangle normal (0, 4096, 0)
      "01 00 fe ff 03 00 00 00  00 00 00 10 00 00 09 00"
      // 128: triangle index, 140: triangle texture
      "00 00 01 00 02 00 03 00 01 00 02 00  0a 14 02 01 1e 28 03 00 32 3c 00 00"
      // 152: quad vertex (-1, 0, 1, 7), 160: quad index, 176: quad texture
      "ff ff 00 00 01 00 07 00"
      "01 00 02 00 00 00 01 00 01 00 00 00 00 00 02 00"
      "01 02 03 00 04 05 06 00 07 08 00 00 09 0a 00 00");
}

TEST(fileio_MD1, ReadsEveryListOfEveryComponent) {
  auto bytes = twoComponentMesh();
  ASSERT_EQ(bytes.size(), 204u);
  auto r = LoadMD1Stream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->Components.size(), 2u);

  const MD1Object& c0 = r->Components[0];
  ASSERT_EQ(c0.TriangleVertices.size(), 4u);
  EXPECT_EQ(c0.TriangleVertices[0].X, 1);
  EXPECT_EQ(c0.TriangleVertices[0].Y, -2);
  EXPECT_EQ(c0.TriangleVertices[0].Z, 3);
  ASSERT_EQ(c0.TriangleNormals.size(), 4u);
  EXPECT_EQ(c0.TriangleNormals[0].Y, 4096);
  EXPECT_EQ(c0.TriangleVertices[1].Y, 4096);  // the overlapping vertex list
  EXPECT_EQ(c0.TriangleNormals[0].Zero, 9);  // padding is kept as stored
  ASSERT_EQ(c0.TriangleIndices.size(), 1u);
  EXPECT_EQ(c0.TriangleIndices[0].IndexNormal0, 0);
  EXPECT_EQ(c0.TriangleIndices[0].IndexVertex0, 1);
  EXPECT_EQ(c0.TriangleIndices[0].IndexNormal1, 2);
  EXPECT_EQ(c0.TriangleIndices[0].IndexVertex1, 3);
  EXPECT_EQ(c0.TriangleIndices[0].IndexVertex2, 2);
  ASSERT_EQ(c0.TriangleTextures.size(), 1u);
  EXPECT_EQ(c0.TriangleTextures[0].U0, 10);
  EXPECT_EQ(c0.TriangleTextures[0].V0, 20);
  EXPECT_EQ(c0.TriangleTextures[0].ClutId, 0x0102);
  EXPECT_EQ(c0.TriangleTextures[0].Page, 3);
  EXPECT_EQ(c0.TriangleTextures[0].V2, 60);
  ASSERT_EQ(c0.QuadVertices.size(), 3u);
  EXPECT_EQ(c0.QuadVertices[0].X, -1);
  EXPECT_EQ(c0.QuadVertices[0].Zero, 7);
  ASSERT_EQ(c0.QuadNormals.size(), 2u);
  EXPECT_EQ(c0.QuadNormals[0].X, 112);  // offset 0: the first header's bytes
  ASSERT_EQ(c0.QuadIndices.size(), 1u);
  EXPECT_EQ(c0.QuadIndices[0].IndexNormal0, 1);
  EXPECT_EQ(c0.QuadIndices[0].IndexVertex0, 2);
  EXPECT_EQ(c0.QuadIndices[0].IndexVertex3, 2);
  EXPECT_EQ(c0.QuadIndices[0].IndexNormal3, 0);
  ASSERT_EQ(c0.QuadTextures.size(), 1u);
  EXPECT_EQ(c0.QuadTextures[0].Page, 6);
  EXPECT_EQ(c0.QuadTextures[0].U3, 9);
  EXPECT_EQ(c0.QuadTextures[0].V3, 10);

  // Offset 0 means byte 12: the vertices are the first header's first 16 bytes.
  const MD1Object& c1 = r->Components[1];
  ASSERT_EQ(c1.TriangleVertices.size(), 2u);
  EXPECT_EQ(c1.TriangleVertices[0].X, 112);
  EXPECT_EQ(c1.TriangleVertices[0].Z, 4);
  EXPECT_EQ(c1.TriangleVertices[1].X, 120);
  EXPECT_TRUE(c1.TriangleIndices.empty());
  EXPECT_TRUE(c1.TriangleTextures.empty());
  EXPECT_TRUE(c1.QuadTextures.empty());

  // The furthest quad texture list ends at 176 + 12 + 16.
  EXPECT_EQ(r->NumBytes, 204);
}

// One component whose ten quads have their texture records at offset 1000.
std::vector<uint8_t> quadMesh() {
  std::vector<uint8_t> b;
  test::PutLE(b, 0, 4);
  test::PutLE(b, 0, 4);
  test::PutLE(b, 2, 4);
  for (int i = 0; i < 7; ++i) test::PutLE(b, 0, 4);  // no triangles
  for (uint64_t v : {0, 50, 0, 1, 56, 10, 1000}) test::PutLE(b, v, 4);
  b.resize(1172, 0);
  b[12 + 56 + 2] = 0x2a;    // quad 0 IndexVertex0
  b[12 + 1000 + 9 * 16] = 0x33;  // quad 9 U0
  return b;
}

TEST(fileio_MD1, NumBytesIsTheEndOfTheFurthestQuadTextureList) {
  auto bytes = quadMesh();
  auto r = LoadMD1Stream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->Components.size(), 1u);
  EXPECT_EQ(r->NumBytes, 1172);
  ASSERT_EQ(r->Components[0].QuadTextures.size(), 10u);
  EXPECT_EQ(r->Components[0].QuadIndices[0].IndexVertex0, 0x2a);
  EXPECT_EQ(r->Components[0].QuadTextures[9].U0, 0x33);
  // The length given bounds the reads even when the source holds more.
  auto cut = LoadMD1Stream(test::WindowOf(bytes), 1171);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "unexpected EOF");
}

TEST(fileio_MD1, ShortDataIsReturnedAsTheReadError) {
  auto mesh = twoComponentMesh();
  auto with = [&](size_t at, std::vector<uint8_t> patch, size_t keep = SIZE_MAX) {
    auto b = mesh;
    for (size_t i = 0; i < patch.size(); ++i) b[at + i] = patch[i];
    if (keep < b.size()) b.resize(keep);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "EOF"},
      {"header cut", with(0, {}, 11), "unexpected EOF"},
      {"object headers cut", with(0, {}, 100), "unexpected EOF"},
      {"list offset past the end", with(12, {0x00, 0x10}), "EOF"},
      {"list cut short", with(0, {}, 200), "unexpected EOF"},
      // Four billion records: refused from the counts alone, nothing allocated; the error is the
      // one the record-by-record read ends with (whole records left, or one cut short).
      {"huge vertex count, 80 bytes left", with(16, {0xff, 0xff, 0xff, 0xff}), "EOF"},
      {"huge index count, 64 bytes left", with(32, {0xff, 0xff, 0xff, 0xff}), "unexpected EOF"},
      {"huge count at the very end", with(12, {0xc0, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff}), "EOF"},
  };
  for (const auto& c : cases) {
    auto r = LoadMD1Stream(test::WindowOf(c.bytes), static_cast<int64_t>(c.bytes.size()));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
  }
}

TEST(fileio_MD1, FacesNamingCornersPastTheirListsAreUnrecoverable) {
  struct Case {
    size_t at;  // file offset of the index patched
    uint8_t value;
    const char* message;
  } cases[] = {
      {142, 4, "MD1 mesh is corrupt: triangle 0 of component 0 names vertex 4, but there are 4"},
      {148, 9, "MD1 mesh is corrupt: triangle 0 of component 0 names normal 9, but there are 4"},
      {186, 3, "MD1 mesh is corrupt: quad 0 of component 0 names vertex 3, but there are 3"},
      {176, 2, "MD1 mesh is corrupt: quad 0 of component 0 names normal 2, but there are 2"},
  };
  for (const auto& c : cases) {
    auto b = twoComponentMesh();
    b[c.at] = c.value;
    auto bad = LoadMD1Stream(test::WindowOf(b), static_cast<int64_t>(b.size()));
    ASSERT_FALSE(bad.ok()) << "no error: " << c.message;
    EXPECT_EQ(bad.error().message, c.message);
    EXPECT_EQ(bad.error().kind, base::ErrorKind::Fatal);
  }
}

TEST(fileio_MD1, ListsOverlappingFarBeyondTheDataAreUnrecoverable) {
  // 20 components whose vertex lists all cover the same 1120 bytes: 22400 bytes of lists from
  // 1132 bytes of data.
  std::vector<uint8_t> b;
  for (uint64_t v : {0, 0, 40}) test::PutLE(b, v, 4);
  for (int c = 0; c < 20; ++c) {
    test::PutLE(b, 0, 4);
    test::PutLE(b, 140, 4);
    for (int i = 0; i < 12; ++i) test::PutLE(b, 0, 4);
  }
  auto r = LoadMD1Stream(test::WindowOf(b), static_cast<int64_t>(b.size()));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "MD1 mesh is corrupt: its lists add up to more than 4528 bytes, 4 times the 1132 bytes of mesh data");
  EXPECT_EQ(r.error().kind, base::ErrorKind::Fatal);
}

TEST(fileio_MD1, DamagedMeshesNeverCrash) {
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  int ok = 0, errors = 0;
  for (const auto& valid : {twoComponentMesh(), quadMesh()}) {
    test::ForEachDamagedCopy(valid, 41, 2000, [&](const std::vector<uint8_t>& b) {
      auto r = LoadMD1Stream(test::WindowOf(b), static_cast<int64_t>(b.size()));
      if (!r.ok()) {
        ++errors;
        return;
      }
      ++ok;
      // Every mesh handed out can be drawn without further checks.
      for (const auto& c : r->Components) {
        EXPECT_EQ(c.TriangleTextures.size(), c.TriangleIndices.size());
        EXPECT_EQ(c.QuadTextures.size(), c.QuadIndices.size());
        for (const auto& t : c.TriangleIndices) {
          EXPECT_LT(std::max({t.IndexVertex0, t.IndexVertex1, t.IndexVertex2}), c.TriangleVertices.size());
          EXPECT_LT(std::max({t.IndexNormal0, t.IndexNormal1, t.IndexNormal2}), c.TriangleNormals.size());
        }
        for (const auto& q : c.QuadIndices) {
          EXPECT_LT(std::max({q.IndexVertex0, q.IndexVertex1, q.IndexVertex2, q.IndexVertex3}), c.QuadVertices.size());
          EXPECT_LT(std::max({q.IndexNormal0, q.IndexNormal1, q.IndexNormal2, q.IndexNormal3}), c.QuadNormals.size());
        }
      }
    });
  }
  EXPECT_GT(ok, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace dh::fileio
