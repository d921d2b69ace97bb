/*
 * Turns glTF 2.0 files into the engine's model data: a still mesh becomes one MD1 part and a TIM,
 * a skinned one a PLD with animations, skeleton, parts and texture. The loaded file is reduced to
 * a flat list of triangles in engine units, a texture is made from the mesh's picture or its
 * colours, and the triangles are then written part by part. The jointed path first renumbers the
 * joints, and skeleton offsets, parts and frame angles all rely on that one order. What cannot be
 * converted ends the import with an error, while what is only simplified is gathered as notes.
 * Import options come either from models.json or from the command's arguments, and the command
 * also writes the result to disk.
 */
#include "content/gltf.hpp"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <fmt/format.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <nlohmann/json.hpp>

#include "base/colour15.hpp"
#include "content/room.hpp"
#include "fileio/md1.hpp"
#include "formats/md1_writer.hpp"
#include "formats/pld_writer.hpp"
#include "formats/png_io.hpp"
#include "formats/tim_writer.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

// The engine's limits.
constexpr int kMaxJoints = 255;          // joint numbers are bytes in the skeleton
constexpr int kMaxTextureSide = 256;     // texture coordinates are bytes
constexpr int kMaxVertices = 65535;      // vertex indices are 16-bit
constexpr double kFrameSeconds = 0.030;  // one animation frame on screen

// glTF (x, y, z) -> engine (z, -y, x): a turn, so shapes keep their handedness.
const glm::mat3 kToEngine(glm::vec3(0, 0, 1), glm::vec3(0, -1, 0), glm::vec3(1, 0, 0));  // columns

// The point (1, 2, 3) becomes (3, -2, 1): up is +y in glTF and -y in the engine.
glm::vec3 toEngine(const glm::vec3& v) { return kToEngine * v; }

// Folds clip names so that spelling variants meet: "Walk Forward" and "walk-forward" both give
// "walk_forward". The cast to unsigned char is needed because tolower is undefined for negative
// values.
std::string lower(std::string s) {
  for (char& c : s) c = (c == ' ' || c == '-') ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads an accessor's elements as floats (normalised integers scaled to 0..1, as glTF says).
std::vector<float> readFloats(const tinygltf::Model& m, int accessorIndex, int* components) {
  const tinygltf::Accessor& a = m.accessors.at(static_cast<size_t>(accessorIndex));
  const int n = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
  *components = n;
  // The result has count x n floats whatever happens below, so callers can index it by element;
  // whatever is not read stays 0.
  std::vector<float> out(a.count * static_cast<size_t>(n), 0.0f);
  // glTF defines an accessor without a buffer view as zeros.
  if (a.bufferView < 0) return out;
  const tinygltf::BufferView& v = m.bufferViews.at(static_cast<size_t>(a.bufferView));
  const tinygltf::Buffer& b = m.buffers.at(static_cast<size_t>(v.buffer));
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  // A stride of 0 means the elements are packed tightly, so three floats step by 12 bytes.
  const size_t stride = v.byteStride ? v.byteStride : static_cast<size_t>(size * n);
  for (size_t i = 0; i < a.count; ++i)
    for (int k = 0; k < n; ++k) {
      // With a stride of 32 and an accessor offset of 12, component 1 of float element 2 lies 12 +
      // 64 + 4 = 80 bytes into the view.
      const size_t at = v.byteOffset + a.byteOffset + i * stride + static_cast<size_t>(k * size);
      // A component that would reach past the end of the buffer is passed over and keeps its 0.
      if (at + static_cast<size_t>(size) > b.data.size()) continue;
      const unsigned char* p = &b.data[at];
      float f = 0;
      switch (a.componentType) {
        // Copied with memcpy, here and below, because the bytes need not be aligned for the wider
        // type.
        case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, p, 4); break;
        // Colours stored as normalised bytes turn 255 into 1.0, while joint numbers are not
        // normalised and keep their value.
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? p[0] / 255.0f : p[0]; break;
        case TINYGLTF_COMPONENT_TYPE_BYTE: f = static_cast<float>(static_cast<int8_t>(p[0])); break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t u;
          std::memcpy(&u, p, 2);
          f = a.normalized ? u / 65535.0f : u;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
          int16_t s;
          std::memcpy(&s, p, 2);
          f = s;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          uint32_t u;
          std::memcpy(&u, p, 4);
          f = static_cast<float>(u);
          break;
        }
        default: break;
      }
      out[i * static_cast<size_t>(n) + static_cast<size_t>(k)] = f;
    }
  return out;
}

// A node's transform relative to its parent. A full matrix takes precedence over the separate
// fields, and a field the node lacks counts as no move, no turn or a scale of 1.
glm::mat4 localMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    glm::mat4 m;
    // glTF and glm both store matrices column by column, so the sixteen numbers go over in order.
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
    return m;
  }
  glm::vec3 t(0), s(1);
  glm::quat r(1, 0, 0, 0);
  if (n.translation.size() == 3) t = {n.translation[0], n.translation[1], n.translation[2]};
  // glTF writes a quaternion as x, y, z, w, but glm's constructor takes w first.
  if (n.rotation.size() == 4) r = glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                            static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
  if (n.scale.size() == 3) s = {n.scale[0], n.scale[1], n.scale[2]};
  // Read from the right: scale first, then turn, then move, the order glTF prescribes.
  return glm::translate(glm::mat4(1), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1), s);
}

