#pragma once
// MD1 meshes: the player model's body parts (inside the PLD file) and the room's item models
// (inside the room file). A mesh is a list of rigid components, each with its own triangle and
// quad lists; the reader hands them over as plain lists and leaves vertex buffers to the renderer.
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

struct MD1Header {
  uint32_t SectionLengthBytes = 0;
  uint32_t Unknown = 0;
  uint32_t NumObj = 0;  // twice the number of components
  DH_RECORD_FIELDS(SectionLengthBytes, Unknown, NumObj)
};

// Offsets count from the end of the 12-byte MD1Header.
struct MD1TrianglesHeader {
  uint32_t VertexOffset = 0;
  uint32_t VertexCount = 0;
  uint32_t NormalOffset = 0;
  uint32_t NormalCount = 0;
  uint32_t TriangleIndexOffset = 0;
  uint32_t TriangleIndexCount = 0;
  uint32_t TextureOffset = 0;  // one texture record per triangle
  DH_RECORD_FIELDS(VertexOffset, VertexCount, NormalOffset, NormalCount, TriangleIndexOffset,
                   TriangleIndexCount, TextureOffset)
};

struct MD1QuadsHeader {
  uint32_t VertexOffset = 0;
  uint32_t VertexCount = 0;
  uint32_t NormalOffset = 0;
  uint32_t NormalCount = 0;
  uint32_t QuadIndexOffset = 0;
  uint32_t QuadIndexCount = 0;
  uint32_t TextureOffset = 0;  // one texture record per quad
  DH_RECORD_FIELDS(VertexOffset, VertexCount, NormalOffset, NormalCount, QuadIndexOffset,
                   QuadIndexCount, TextureOffset)
};

struct MD1ObjectHeader {
  MD1TrianglesHeader TriangleHeader;
  MD1QuadsHeader QuadHeader;
  DH_RECORD_FIELDS(TriangleHeader, QuadHeader)
};

// Vertices and normals share this layout.
struct MD1Vertex {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
  uint16_t Zero = 0;
  DH_RECORD_FIELDS(X, Y, Z, Zero)
};

struct MD1TriangleIndex {
  uint16_t IndexNormal0 = 0;
  uint16_t IndexVertex0 = 0;
  uint16_t IndexNormal1 = 0;
  uint16_t IndexVertex1 = 0;
  uint16_t IndexNormal2 = 0;
  uint16_t IndexVertex2 = 0;
  DH_RECORD_FIELDS(IndexNormal0, IndexVertex0, IndexNormal1, IndexVertex1, IndexNormal2, IndexVertex2)
};

struct MD1TriangleTexture {
  uint8_t U0 = 0;
  uint8_t V0 = 0;
  uint16_t ClutId = 0;
  uint8_t U1 = 0;
  uint8_t V1 = 0;
  uint16_t Page = 0;  // low 2 bits: vertical strip of the texture
  uint8_t U2 = 0;
  uint8_t V2 = 0;
  uint16_t Zero = 0;
  DH_RECORD_FIELDS(U0, V0, ClutId, U1, V1, Page, U2, V2, Zero)
};

struct MD1QuadIndex {
  uint16_t IndexNormal0 = 0;
  uint16_t IndexVertex0 = 0;
  uint16_t IndexNormal1 = 0;
  uint16_t IndexVertex1 = 0;
  uint16_t IndexNormal2 = 0;
  uint16_t IndexVertex2 = 0;
  uint16_t IndexNormal3 = 0;
  uint16_t IndexVertex3 = 0;
  DH_RECORD_FIELDS(IndexNormal0, IndexVertex0, IndexNormal1, IndexVertex1, IndexNormal2, IndexVertex2,
                   IndexNormal3, IndexVertex3)
};

struct MD1QuadTexture {
  uint8_t U0 = 0;
  uint8_t V0 = 0;
  uint16_t ClutId = 0;
  uint8_t U1 = 0;
  uint8_t V1 = 0;
  uint16_t Page = 0;
  uint8_t U2 = 0;
  uint8_t V2 = 0;
  uint16_t Zero1 = 0;
  uint8_t U3 = 0;
  uint8_t V3 = 0;
  uint16_t Zero2 = 0;
  DH_RECORD_FIELDS(U0, V0, ClutId, U1, V1, Page, U2, V2, Zero1, U3, V3, Zero2)
};

// One component. Index records name entries of the lists of the same kind (triangle or quad).
struct MD1Object {
  std::vector<MD1Vertex> TriangleVertices;
  std::vector<MD1Vertex> TriangleNormals;
  std::vector<MD1TriangleIndex> TriangleIndices;
  std::vector<MD1TriangleTexture> TriangleTextures;
  std::vector<MD1Vertex> QuadVertices;
  std::vector<MD1Vertex> QuadNormals;
  std::vector<MD1QuadIndex> QuadIndices;
  std::vector<MD1QuadTexture> QuadTextures;
};

struct MD1Output {
  std::vector<MD1Object> Components;
  // End of the furthest quad texture list, counted from the start of the MD1 data.
  int64_t NumBytes = 0;
};

// Reads a mesh from offset 0 of source, through a window of `length` bytes. Short data is
// returned as an error. A face naming a vertex or normal past its component's list, or lists
// that together claim far more bytes than the data holds, are unrecoverable errors: every mesh
// returned can be drawn without further checks.
// Bytes the decoded lists take in memory.
int64_t MD1DecodedBytes(const MD1Output& mesh);

base::Result<MD1Output> LoadMD1Stream(const Window& source, int64_t length);

}  // namespace dh::fileio
