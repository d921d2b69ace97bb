/*
 * Lays mesh components out as an MD1 section: a 12-byte header, one object header per component,
 * then the lists of each component in turn. WriteMD1 checks a component's faces before putList
 * appends its lists and notes where they landed. Those positions are known only afterwards, so
 * room for the object headers is reserved at the front and filled last. Input that breaks a check
 * goes to base::Fatalf, not into a returned error.
 */
#include "formats/md1_writer.hpp"

#include "base/log.hpp"
#include "fileio/record.hpp"

namespace dh::forge {
namespace {

// Takes the offset before appending, so the order of the calls is the order of the lists in the
// file. An empty list gets count 0 and the same offset as the list after it.
template <class T>
void putList(std::vector<uint8_t>& body, const std::vector<T>& list, uint32_t& offset, uint32_t& count) {
  offset = static_cast<uint32_t>(body.size());
  count = static_cast<uint32_t>(list.size());
  for (const T& r : list) fileio::EncodeRecord(r, body);
}

}  // namespace

std::vector<uint8_t> WriteMD1(const std::vector<fileio::MD1Object>& components) {
  std::vector<fileio::MD1ObjectHeader> headers(components.size());
  // List offsets count from the end of the 12-byte header; the object headers come first.
  std::vector<uint8_t> body(components.size() * fileio::RecordSize<fileio::MD1ObjectHeader>());
  for (size_t i = 0; i < components.size(); ++i) {
    const fileio::MD1Object& c = components[i];
    if (c.TriangleTextures.size() != c.TriangleIndices.size() || c.QuadTextures.size() != c.QuadIndices.size())
      base::Fatalf("MD1 writer: component {} has {} triangles but {} triangle textures, {} quads but {} quad textures",
                   i, c.TriangleIndices.size(), c.TriangleTextures.size(), c.QuadIndices.size(), c.QuadTextures.size());
    // The engine refuses faces naming vertices or normals that are not there; say so here, where
    // the mesh is made, rather than when the game loads it.
    auto check = [&](const char* kind, size_t face, uint16_t v, uint16_t n, size_t vs, size_t ns) {
      // Indices count from 0, so one equal to the list's size already fails: with 4 vertices, 3 is
      // the last that passes.
      if (v >= vs || n >= ns)
        base::Fatalf("MD1 writer: {} {} of component {} names vertex {} of {} and normal {} of {}", kind, face, i, v, vs, n, ns);
    };
    for (size_t f = 0; f < c.TriangleIndices.size(); ++f) {
      const auto& x = c.TriangleIndices[f];
      const size_t vs = c.TriangleVertices.size(), ns = c.TriangleNormals.size();
      check("triangle", f, x.IndexVertex0, x.IndexNormal0, vs, ns);
      check("triangle", f, x.IndexVertex1, x.IndexNormal1, vs, ns);
      check("triangle", f, x.IndexVertex2, x.IndexNormal2, vs, ns);
    }
    for (size_t f = 0; f < c.QuadIndices.size(); ++f) {
      const auto& x = c.QuadIndices[f];
      const size_t vs = c.QuadVertices.size(), ns = c.QuadNormals.size();
      check("quad", f, x.IndexVertex0, x.IndexNormal0, vs, ns);
      check("quad", f, x.IndexVertex1, x.IndexNormal1, vs, ns);
      check("quad", f, x.IndexVertex2, x.IndexNormal2, vs, ns);
      check("quad", f, x.IndexVertex3, x.IndexNormal3, vs, ns);
    }
    auto& t = headers[i].TriangleHeader;
    auto& q = headers[i].QuadHeader;
    // Takes the texture counts, which have no field of their own; the size test above lets the
    // index count stand for both.
    uint32_t unused = 0;
    putList(body, c.TriangleVertices, t.VertexOffset, t.VertexCount);
    putList(body, c.TriangleNormals, t.NormalOffset, t.NormalCount);
    putList(body, c.TriangleIndices, t.TriangleIndexOffset, t.TriangleIndexCount);
    putList(body, c.TriangleTextures, t.TextureOffset, unused);
    putList(body, c.QuadVertices, q.VertexOffset, q.VertexCount);
    putList(body, c.QuadNormals, q.NormalOffset, q.NormalCount);
    putList(body, c.QuadIndices, q.QuadIndexOffset, q.QuadIndexCount);
    putList(body, c.QuadTextures, q.TextureOffset, unused);
  }
  // The encoded headers overwrite exactly the bytes reserved for them. Inserting them instead
  // would shift every list away from its recorded offset.
  std::vector<uint8_t> heads;
  for (const auto& h : headers) fileio::EncodeRecord(h, heads);
  std::copy(heads.begin(), heads.end(), body.begin());
  fileio::MD1Header h;
  h.SectionLengthBytes = static_cast<uint32_t>(12 + body.size());
  h.NumObj = static_cast<uint32_t>(2 * components.size());  // two object entries per component
  std::vector<uint8_t> out = fileio::EncodeRecord(h);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace dh::forge