// A triangle of the file: positions in engine units, normals, texture coordinates, the colour
// it shows when there is no picture, and for each corner the joint it follows most.
struct Corner {
  glm::vec3 pos{0}, normal{0};
  // As the file has it, possibly outside 0..1; the wrapping is done in appendTriangles.
  glm::vec2 uv{0};
  // A position in the skin's joint list, neither a node number nor a part number. It stays 0 when
  // the mesh has no joints or weights.
  int joint = 0;
};
struct Triangle {
  std::array<Corner, 3> corners;
  // The mean over the corners of vertex colour times material colour. Without a picture it is the
  // key that finds the triangle's texel.
  glm::vec4 colour{1};
  int joint = 0;  // the part it goes with
};

// What readMesh hands to the texture and part steps. The picture pointer borrows from the
// importer's loaded model and is valid only as long as that is; a skin of -1 means the mesh is not
// skinned.
struct Mesh {
  std::vector<Triangle> triangles;
  const tinygltf::Image* picture = nullptr;  // the base colour picture, when the material has one
  int skin = -1, node = -1;
};

// Holds one import: the loaded file and the notes gathered on the way. Still and Jointed are the
// two entry points, and each calls Load itself before anything touches the model.
class Importer {
 public:
  explicit Importer(const ModelImport& o) : o_(o) {}

  base::Status Load() {
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    // Only the exact lower-case extension .glb selects the binary reader; any other name is read
    // as glTF's JSON text.
    const bool binary = fs::path(o_.file).extension() == ".glb";
    const bool ok = binary ? loader.LoadBinaryFromFile(&m_, &err, &warn, o_.file) : loader.LoadASCIIFromFile(&m_, &err, &warn, o_.file);
    if (!ok) return fail(err.empty() ? "cannot read it as glTF 2.0" : trim(err));
    if (!warn.empty()) notes_.push_back(trim(warn));
    return {};
  }

  // The whole mesh becomes a single part with its origin at zero, so the vertices keep their
  // distance from the scene's origin. The texture has to exist first, because appendTriangles
  // needs its size or its table of texels.
  base::Result<ImportedModel> Still() {
    DH_TRY(Load());
    DH_ASSIGN_OR_RETURN(Mesh mesh, readMesh(false));
    ImportedModel out;
    DH_ASSIGN_OR_RETURN(TextureMap tex, texture(mesh));
    std::vector<fileio::MD1Object> parts(1);
    DH_TRY(appendTriangles(parts[0], mesh.triangles, tex, glm::vec3(0)));
    out.md1 = WriteMD1(parts);
    out.tim = tex.tim;
    out.notes = notes_;
    return out;
  }

