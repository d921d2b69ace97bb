#include "content/models.hpp"

#include <array>
#include <cmath>

#include "base/colour15.hpp"
#include "formats/md1_writer.hpp"
#include "formats/pld_writer.hpp"

namespace dh::forge {

namespace {

constexpr uint16_t rgb15(uint8_t r, uint8_t g, uint8_t b) { return base::PackOpaqueColour15(r, g, b); }

void fillRect(Picture16& p, int x0, int y0, int x1, int y1, uint16_t c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) p.Pixels[static_cast<size_t>(y) * p.Width + x] = c;
}

// Faces in AppendBox order: -X, +X, -Y (top), +Y (bottom), -Z, +Z.
enum Face { kBack = 0, kFront = 1, kTop = 2, kBottom = 3, kLeft = 4, kRight = 5 };

}  // namespace

void AppendBox(fileio::MD1Object& obj, int x0, int y0, int z0, int x1, int y1, int z1, const UVRect faces[6],
               int strip) {
  const uint16_t base = static_cast<uint16_t>(obj.QuadVertices.size());
  const uint16_t nbase = static_cast<uint16_t>(obj.QuadNormals.size());
  auto v = [&](int x, int y, int z) {
    obj.QuadVertices.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z), 0});
  };
  // Corner k: bit 0 -> x1, bit 1 -> y1, bit 2 -> z1.
  for (int k = 0; k < 8; ++k) v(k & 1 ? x1 : x0, k & 2 ? y1 : y0, k & 4 ? z1 : z0);
  const int16_t n = 4096;
  const std::array<std::array<int16_t, 3>, 6> normals = {{{-n, 0, 0}, {n, 0, 0}, {0, -n, 0}, {0, n, 0}, {0, 0, -n}, {0, 0, n}}};
  for (const auto& nn : normals) obj.QuadNormals.push_back({nn[0], nn[1], nn[2], 0});
  // Each face as (top-left, top-right, bottom-left, bottom-right) seen from outside, "up" being -Y
  // for the side faces; the mesh builder splits a quad into (0,1,3) and (0,2,3).
  // Side faces run top (-Y) to bottom (+Y): corners 0/1 have y0 for those with bit 1 clear.
  const std::array<std::array<int, 4>, 6> sideCorners = {{
      {4, 0, 6, 2},
      {1, 5, 3, 7},
      {4, 5, 0, 1},
      {2, 3, 6, 7},
      {0, 1, 2, 3},
      {5, 4, 7, 6},
  }};
  for (int f = 0; f < 6; ++f) {
    const auto& c = sideCorners[f];
    fileio::MD1QuadIndex qi;
    qi.IndexNormal0 = qi.IndexNormal1 = qi.IndexNormal2 = qi.IndexNormal3 = static_cast<uint16_t>(nbase + f);
    qi.IndexVertex0 = static_cast<uint16_t>(base + c[0]);
    qi.IndexVertex1 = static_cast<uint16_t>(base + c[1]);
    qi.IndexVertex2 = static_cast<uint16_t>(base + c[2]);
    qi.IndexVertex3 = static_cast<uint16_t>(base + c[3]);
    obj.QuadIndices.push_back(qi);
    const UVRect& r = faces[f];
    fileio::MD1QuadTexture qt;
    qt.U0 = static_cast<uint8_t>(r.u0);
    qt.V0 = static_cast<uint8_t>(r.v0);
    qt.U1 = static_cast<uint8_t>(r.u1);
    qt.V1 = static_cast<uint8_t>(r.v0);
    qt.U2 = static_cast<uint8_t>(r.u0);
    qt.V2 = static_cast<uint8_t>(r.v1);
    qt.U3 = static_cast<uint8_t>(r.u1);
    qt.V3 = static_cast<uint8_t>(r.v1);
    qt.ClutId = static_cast<uint16_t>(strip);
    qt.Page = static_cast<uint16_t>(strip);
    obj.QuadTextures.push_back(qt);
  }
}

