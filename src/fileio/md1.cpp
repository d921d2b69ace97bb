#include "fileio/md1.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fileio/streamreader.hpp"

namespace dh::fileio {
namespace {

// List offsets count from the end of the 12-byte MD1Header.
constexpr int64_t kListBase = 12;

// The lists of a sound mesh lie side by side in its data. Hostile headers can point every list
// of thousands of components at the same large stretch, which would decode the data many times
// over; beyond this many times the data's size the mesh is taken as corrupt.
constexpr int64_t kMaxListBytesPerDataByte = 4;

class ListReader {
 public:
  ListReader(StreamReader& r, int64_t dataLength)
      : r_(r), dataLength_(dataLength), budget_(dataLength * kMaxListBytesPerDataByte) {}

  // Reads `count` records from `offset`. The count is checked against the bytes that are really
  // there before anything is allocated; a short list gives the error that reading its records
  // one by one would have given.
  template <class T>
  base::Status Read(std::vector<T>& out, int64_t offset, uint64_t count) {
    r_.SetPosition(offset);
    out.clear();
    if (count == 0) return {};
    const uint64_t size = RecordSize<T>();
    DH_TRY(r_.CheckRoom(count, size));
    const int64_t bytes = static_cast<int64_t>(count * size);
    used_ += bytes;
    if (used_ > budget_) {
      return base::Unrecoverable(
          fmt::format("MD1 mesh is corrupt: its lists add up to more than {} bytes, {} times the {} bytes of mesh data",
                      budget_, kMaxListBytesPerDataByte, dataLength_));
    }
    std::vector<uint8_t> raw;
    DH_TRY(r_.ReadBytes(raw, static_cast<size_t>(bytes)));
    out.resize(count);
    const uint8_t* p = raw.data();
    for (auto& rec : out) p += DecodeRecord(p, rec);
    return {};
  }

 private:
  StreamReader& r_;
  int64_t dataLength_;
  int64_t budget_;
  int64_t used_ = 0;
};

// Faces name their corners by index into the component's own lists, and the model builder takes
// those entries as they are; an index past its list would read outside it, so such a mesh is a
// fatal error.
template <class Index>
base::Status checkCorners(const std::vector<Index>& faces, size_t numVertices, size_t numNormals, const char* kind,
                  size_t component) {
  for (size_t f = 0; f < faces.size(); ++f) {
    const Index& x = faces[f];
    uint16_t corners[][2] = {{x.IndexVertex0, x.IndexNormal0}, {x.IndexVertex1, x.IndexNormal1},
                             {x.IndexVertex2, x.IndexNormal2}, {0, 0}};
    size_t numCorners = 3;
    if constexpr (requires { x.IndexVertex3; }) {
      corners[3][0] = x.IndexVertex3;
      corners[3][1] = x.IndexNormal3;
      numCorners = 4;
    }
    for (size_t k = 0; k < numCorners; ++k) {
      if (corners[k][0] >= numVertices) {
        return base::Unrecoverable(fmt::format("MD1 mesh is corrupt: {} {} of component {} names vertex {}, but there are {}",
                                           kind, f, component, corners[k][0], numVertices));
      }
      if (corners[k][1] >= numNormals) {
        return base::Unrecoverable(fmt::format("MD1 mesh is corrupt: {} {} of component {} names normal {}, but there are {}",
                                           kind, f, component, corners[k][1], numNormals));
      }
    }
  }
  return {};
}

}  // namespace

int64_t MD1DecodedBytes(const MD1Output& mesh) {
  auto bytes = [](const auto& list) { return static_cast<int64_t>(list.size() * sizeof(list[0])); };
  int64_t total = 0;
  for (const MD1Object& c : mesh.Components) {
    total += static_cast<int64_t>(sizeof(c)) + bytes(c.TriangleVertices) + bytes(c.TriangleNormals) +
             bytes(c.TriangleIndices) + bytes(c.TriangleTextures) + bytes(c.QuadVertices) + bytes(c.QuadNormals) +
             bytes(c.QuadIndices) + bytes(c.QuadTextures);
  }
  return total;
}

base::Result<MD1Output> LoadMD1Stream(const Window& source, int64_t length) {
  Window window = source.Sub(0, length);
  const int64_t dataLength = window.Length();
  StreamReader r(std::move(window));
  ListReader lists(r, dataLength);

  MD1Header header;
  DH_TRY(r.ReadData(header));
  std::vector<MD1ObjectHeader> objects;
  DH_TRY(lists.Read(objects, kListBase, header.NumObj / 2));

  MD1Output out;
  out.Components.resize(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    const MD1TrianglesHeader& t = objects[i].TriangleHeader;
    const MD1QuadsHeader& q = objects[i].QuadHeader;
    MD1Object& c = out.Components[i];
    DH_TRY(lists.Read(c.TriangleVertices, t.VertexOffset + kListBase, t.VertexCount));
    DH_TRY(lists.Read(c.TriangleNormals, t.NormalOffset + kListBase, t.NormalCount));
    DH_TRY(lists.Read(c.TriangleIndices, t.TriangleIndexOffset + kListBase, t.TriangleIndexCount));
    DH_TRY(lists.Read(c.TriangleTextures, t.TextureOffset + kListBase, t.TriangleIndexCount));
    DH_TRY(lists.Read(c.QuadVertices, q.VertexOffset + kListBase, q.VertexCount));
    DH_TRY(lists.Read(c.QuadNormals, q.NormalOffset + kListBase, q.NormalCount));
    DH_TRY(lists.Read(c.QuadIndices, q.QuadIndexOffset + kListBase, q.QuadIndexCount));
    DH_TRY(lists.Read(c.QuadTextures, q.TextureOffset + kListBase, q.QuadIndexCount));
    DH_TRY(checkCorners(c.TriangleIndices, c.TriangleVertices.size(), c.TriangleNormals.size(), "triangle", i));
    DH_TRY(checkCorners(c.QuadIndices, c.QuadVertices.size(), c.QuadNormals.size(), "quad", i));
    const int64_t end = int64_t{q.TextureOffset} + kListBase +
                        int64_t{q.QuadIndexCount} * static_cast<int64_t>(RecordSize<MD1QuadTexture>());
    out.NumBytes = std::max(out.NumBytes, end);
  }
  return out;
}

}  // namespace dh::fileio