  // Builds the skeleton, the rigid parts and the frames from a skinned mesh. Joints carry two
  // numbers here: j, the place in the skin's list that vertices and bind matrices use, and i, the
  // engine's part number. `order` leads from i to j and `part` from j to i.
  base::Result<ImportedModel> Jointed() {
    DH_TRY(Load());
    DH_ASSIGN_OR_RETURN(Mesh mesh, readMesh(true));
    if (mesh.skin < 0) return fail("a player or character needs a skinned mesh (a skin with joints); this file's mesh has none");
    const tinygltf::Skin& skin = m_.skins[static_cast<size_t>(mesh.skin)];
    const size_t joints = skin.joints.size();
    if (joints == 0) return fail("the skin has no joints");
    if (joints > kMaxJoints) return fail(fmt::format("{} joints: the engine's skeletons have at most {}", joints, kMaxJoints));

    // Parents among the joints; the engine's part 0 is the root, and every part comes after its
    // parent, so the joints are renumbered breadth first from the root.
    std::map<int, size_t> jointOfNode;
    // Nodes name their children by node number, so a way back from node to joint is needed to find
    // parents.
    for (size_t j = 0; j < joints; ++j) jointOfNode[skin.joints[j]] = j;
    // -1 marks a joint without a parent joint. That includes a joint whose parent node is not
    // itself in the skin.
    std::vector<int> parent(joints, -1);
    for (size_t n = 0; n < m_.nodes.size(); ++n)
      for (int child : m_.nodes[n].children)
        if (jointOfNode.count(child) && jointOfNode.count(static_cast<int>(n)))
          parent[jointOfNode[child]] = static_cast<int>(jointOfNode[static_cast<int>(n)]);
    std::vector<size_t> roots;
    for (size_t j = 0; j < joints; ++j)
      if (parent[j] < 0) roots.push_back(j);
    // A node outside the skin standing between two joints also splits the tree, since the link
    // through it is not followed.
    if (roots.size() != 1)
      return fail(fmt::format("the skin's joints form {} trees; the engine's skeleton is one tree with one root", roots.size()));
    // The list grows while the loop walks it, which yields breadth-first order. With parents {2,
    // 0, -1} the root is joint 2 and the order becomes {2, 0, 1}.
    std::vector<size_t> order = {roots[0]};
    for (size_t i = 0; i < order.size(); ++i)
      for (size_t j = 0; j < joints; ++j)
        if (parent[j] == static_cast<int>(order[i])) order.push_back(j);
    // The inverse of `order`: {2, 0, 1} gives {1, 2, 0}, so joint 0 is part 1.
    std::vector<size_t> part(joints);
    for (size_t i = 0; i < order.size(); ++i) part[order[i]] = i;

    // Where each joint stands in the bind pose (its inverse bind matrix undone), in engine units.
    std::vector<glm::mat4> inverseBind(joints, glm::mat4(1));
    // Without matrices in the file every joint keeps the identity, as glTF says, and a list that
    // is too short leaves the identity for the remaining joints.
    if (skin.inverseBindMatrices >= 0) {
      int n = 0;
      const std::vector<float> f = readFloats(m_, skin.inverseBindMatrices, &n);
      for (size_t j = 0; j < joints && (j + 1) * 16 <= f.size(); ++j) inverseBind[j] = glm::make_mat4(&f[j * 16]);
    }
    std::vector<glm::vec3> at(joints);
    // The fourth column of the bind matrix is the joint's position. It gets the same turn and
    // scale as the vertices, so that both can be subtracted in appendTriangles.
    for (size_t j = 0; j < joints; ++j) at[j] = toEngine(glm::vec3(glm::inverse(inverseBind[j])[3])) * o_.scale;

    EMRSkeleton skeleton;
    skeleton.Children.resize(joints);
    for (size_t i = 0; i < joints; ++i) {
      const size_t j = order[i];
      // The root's offset is counted from the origin, the others from the parent: a parent at (0,
      // -900, 0) and a child at (0, -1400, 0) give (0, -500, 0).
      const glm::vec3 offset = parent[j] < 0 ? at[j] : at[j] - at[static_cast<size_t>(parent[j])];
      DH_ASSIGN_OR_RETURN(auto o16, int16s(offset, fmt::format("joint \"{}\"'s offset from its parent", jointName(skin, j))));
      // Pushed in part order, so the offset's index is the part number. Part numbers fit the byte
      // in Children because there are at most 255 joints.
      skeleton.Offsets.push_back({o16[0], o16[1], o16[2]});
      if (parent[j] >= 0) skeleton.Children[part[static_cast<size_t>(parent[j])]].push_back(static_cast<uint8_t>(i));
    }

    // Each triangle with the part of the joint most of its corners follow, in that joint's place.
    DH_ASSIGN_OR_RETURN(TextureMap tex, texture(mesh));
    std::vector<std::vector<Triangle>> byPart(joints);
    size_t split = 0;
    for (Triangle t : mesh.triangles) {
      // Corners following joints 4, 4 and 7 send the triangle to 4. With three different joints
      // the lowest number wins, as the map is sorted and max_element returns the first of equals.
      std::map<int, int> votes;
      for (const Corner& c : t.corners) ++votes[c.joint];
      const auto best = std::max_element(votes.begin(), votes.end(), [](auto& a, auto& b) { return a.second < b.second; });
      if (votes.size() > 1) ++split;
      if (best->first < 0 || static_cast<size_t>(best->first) >= joints) return fail("a vertex names a joint the skin does not have");
      byPart[part[static_cast<size_t>(best->first)]].push_back(t);
    }
    if (split > 0)
      notes_.push_back(fmt::format("{} triangle{} span joints: each moves with the joint most of its corners follow, as the "
                                   "engine's parts are rigid", split, split == 1 ? "" : "s"));
    std::vector<fileio::MD1Object> parts(joints);
    // Vertices are stored relative to the joint's bind position. The skeleton's offsets add up to
    // that same position along the chain, apart from rounding, so unturned parts reassemble the
    // mesh.
    for (size_t i = 0; i < joints; ++i) DH_TRY(appendTriangles(parts[i], byPart[i], tex, at[order[i]]));

    // Animations: each named clip sampled every frame the engine shows.
    std::map<std::string, int> wanted = o_.clips;
    if (wanted.empty())
      wanted = {{"walk", kAnimationWalkForward}, {"walk_forward", kAnimationWalkForward},
                {"walk_back", kAnimationWalkBackward}, {"walk_backward", kAnimationWalkBackward}};
    std::map<std::string, int> byName;
    // Both the table's names and the clips' names go through lower(), so they match regardless of
    // case, spaces or hyphens.
    for (const auto& [name, number] : wanted) byName[lower(name)] = number;
    std::vector<std::vector<fileio::EDDTableElement>> animations;
    std::set<std::string> used;
    for (const tinygltf::Animation& anim : m_.animations) {
      const auto it = byName.find(lower(anim.name));
      if (it == byName.end()) {
        notes_.push_back(fmt::format("clip \"{}\" is in no animation number (the content's table names {})", anim.name,
                                     tableText(wanted)));
        continue;
      }
      used.insert(it->first);
      if (it->second < 0 || it->second > 255) return fail(fmt::format("clip \"{}\": animation numbers are 0-255", anim.name));
      // The index in this list is the animation number. Growing it for number 5 makes six entries,
      // and numbers no clip fills stay as empty lists.
      if (static_cast<size_t>(it->second) >= animations.size()) animations.resize(static_cast<size_t>(it->second) + 1);
      // All clips share the skeleton's one frame list: the call appends its frames there and
      // records their numbers in this animation's own list.
      DH_TRY(sampleClip(anim, skin, order, parent, inverseBind, skeleton, animations[static_cast<size_t>(it->second)]));
    }
    if (skeleton.Frames.size() > 4095) return fail(fmt::format("{} animation frames: the engine numbers at most 4096", skeleton.Frames.size()));
    if (animations.empty()) notes_.push_back("no clip named in the table: the model stands still when the player walks");
    ImportedModel out;
    // The texture is returned on its own as well as inside the PLD.
    out.tim = tex.tim;
    out.pld = WritePLD(WriteEDD(animations), WriteEMR(skeleton), WriteMD1(parts), tex.tim);
    out.notes = notes_;
    return out;
  }

 private:
  base::Error fail(const std::string& message) const { return base::Error(fmt::format("{}: {}", o_.file, message)); }