std::vector<uint8_t> BuildPlayerModel() {
  // Texture: 128 x 64, two palettes. Strip 0 (columns 0-63) holds the clothes, strip 1 (64-127)
  // skin and hair; faces pick their strip with Page.
  Picture16 tex;
  tex.Width = 128;
  tex.Height = 64;
  tex.Pixels.assign(128 * 64, rgb15(40, 40, 40));
  const uint16_t coat = rgb15(46, 78, 60), coatDark = rgb15(28, 50, 38), trousers = rgb15(70, 56, 40);
  const uint16_t boots = rgb15(30, 22, 18), belt = rgb15(90, 60, 30), buttons = rgb15(200, 170, 80);
  fillRect(tex, 0, 0, 32, 32, coat);          // coat
  fillRect(tex, 0, 0, 32, 3, coatDark);       // collar
  for (int y = 6; y < 30; y += 6) fillRect(tex, 15, y, 17, y + 2, buttons);
  fillRect(tex, 0, 28, 32, 32, belt);
  fillRect(tex, 32, 0, 64, 32, coatDark);     // sleeves
  fillRect(tex, 0, 32, 32, 64, trousers);     // trousers
  fillRect(tex, 32, 32, 64, 64, boots);       // boots
  const uint16_t skin = rgb15(226, 180, 140), hair = rgb15(70, 40, 24), eye = rgb15(30, 30, 60);
  const uint16_t mouth = rgb15(150, 70, 60);
  fillRect(tex, 64, 0, 96, 32, skin);         // face
  fillRect(tex, 64, 0, 96, 8, hair);          // fringe
  fillRect(tex, 70, 12, 75, 16, eye);
  fillRect(tex, 85, 12, 90, 16, eye);
  fillRect(tex, 74, 23, 86, 25, mouth);
  fillRect(tex, 96, 0, 128, 32, hair);        // back and top of the head
  fillRect(tex, 64, 32, 128, 64, skin);       // hands, neck
  std::vector<uint8_t> tim = WriteTIM(tex, 8, 2);

  const UVRect coatR{1, 4, 31, 27}, sleeveR{33, 1, 63, 31}, trouserR{1, 33, 31, 63}, bootR{33, 33, 63, 63};
  const UVRect faceR{1, 1, 31, 31}, hairR{33, 1, 63, 31}, skinR{1, 33, 63, 63};
  auto same = [](UVRect r) { return std::array<UVRect, 6>{r, r, r, r, r, r}; };
  std::array<UVRect, 6> head = same(hairR);
  head[kFront] = faceR;
  head[kBottom] = skinR;

  // Bones: 0 hips (root), 1 torso, 2 head, 3-5 left arm (upper, fore, hand), 6-8 right arm,
  // 9-11 left leg (thigh, shin, foot), 12-14 right leg. The model faces +X; Y points down, so
  // the root sits 900 units above the feet.
  struct Part {
    int parent;
    std::array<int16_t, 3> offset;
    std::array<int, 6> box;  // x0 y0 z0 x1 y1 z1 relative to the joint
    std::array<UVRect, 6> uv;
    int strip;
  };
  const std::vector<Part> parts = {
      {-1, {0, -900, 0}, {-110, -90, -170, 110, 40, 170}, same(coatR), 0},
      {0, {0, -80, 0}, {-120, -470, -190, 120, 0, 190}, same(coatR), 0},
      {1, {0, -500, 0}, {-110, -240, -95, 110, 0, 95}, head, 1},
      {1, {0, -440, -250}, {-60, 0, -60, 60, 300, 60}, same(sleeveR), 0},
      {3, {0, 300, 0}, {-50, 0, -50, 50, 270, 50}, same(sleeveR), 0},
      {4, {0, 270, 0}, {-45, 0, -35, 45, 140, 35}, same(skinR), 1},
      {1, {0, -440, 250}, {-60, 0, -60, 60, 300, 60}, same(sleeveR), 0},
      {6, {0, 300, 0}, {-50, 0, -50, 50, 270, 50}, same(sleeveR), 0},
      {7, {0, 270, 0}, {-45, 0, -35, 45, 140, 35}, same(skinR), 1},
      {0, {0, 40, -100}, {-75, 0, -75, 75, 410, 75}, same(trouserR), 0},
      {9, {0, 410, 0}, {-65, 0, -65, 65, 400, 65}, same(trouserR), 0},
      {10, {0, 400, 0}, {-70, 0, -60, 150, 50, 60}, same(bootR), 0},
      {0, {0, 40, 100}, {-75, 0, -75, 75, 410, 75}, same(trouserR), 0},
      {12, {0, 410, 0}, {-65, 0, -65, 65, 400, 65}, same(trouserR), 0},
      {13, {0, 400, 0}, {-70, 0, -60, 150, 50, 60}, same(bootR), 0},
  };
  std::vector<fileio::MD1Object> mesh(parts.size());
  EMRSkeleton skel;
  skel.Children.resize(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    AppendBox(mesh[i], p.box[0], p.box[1], p.box[2], p.box[3], p.box[4], p.box[5], p.uv.data(), p.strip);
    skel.Offsets.push_back({p.offset[0], p.offset[1], p.offset[2]});
    if (p.parent >= 0) skel.Children[p.parent].push_back(static_cast<uint8_t>(i));
  }

  // Walk cycle: 12 frames. Legs and arms swing about Z (the model's side axis); knees and elbows
  // bend only one way. Pose 0 plays the frames forwards, pose 1 backwards with the same frames.
  const int kFrames = 12;
  auto turn = [](double radians) { return RadiansToFrameAngle(static_cast<float>(radians)); };
  for (int f = 0; f < kFrames; ++f) {
    double ph = 2.0 * M_PI * f / kFrames;
    double s = std::sin(ph);
    EMRFrameData fr;
    fr.Angles.assign(parts.size(), {0, 0, 0});
    double leg = 0.45 * s, arm = 0.4 * s;
    fr.Angles[9][2] = turn(leg);
    fr.Angles[12][2] = turn(-leg);
    fr.Angles[10][2] = turn(-0.5 * std::max(0.0, -std::sin(ph - 0.6)));
    fr.Angles[13][2] = turn(-0.5 * std::max(0.0, std::sin(ph - 0.6)));
    fr.Angles[3][2] = turn(-arm);
    fr.Angles[6][2] = turn(arm);
    fr.Angles[4][2] = turn(0.35);
    fr.Angles[7][2] = turn(0.35);
    fr.Angles[1][1] = turn(0.08 * s);  // a little torso twist
    fr.Angles[2][1] = turn(-0.05 * s);
    skel.Frames.push_back(fr);
  }
  std::vector<std::vector<fileio::EDDTableElement>> anims(2);
  for (int f = 0; f < kFrames; ++f) {
    anims[0].push_back({f, 0});
    anims[1].push_back({kFrames - 1 - f, 0});
  }
  return WritePLD(WriteEDD(anims), WriteEMR(skel), WriteMD1(mesh), tim);
}