  static std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }

  // Gives text such as "idle" = 4, "walk" = 1, sorted by name because the table is a map.
  static std::string tableText(const std::map<std::string, int>& table) {
    std::string out;
    for (const auto& [name, number] : table) out += fmt::format("{}\"{}\" = {}", out.empty() ? "" : ", ", name, number);
    return out;
  }

  // For error messages only: a joint without a name is given by its number in the skin.
  std::string jointName(const tinygltf::Skin& skin, size_t j) const {
    const std::string& n = m_.nodes.at(static_cast<size_t>(skin.joints[j])).name;
    return n.empty() ? fmt::format("{}", j) : n;
  }

  // Rounds to the nearest whole unit and tests the rounded value, so 32767.4 passes as 32767 and
  // 32767.6 is refused. `what` opens the error message and should name the thing measured.
  base::Result<std::array<int16_t, 3>> int16s(const glm::vec3& v, const std::string& what) const {
    std::array<int16_t, 3> out{};
    for (int k = 0; k < 3; ++k) {
      const long r = std::lround(v[k]);
      if (r < -32768 || r > 32767)
        return fail(fmt::format("{} is {:.0f} units along an axis; the engine's coordinates are 16-bit (-32768 to 32767): "
                                "a smaller --scale brings it in", what, v[k]));
      out[static_cast<size_t>(k)] = static_cast<int16_t>(r);
    }
    return out;
  }

  // The first node with a mesh (with a skin, when one is wanted and there is one).
  base::Result<Mesh> readMesh(bool jointed) {
    int nodeIndex = -1;
    for (size_t n = 0; n < m_.nodes.size(); ++n) {
      if (m_.nodes[n].mesh < 0) continue;
      // A held node is replaced at most once, when it has no skin and a later one does; after that
      // the last condition is false for good.
      if (nodeIndex < 0 || (jointed && m_.nodes[n].skin >= 0 && m_.nodes[static_cast<size_t>(nodeIndex)].skin < 0))
        nodeIndex = static_cast<int>(n);
    }
    if (nodeIndex < 0) return fail("the file has no mesh");
    Mesh mesh;
    mesh.node = nodeIndex;
    const tinygltf::Node& node = m_.nodes[static_cast<size_t>(nodeIndex)];
    mesh.skin = node.skin;
    // A still mesh stands where its node puts it in the scene; a skinned one where its skin does.
    glm::mat4 place(1);
    if (mesh.skin < 0) {
      // Walks down from a scene root, multiplying the transforms on the way, and stops at the
      // wanted node. It is a std::function so that it can call itself. A node that no scene
      // reaches leaves `place` as the identity.
      std::function<bool(int, glm::mat4)> find = [&](int n, glm::mat4 m) {
        m = m * localMatrix(m_.nodes[static_cast<size_t>(n)]);
        if (n == nodeIndex) {
          place = m;
          return true;
        }
        for (int c : m_.nodes[static_cast<size_t>(n)].children)
          if (find(c, m)) return true;
        return false;
      };
      for (const tinygltf::Scene& s : m_.scenes)
        for (int root : s.nodes) find(root, glm::mat4(1));
    }
    // Normals need the inverse transpose to stay perpendicular under uneven scaling: where x is
    // stretched by 2, a normal's x shrinks by half. For a skinned mesh this is the identity.
    const glm::mat3 normalPlace = glm::transpose(glm::inverse(glm::mat3(place)));
    const tinygltf::Mesh& gm = m_.meshes[static_cast<size_t>(node.mesh)];
    for (const tinygltf::Primitive& p : gm.primitives) {
      // -1 is tinygltf's value for a mode that was never set, and glTF's default mode is
      // triangles.
      if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
        return fail(fmt::format("mesh \"{}\" has a primitive of mode {}: only triangles are read", gm.name, p.mode));
      // Gives the accessor number of a vertex attribute, or -1 when the primitive lacks it.
      const auto attr = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
      };
      if (attr("POSITION") < 0) return fail(fmt::format("mesh \"{}\" has a primitive without positions", gm.name));
      int n = 0;
      const std::vector<float> pos = readFloats(m_, attr("POSITION"), &n);
      // The number of vertices, from three floats each. The other attribute arrays are indexed by
      // the same vertex numbers.
      const size_t count = pos.size() / 3;
      std::vector<float> nrm, uv, col, jnt, wgt;
      int nc = 0, uc = 0, cc = 0, jc = 0, wc = 0;
      if (attr("NORMAL") >= 0) nrm = readFloats(m_, attr("NORMAL"), &nc);
      if (attr("TEXCOORD_0") >= 0) uv = readFloats(m_, attr("TEXCOORD_0"), &uc);
      if (attr("COLOR_0") >= 0) col = readFloats(m_, attr("COLOR_0"), &cc);
      if (attr("JOINTS_0") >= 0) jnt = readFloats(m_, attr("JOINTS_0"), &jc);
      if (attr("WEIGHTS_0") >= 0) wgt = readFloats(m_, attr("WEIGHTS_0"), &wc);
      std::vector<size_t> idx;
      if (p.indices >= 0) {
        int ic = 0;
        for (float f : readFloats(m_, p.indices, &ic)) idx.push_back(static_cast<size_t>(f));
      } else {
        // Without indices the vertices are used in stored order, three to a triangle.
        for (size_t i = 0; i < count; ++i) idx.push_back(i);
      }
      glm::vec4 factor(1);
      const tinygltf::Image* picture = nullptr;
      if (p.material >= 0) {
        const tinygltf::Material& mat = m_.materials[static_cast<size_t>(p.material)];
        const auto& f = mat.pbrMetallicRoughness.baseColorFactor;
        if (f.size() == 4) factor = {f[0], f[1], f[2], f[3]};
        const int t = mat.pbrMetallicRoughness.baseColorTexture.index;
        if (t >= 0 && m_.textures[static_cast<size_t>(t)].source >= 0)
          picture = &m_.images[static_cast<size_t>(m_.textures[static_cast<size_t>(t)].source)];
      }
      // The first picture met in primitive order is kept. Primitives that name a different one
      // keep their own texture coordinates, which are then applied to the first picture.
      if (picture) {
        if (mesh.picture && mesh.picture != picture)
          notes_.push_back("the mesh has more than one base colour picture: the first is used for all of it");
        if (!mesh.picture) mesh.picture = picture;
      }
      // Only whole triples count: seven indices give two triangles and the last one is dropped.
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        Triangle t;
        glm::vec4 colour(0);
        for (int k = 0; k < 3; ++k) {
          const size_t v = idx[i + static_cast<size_t>(k)];
          // Has to come before the lookups below, which use v as an index into the attribute
          // arrays.
          if (v >= count) return fail("a triangle names a vertex the mesh does not have");
          Corner& c = t.corners[static_cast<size_t>(k)];
          const glm::vec3 gp = glm::vec3(place * glm::vec4(pos[3 * v], pos[3 * v + 1], pos[3 * v + 2], 1));
          // The node's placement happens in glTF space, then comes the turn to engine axes, then
          // the scale. Normals below get the first two but not the import scale, since only their
          // direction matters.
          c.pos = toEngine(gp) * o_.scale;
          if (!nrm.empty()) c.normal = toEngine(glm::normalize(normalPlace * glm::vec3(nrm[3 * v], nrm[3 * v + 1], nrm[3 * v + 2])));
          if (!uv.empty()) c.uv = {uv[static_cast<size_t>(uc) * v], uv[static_cast<size_t>(uc) * v + 1]};
          glm::vec4 vc(1);
          // Only three components are taken and alpha is set to 1, so RGB and RGBA vertex colours
          // both work.
          if (!col.empty()) vc = {col[static_cast<size_t>(cc) * v], col[static_cast<size_t>(cc) * v + 1], col[static_cast<size_t>(cc) * v + 2], 1};
          colour += vc * factor;
          if (!jnt.empty() && !wgt.empty()) {
            // Picks the heaviest of the vertex's joints. The comparison is strict, so weights 0.4,
            // 0.4, 0.2 keep the first.
            int best = 0;
            for (int w = 1; w < std::min(jc, wc); ++w)
              if (wgt[static_cast<size_t>(wc) * v + static_cast<size_t>(w)] > wgt[static_cast<size_t>(wc) * v + static_cast<size_t>(best)]) best = w;
            c.joint = static_cast<int>(jnt[static_cast<size_t>(jc) * v + static_cast<size_t>(best)]);
          }
        }
        // One colour for the whole triangle: two red corners and a blue one give about (0.67, 0,
        // 0.33).
        t.colour = colour / 3.0f;
        if (nrm.empty()) {
          // A file without normals gets flat shading from the triangle's own plane. A triangle
          // without area has no plane, and normalising a zero vector would give NaN, so its normal
          // points straight up, which is -y here.
          const glm::vec3 n3 = glm::cross(t.corners[1].pos - t.corners[0].pos, t.corners[2].pos - t.corners[0].pos);
          for (Corner& c : t.corners) c.normal = glm::length(n3) > 0 ? glm::normalize(n3) : glm::vec3(0, -1, 0);
        }
        mesh.triangles.push_back(t);
      }
    }
    if (mesh.triangles.empty()) return fail("the mesh has no triangles");
    return mesh;
  }

  // The finished TIM and how to address it. With a picture, texture coordinates are scaled by
  // width and height; without one, texelOf gives the texel for a colour key.
  struct TextureMap {
    std::vector<uint8_t> tim;
    int width = 0, height = 0;
    bool picture = false;
    std::map<uint32_t, glm::ivec2> texelOf;  // flat colours: colour -> texel
  };

  // Packs a colour into 24 bits with red lowest and without alpha: (1, 0.5, 0) becomes 0x0080FF.
  // The texture builder and appendTriangles must both use this key, or the lookup of a texel would
  // fail.
  static uint32_t colourKey(glm::vec4 c) {
    auto b = [](float f) { return static_cast<uint32_t>(std::clamp(std::lround(f * 255.0f), 0L, 255L)); };
    return b(c.r) | b(c.g) << 8 | b(c.b) << 16;
  }

  // Makes the one texture that all parts share, either from the mesh's picture or as a 16 x 16
  // palette of the triangles' flat colours.
  base::Result<TextureMap> texture(const Mesh& mesh) {
    TextureMap t;
    Picture16 p;
    if (mesh.picture) {
      const tinygltf::Image& img = *mesh.picture;
      std::vector<uint8_t> rgba;
      int w = img.width, h = img.height;
      // Pixels the loader has already decoded are used directly when they have 8 bits and at least
      // three components; a missing alpha becomes 255.
      if (!img.image.empty() && img.component >= 3 && img.bits == 8) {
        rgba.resize(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
          for (int k = 0; k < 4; ++k)
            rgba[i * 4 + static_cast<size_t>(k)] = k < img.component ? img.image[i * static_cast<size_t>(img.component) + static_cast<size_t>(k)] : 255;
      } else {
        // Otherwise the picture is read as a PNG, its path taken relative to the model file.
        auto png = LoadPNG((fs::path(o_.file).parent_path() / img.uri).string());
        if (!png) return fail(fmt::format("its base colour picture: {}", png.error().message));
        w = png->Width;
        h = png->Height;
        rgba = png->Pixels;
      }
      // Tested after both ways of loading, since only then is the size final. A side of 256 is the
      // most that coordinates 0 to 255 can reach.
      if (w > kMaxTextureSide || h > kMaxTextureSide)
        return fail(fmt::format("the base colour picture is {} x {}; the engine maps textures of at most {} x {}: scale it down",
                                w, h, kMaxTextureSide, kMaxTextureSide));
      if (w % 2 != 0) return fail(fmt::format("the base colour picture is {} pixels wide: an 8-bit TIM needs an even width", w));
      p.Width = w;
      p.Height = h;
      for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        p.Pixels.push_back(base::PackOpaqueColour15(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]));
      t.picture = true;
    } else {
      // One texel a colour: the materials' base colours times the vertices' colours.
      std::set<uint32_t> colours;
      for (const Triangle& tri : mesh.triangles) colours.insert(colourKey(tri.colour));
      // The limit is the 16 x 16 grid below, which holds one colour in each texel.
      if (colours.size() > 256) return fail(fmt::format("{} colours without a picture: at most 256", colours.size()));
      p.Width = 16;
      p.Height = 16;
      p.Pixels.assign(256, base::PackOpaqueColour15(255, 255, 255));
      int k = 0;
      for (uint32_t c : colours) {
        // Colour number 18 lands at column 2, row 1. The set is sorted, so the same colours give
        // the same layout each time.
        const glm::ivec2 texel(k % 16, k / 16);
        t.texelOf[c] = texel;
        p.Pixels[static_cast<size_t>(texel.y * 16 + texel.x)] = base::PackOpaqueColour15(c & 255, (c >> 8) & 255, (c >> 16) & 255);
        ++k;
      }
    }
    t.width = p.Width;
    t.height = p.Height;
    t.tim = WriteTIM(p, 8, 1);
    return t;
  }

  // The triangles as one part, their corners relative to the part's joint at `origin`.
  base::Status appendTriangles(fileio::MD1Object& obj, const std::vector<Triangle>& tris, const TextureMap& tex, glm::vec3 origin) {
    // Every triangle gets three vertices and three normals of its own, so a part of N triangles
    // has 3N of each and nothing is shared.
    for (const Triangle& t : tris) {
      fileio::MD1TriangleIndex idx;
      fileio::MD1TriangleTexture tt;
      std::array<glm::ivec2, 3> uvs;
      for (size_t k = 0; k < 3; ++k) {
        const Corner& c = t.corners[k];
        DH_ASSIGN_OR_RETURN(auto v, int16s(c.pos - origin, "a vertex"));
        obj.TriangleVertices.push_back({v[0], v[1], v[2], 0});
        // Normals are fixed-point numbers with 4096 for 1.0, so straight up, (0, -1, 0), is stored
        // as (0, -4096, 0).
        const glm::vec3 n = c.normal * 4096.0f;
        obj.TriangleNormals.push_back({static_cast<int16_t>(std::lround(n.x)), static_cast<int16_t>(std::lround(n.y)),
                                       static_cast<int16_t>(std::lround(n.z)), 0});
        if (tex.picture) {
          // Coordinates outside 0..1 repeat the picture: on a width of 128, both 1.25 and 0.25
          // give column 32, and -0.25 gives 96. The clamp catches a tiny negative value that
          // rounds to exactly 1.0 here and would land one column past the edge.
          const float u = c.uv.x - std::floor(c.uv.x), vv = c.uv.y - std::floor(c.uv.y);
          uvs[k] = {std::clamp(static_cast<int>(u * tex.width), 0, tex.width - 1),
                    std::clamp(static_cast<int>(vv * tex.height), 0, tex.height - 1)};
        } else {
          // All three corners get the same texel, which makes the triangle one flat colour. The
          // key is present because texture() entered the colour of every triangle of the mesh.
          uvs[k] = tex.texelOf.at(colourKey(t.colour));
        }
      }
      // Tested before the narrowing below. The limit of 65535 allows 21845 triangles, whose last
      // vertex has index 65534.
      if (obj.TriangleVertices.size() > kMaxVertices)
        return fail(fmt::format("more than {} vertices in one part: the engine's indices are 16-bit", kMaxVertices));
      const uint16_t base = static_cast<uint16_t>(obj.TriangleVertices.size() - 3);
      // Vertices and normals are pushed in pairs, so one index serves both lists.
      idx.IndexVertex0 = idx.IndexNormal0 = base;
      idx.IndexVertex1 = idx.IndexNormal1 = static_cast<uint16_t>(base + 1);
      idx.IndexVertex2 = idx.IndexNormal2 = static_cast<uint16_t>(base + 2);
      tt.U0 = static_cast<uint8_t>(uvs[0].x);
      tt.V0 = static_cast<uint8_t>(uvs[0].y);
      tt.U1 = static_cast<uint8_t>(uvs[1].x);
      tt.V1 = static_cast<uint8_t>(uvs[1].y);
      tt.U2 = static_cast<uint8_t>(uvs[2].x);
      tt.V2 = static_cast<uint8_t>(uvs[2].y);
      obj.TriangleIndices.push_back(idx);
      obj.TriangleTextures.push_back(tt);
    }
    return {};
  }

  // The clip's pose every engine frame: each joint's turn from the bind pose, relative to its
  // parent's, as the engine's three angles.
  base::Status sampleClip(const tinygltf::Animation& anim, const tinygltf::Skin& skin, const std::vector<size_t>& order,
                          const std::vector<int>& parent, const std::vector<glm::mat4>& inverseBind, EMRSkeleton& skeleton,
                          std::vector<fileio::EDDTableElement>& frames) {
    // The latest key time of any sampler decides the clip's length. A clip without keys has length
    // 0 and still gives one frame.
    float length = 0;
    bool moves = false;
    for (const tinygltf::AnimationSampler& s : anim.samplers) {
      int n = 0;
      for (float t : readFloats(m_, s.input, &n)) length = std::max(length, t);
    }
    for (const tinygltf::AnimationChannel& c : anim.channels) moves = moves || c.target_path == "translation" || c.target_path == "scale";
    if (moves)
      notes_.push_back(fmt::format("clip \"{}\" moves or scales joints: the engine's parts keep their lengths, so only the turns are kept",
                                   anim.name));
    // Every frame that starts before the clip ends (a clip of 1.2 s is 40 frames of 30 ms).
    const int count = std::max(1, static_cast<int>(std::ceil(length / kFrameSeconds - 1e-4)));
    const size_t joints = skin.joints.size();
    for (int f = 0; f < count; ++f) {
      const float time = static_cast<float>(f * kFrameSeconds);
      // Every node's own place at this time: the file's, with the clip's channels over it.
      std::vector<glm::vec3> trans(m_.nodes.size()), scales(m_.nodes.size());
      std::vector<glm::quat> rots(m_.nodes.size());
      for (size_t n = 0; n < m_.nodes.size(); ++n) {
        const tinygltf::Node& node = m_.nodes[n];
        trans[n] = node.translation.size() == 3 ? glm::vec3(node.translation[0], node.translation[1], node.translation[2]) : glm::vec3(0);
        scales[n] = node.scale.size() == 3 ? glm::vec3(node.scale[0], node.scale[1], node.scale[2]) : glm::vec3(1);
        rots[n] = node.rotation.size() == 4 ? glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                                        static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]))
                                            : glm::quat(1, 0, 0, 0);
      }
      for (const tinygltf::AnimationChannel& c : anim.channels) {
        // A rotation channel replaces the node's own turn; the other kinds are skipped.
        if (c.target_node < 0 || c.target_path != "rotation") continue;
        const tinygltf::AnimationSampler& s = anim.samplers[static_cast<size_t>(c.sampler)];
        int n1 = 0, n2 = 0;
        const std::vector<float> times = readFloats(m_, s.input, &n1), values = readFloats(m_, s.output, &n2);
        if (times.empty() || n2 != 4) continue;
        // Cubic splines store three values for each key, in-tangent, value and out-tangent, and
        // the middle one is taken. For key 2 that is float (2 x 3 + 1) x 4 = 28. The tangents are
        // not used: such clips are blended like linear ones.
        const size_t cubic = s.interpolation == "CUBICSPLINE" ? 3 : 1;
        auto value = [&](size_t k) {
          const size_t at = (k * cubic + (cubic == 3 ? 1 : 0)) * 4;
          return glm::quat(values[at + 3], values[at], values[at + 1], values[at + 2]);
        };
        // Ends at the last key that is not later than `time`; after the final key it stays there.
        // With keys at 0, 0.5 and 1.0, time 0.6 gives k = 1 and a blend of 0.2.
        size_t k = 0;
        while (k + 1 < times.size() && times[k + 1] <= time) ++k;
        glm::quat q = value(k);
        // The test on time also covers the stretch before the first key, where the blend would be
        // negative: the first pose is held instead.
        if (k + 1 < times.size() && time > times[k] && s.interpolation != "STEP") {
          const float a = (time - times[k]) / (times[k + 1] - times[k]);
          q = glm::slerp(value(k), value(k + 1), a);
        }
        // The matrix made from the quaternion is a pure turn only if its length is 1.
        rots[static_cast<size_t>(c.target_node)] = glm::normalize(q);
      }
      // World matrices of the joints' nodes, from the scene's roots.
      std::vector<glm::mat4> world(m_.nodes.size(), glm::mat4(1));
      // Parents are placed before their children, whose matrices build on them. Every node takes
      // part, not just the joints, because a joint may hang below ordinary nodes.
      std::function<void(int, glm::mat4)> walk = [&](int n, glm::mat4 m) {
        const size_t u = static_cast<size_t>(n);
        world[u] = m * glm::translate(glm::mat4(1), trans[u]) * glm::mat4_cast(rots[u]) * glm::scale(glm::mat4(1), scales[u]);
        for (int c : m_.nodes[u].children) walk(c, world[u]);
      };
      for (const tinygltf::Scene& s : m_.scenes)
        for (int root : s.nodes) walk(root, glm::mat4(1));
      // Each joint's turn away from the bind pose, in engine space; then relative to its parent.
      std::vector<glm::mat3> turn(joints);
      for (size_t j = 0; j < joints; ++j) {
        // This product carries a point from the bind pose to the current pose, so a joint standing
        // exactly in its bind pose gives the identity and no turn.
        const glm::mat3 r = glm::mat3(world[static_cast<size_t>(skin.joints[j])] * inverseBind[j]);
        // Columns normalised: a scaled joint keeps only its turn.
        glm::mat3 pure(glm::normalize(r[0]), glm::normalize(r[1]), glm::normalize(r[2]));
        // Expresses the glTF turn in engine axes: back to glTF, turn, forward again. The transpose
        // serves as the inverse because kToEngine is itself a turn.
        turn[j] = kToEngine * pure * glm::transpose(kToEngine);
      }
      EMRFrameData frame;
      frame.Angles.resize(joints);
      for (size_t i = 0; i < joints; ++i) {
        const size_t j = order[i];
        // The transpose undoes the parent's turn. A parent at 30 degrees and a child at 50 about
        // the same axis leave 20 for the child; the root keeps its full turn.
        const glm::mat3 local = parent[j] < 0 ? turn[j] : glm::transpose(turn[static_cast<size_t>(parent[j])]) * turn[j];
        // The engine turns a part by X, then Y, then Z (R = Rx Ry Rz); glm matrices are columns.
        const float sy = std::clamp(local[2][0], -1.0f, 1.0f);
        // In Rx Ry Rz the top right element is sin(y) alone, and the other two angles follow from
        // elements that share the factor cos(y), which cancels in atan2. The clamp before this
        // keeps rounding such as 1.0000001 from making asin return NaN.
        const float ay = std::asin(sy);
        const float ax = std::atan2(-local[2][1], local[2][2]);
        const float az = std::atan2(-local[1][0], local[0][0]);
        // Indexed by part number, like the skeleton's offsets.
        frame.Angles[i] = {RadiansToFrameAngle(ax), RadiansToFrameAngle(ay), RadiansToFrameAngle(az)};
      }
      // The number is taken before the push, so it is the index of the frame added next: after 40
      // frames of earlier clips, this clip starts at 40.
      frames.push_back({static_cast<int>(skeleton.Frames.size()), 0});
      skeleton.Frames.push_back(frame);
    }
    return {};
  }

  // A reference, so the caller's options must outlive the importer.
  const ModelImport& o_;
  tinygltf::Model m_;
  std::vector<std::string> notes_;
};

// A path that cannot be opened leaves the stream failed; the write then does nothing and the
// result is false.
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// The comparison is case-sensitive and takes in the dot.
bool IsModelFile(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  return ext == ".gltf" || ext == ".glb";
}

// Reads the import options for the player's model but does not import anything. Content without a
// models.json is valid and gives the default result, with no player model set.
base::Result<ContentModels> LoadContentModels(const std::string& contentDir) {
  ContentModels out;
  const fs::path path = fs::path(contentDir) / "models.json";
  if (!fs::exists(path)) return out;
  std::ifstream in(path, std::ios::binary);
  // The text is kept whole because the error paths below work out line numbers from it.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    int line = 1;
    // Called before the error is formatted because it also fills in `line`, which the format call
    // then prints.
    const std::string message = JsonSyntaxMessage(text, e.byte, e.what(), &line);
    return base::Error(fmt::format("{}:{}: {}", path.string(), line, message));
  }
  // A missing "model" or a value of the wrong type makes the json library throw, and the one
  // handler below turns either into an error with a line.
  try {
    if (j.contains("player")) {
      const nlohmann::json& p = j["player"];
      out.player = true;
      out.playerModel.file = (fs::path(contentDir) / p.at("model").get<std::string>()).string();
      // glTF measures in metres, so the default makes one metre 1000 engine units: a figure 1.8 m
      // tall becomes 1800.
      out.playerModel.scale = p.value("scale", 1000.0f);
      for (const auto& [name, number] : p.value("clips", nlohmann::json::object()).items())
        out.playerModel.clips[name] = number.get<int>();
    }
  } catch (const nlohmann::json::exception& e) {
    const size_t at = text.find("\"player\"");
    const int line = at == std::string::npos ? 1 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    return base::Error(fmt::format("{}:{}: {}", path.string(), line, JsonValueMessage(e.what())));
  }
  return out;
}