bool BuildItemModel(const std::string& name, ItemModel* out) {
  Picture16 tex;
  tex.Width = 64;
  tex.Height = 32;
  tex.Pixels.assign(64 * 32, rgb15(120, 120, 120));
  fileio::MD1Object obj;
  auto same = [](UVRect r) { return std::array<UVRect, 6>{r, r, r, r, r, r}; };
  if (name == "gem") {
    fillRect(tex, 0, 0, 32, 32, rgb15(40, 200, 120));
    fillRect(tex, 8, 8, 16, 16, rgb15(200, 255, 220));
    fillRect(tex, 32, 0, 64, 32, rgb15(180, 140, 60));
    auto g = same({1, 1, 31, 31});
    auto b = same({33, 1, 63, 31});
    AppendBox(obj, -60, -260, -60, 60, -140, 60, g.data(), 0);   // the gem
    AppendBox(obj, -110, -140, -110, 110, -60, 110, b.data(), 0);  // stand
    AppendBox(obj, -40, -60, -40, 40, 0, 40, b.data(), 0);
  } else if (name == "key") {
    fillRect(tex, 0, 0, 64, 32, rgb15(210, 170, 60));
    fillRect(tex, 0, 0, 64, 4, rgb15(255, 230, 150));
    auto k = same({1, 1, 63, 31});
    AppendBox(obj, -200, -40, -20, 60, 0, 20, k.data(), 0);
    AppendBox(obj, 60, -60, -90, 200, 0, 90, k.data(), 0);
    AppendBox(obj, -200, -40, 20, -150, 0, 70, k.data(), 0);
  } else if (name == "gate") {
    fillRect(tex, 0, 0, 64, 32, rgb15(60, 60, 70));
    for (int x = 0; x < 64; x += 8) fillRect(tex, x, 0, x + 2, 32, rgb15(120, 120, 140));
    auto bar = same({1, 1, 63, 31});
    // Portcullis across the passage (its Z extent): uprights and cross bars.
    for (int z = -1200; z <= 1200; z += 300) AppendBox(obj, -40, -3200, z - 30, 40, 0, z + 30, bar.data(), 0);
    for (int y = -3000; y <= -400; y += 650) AppendBox(obj, -50, y - 40, -1250, 50, y + 40, 1250, bar.data(), 0);
  } else if (name == "book") {
    fillRect(tex, 0, 0, 32, 32, rgb15(140, 30, 30));
    fillRect(tex, 32, 0, 64, 32, rgb15(230, 220, 190));
    auto cover = same({1, 1, 31, 31});
    cover[kFront] = {33, 1, 63, 31};
    cover[kLeft] = {33, 1, 63, 31};
    AppendBox(obj, -160, -70, -120, 160, 0, 120, cover.data(), 0);
  } else {
    return false;
  }
  out->tim = WriteTIM(tex, 8, 1);
  out->md1 = WriteMD1({obj});
  return true;
}

}  // namespace dh::forge