base::Result<ImportedModel> ImportJointedModel(const ModelImport& options) { return Importer(options).Jointed(); }

// A skinned mesh is accepted here too: it comes out as one rigid part in its stored pose.
base::Result<ImportedModel> ImportStillModel(const ModelImport& options) { return Importer(options).Still(); }

// Returns the process exit code, 0 or 1. Errors go to stderr, while notes and the names of the
// files written go to stdout. An empty `scale` or `clips` leaves the defaults in force.
int ImportModelCommand(const std::string& file, const std::string& as, const std::string& out, const std::string& clips,
                       const std::string& scale) {
  ModelImport o;
  o.file = file;
  if (!scale.empty()) {
    try {
      o.scale = std::stof(scale);
    } catch (...) {
      std::fprintf(stderr, "duskhaven-forge: import-model: --scale needs a number, got '%s'\n", scale.c_str());
      return 1;
    }
  }
  // NAME=N,NAME=N
  for (size_t at = 0; at < clips.size();) {
    size_t comma = clips.find(',', at);
    // The last item has no comma and runs to the end of the text. In "walk=1,run=2" the first
    // comma is at 6, so the next item starts at 7, and after the second item `at` is 13, past the
    // end.
    if (comma == std::string::npos) comma = clips.size();
    const std::string item = clips.substr(at, comma - at);
    const size_t eq = item.find('=');
    int n = -1;
    if (eq != std::string::npos) n = std::atoi(item.c_str() + eq + 1);
    if (eq == std::string::npos || n < 0) {
      std::fprintf(stderr, "duskhaven-forge: import-model: --clips takes NAME=NUMBER,...; got '%s'\n", item.c_str());
      return 1;
    }
    // The name is stored as typed and folded later, in Jointed. If it is given twice, the later
    // number replaces the earlier.
    o.clips[item.substr(0, eq)] = n;
    at = comma + 1;
  }
  // The kind is settled before the model is read, so a wrong --as costs no import.
  const bool jointed = as == "player" || as == "character";
  if (!jointed && as != "item" && as != "door") {
    std::fprintf(stderr, "duskhaven-forge: import-model: --as takes player, character, item or door, not '%s'\n", as.c_str());
    return 1;
  }
  auto model = jointed ? ImportJointedModel(o) : ImportStillModel(o);
  if (!model) {
    std::fprintf(stderr, "%s\n", model.error().message.c_str());
    return 1;
  }
  for (const std::string& n : model->notes) std::printf("%s: note: %s\n", file.c_str(), n.c_str());
  if (jointed) {
    // For a jointed model `out` is the complete file name; for a still one it is a stem, to which
    // the loop below adds the extensions.
    if (!writeBytes(out, model->pld)) {
      std::fprintf(stderr, "duskhaven-forge: %s: cannot write\n", out.c_str());
      return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", out.c_str(), model->pld.size());
    return 0;
  }
  // A stem of "lamp" gives lamp.md1 and lamp.tim. The pairs hold pointers so the byte vectors are
  // not copied. If the second write fails, the first file stays on disk.
  for (const auto& [path, bytes] : {std::pair{out + ".md1", &model->md1}, std::pair{out + ".tim", &model->tim}}) {
    if (!writeBytes(path, *bytes)) {
      std::fprintf(stderr, "duskhaven-forge: %s: cannot write\n", path.c_str());
      return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes->size());
  }
  return 0;
}

}  // namespace dh::forge
