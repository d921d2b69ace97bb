#include "content/characters.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/colour15.hpp"
#include "content/ambience.hpp"
#include "content/models.hpp"
#include "fileio/record.hpp"
#include "formats/md1_writer.hpp"
#include "formats/pld_writer.hpp"
#include "formats/tim_writer.hpp"
#include "geometry/floor.hpp"
#include "world/collision.hpp"

namespace dh::forge {

namespace {

constexpr int kLanternBearer = 1;

constexpr uint16_t rgb(uint8_t r, uint8_t g, uint8_t b) { return base::PackOpaqueColour15(r, g, b); }

void paint(Picture16& p, int x0, int y0, int x1, int y1, uint16_t c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) p.Pixels[static_cast<size_t>(y) * p.Width + x] = c;
}

// Faces in AppendBox order: -X, +X (the model's front), -Y (top), +Y (bottom), -Z, +Z.
enum BoxFace { kFaceBack = 0, kFaceFront = 1, kFaceTop = 2 };

using Angles = std::array<float, 3>;  // radians about X, Y, Z

// The lantern-bearer: a hooded figure in a long robe, a lantern hanging from its right hand. Nine
// rigid parts; the robe hides the legs, so its walk is the robe's sway, the arms' swing and the
// lantern's. It faces +X, its feet at the model's origin (Y points down).
//
// Bones: 0 robe (the root, at the hips), 1 chest, 2 hood, 3-5 right arm (upper, fore, hand with
// the lantern), 6-8 left arm (upper, fore, hand).
enum Bone { kRobe, kChest, kHood, kRightUpper, kRightFore, kRightHand, kLeftUpper, kLeftFore, kLeftHand, kBones };

std::vector<uint8_t> lanternBearer() {
  // Texture 128 x 64, two palettes: strip 0 (columns 0-63) the robe's cloth, strip 1 (64-127) the
  // hood's shadowed face, the hands and the lantern.
  Picture16 tex;
  tex.Width = 128;
  tex.Height = 64;
  tex.Pixels.assign(128 * 64, rgb(30, 26, 34));
  const uint16_t robe = rgb(62, 48, 78), robeDark = rgb(40, 30, 52), hem = rgb(120, 96, 52);
  const uint16_t rope = rgb(150, 120, 70), patch = rgb(78, 62, 60);
  paint(tex, 0, 0, 32, 32, robe);  // robe
  for (int x = 2; x < 32; x += 7) paint(tex, x, 0, x + 2, 32, robeDark);  // folds
  paint(tex, 0, 28, 32, 32, hem);
  paint(tex, 32, 0, 64, 32, robeDark);  // sleeves and hood cloth
  paint(tex, 40, 10, 50, 18, patch);    // a mended patch
  paint(tex, 0, 32, 64, 36, rope);      // rope belt
  paint(tex, 0, 36, 64, 64, robe);
  for (int x = 3; x < 64; x += 9) paint(tex, x, 36, x + 2, 64, robeDark);
  const uint16_t shadow = rgb(10, 8, 12), eye = rgb(255, 190, 60), skin = rgb(170, 160, 150);
  const uint16_t brass = rgb(170, 130, 50), glass = rgb(255, 226, 120), flame = rgb(255, 250, 200);
  paint(tex, 64, 0, 96, 32, shadow);  // the face in the hood's shadow: two amber eyes
  paint(tex, 70, 12, 75, 15, eye);
  paint(tex, 85, 12, 90, 15, eye);
  paint(tex, 96, 0, 128, 16, skin);    // hands
  paint(tex, 96, 16, 128, 32, robeDark);  // the hood's cloth, for the box that also holds the face
  paint(tex, 64, 32, 96, 64, brass);   // the lantern's frame
  paint(tex, 96, 32, 128, 64, glass);  // its glass, lit from within
  paint(tex, 106, 42, 118, 56, flame);
  const std::vector<uint8_t> tim = WriteTIM(tex, 8, 2);

  const UVRect robeR{1, 1, 31, 31}, clothR{33, 1, 63, 31}, beltR{1, 32, 63, 35}, lowerR{1, 37, 63, 63};
  const UVRect faceR{1, 1, 31, 31}, handR{33, 1, 63, 15}, hoodR{33, 17, 63, 31}, brassR{1, 33, 31, 63};
  const UVRect glassR{33, 33, 63, 63};
  auto all = [](UVRect r) { return std::array<UVRect, 6>{r, r, r, r, r, r}; };
  // A box's faces share one palette strip: the hood's cloth is painted beside the face for it.
  std::array<UVRect, 6> hood = all(hoodR);
  hood[kFaceFront] = faceR;

  struct Box {
    std::array<int, 6> box;  // x0 y0 z0 x1 y1 z1 relative to the bone's joint
    std::array<UVRect, 6> uv;
    int strip;
  };
  struct Part {
    int parent;
    std::array<int16_t, 3> offset;
    std::vector<Box> boxes;
  };
  const std::vector<Part> parts = {
      // The robe hangs from the hips to the floor, flaring towards the hem.
      {-1, {0, -860, 0},
       {{{-170, -40, -190, 170, 320, 190}, all(lowerR), 0},
        {{-230, 320, -250, 230, 820, 250}, all(lowerR), 0},
        {{-180, -60, -200, 180, -20, 200}, all(beltR), 0}}},
      {kRobe, {0, -40, 0}, {{{-150, -500, -185, 150, 0, 185}, all(robeR), 0}}},
      // A deep hood with a point at the back.
      {kChest, {0, -500, 0},
       {{{-140, -320, -150, 170, 20, 150}, hood, 1}, {{-160, -400, -90, 20, -320, 90}, all(clothR), 0}}},
      {kChest, {0, -460, -230}, {{{-65, 0, -60, 65, 300, 60}, all(clothR), 0}}},
      // A wide sleeve.
      {kRightUpper, {0, 300, 0}, {{{-80, 0, -80, 80, 270, 80}, all(clothR), 0}}},
      // The hand and the lantern hanging from it: a cap, the lit glass, a base.
      {kRightFore, {0, 270, 0},
       {{{-40, 0, -35, 40, 90, 35}, all(handR), 1},
        {{-15, 90, -15, 15, 150, 15}, all(brassR), 1},
        {{-110, 150, -110, 110, 190, 110}, all(brassR), 1},
        {{-85, 190, -85, 85, 400, 85}, all(glassR), 1},
        {{-110, 400, -110, 110, 440, 110}, all(brassR), 1}}},
      {kChest, {0, -460, 230}, {{{-65, 0, -60, 65, 300, 60}, all(clothR), 0}}},
      {kLeftUpper, {0, 300, 0}, {{{-80, 0, -80, 80, 270, 80}, all(clothR), 0}}},
      {kLeftFore, {0, 270, 0}, {{{-40, 0, -35, 40, 100, 35}, all(handR), 1}}},
  };
  std::vector<fileio::MD1Object> mesh(parts.size());
  EMRSkeleton skel;
  skel.Children.resize(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    for (const Box& b : p.boxes) {
      AppendBox(mesh[i], b.box[0], b.box[1], b.box[2], b.box[3], b.box[4], b.box[5], b.uv.data(), b.strip);
    }
    skel.Offsets.push_back({p.offset[0], p.offset[1], p.offset[2]});
    if (p.parent >= 0) skel.Children[static_cast<size_t>(p.parent)].push_back(static_cast<uint8_t>(i));
  }

  // Poses: a rotation per bone. About Z a part leans forward (positive for the chest, which
  // points up; negative for an arm, which hangs down).
  auto frame = [&](const std::array<Angles, kBones>& bones) {
    EMRFrameData f;
    for (const Angles& a : bones) {
      f.Angles.push_back({RadiansToFrameAngle(a[0]), RadiansToFrameAngle(a[1]), RadiansToFrameAngle(a[2])});
    }
    skel.Frames.push_back(f);
    return static_cast<int>(skel.Frames.size() - 1);
  };
  std::vector<std::vector<fileio::EDDTableElement>> animations(5);
  const double pi = M_PI;

  // 0 idle: breathing, the lantern swaying a little, the hood turning to look about.
  for (int k = 0; k < 24; ++k) {
    const double ph = 2 * pi * k / 24;
    std::array<Angles, kBones> b{};
    b[kChest] = {0, 0, static_cast<float>(0.04 + 0.025 * std::sin(ph))};
    b[kHood] = {0, static_cast<float>(0.18 * std::sin(ph)), static_cast<float>(0.05)};
    b[kRightUpper] = {0, 0, static_cast<float>(-0.35)};
    b[kRightFore] = {0, 0, static_cast<float>(-0.5 + 0.04 * std::sin(ph))};
    b[kRightHand] = {static_cast<float>(0.08 * std::sin(ph)), 0, static_cast<float>(0.85)};
    b[kLeftUpper] = {static_cast<float>(-0.08), 0, static_cast<float>(0.1)};
    b[kLeftFore] = {0, 0, static_cast<float>(-0.2)};
    animations[0].push_back({frame(b), 0});
  }
  // 1 walk: the robe sways and twists, the free arm swings, the lantern arm holds steady and the
  // lantern swings on its handle.
  for (int k = 0; k < 12; ++k) {
    const double ph = 2 * pi * k / 12;
    const double s = std::sin(ph);
    std::array<Angles, kBones> b{};
    b[kRobe] = {static_cast<float>(0.05 * s), static_cast<float>(0.08 * s), static_cast<float>(0.03)};
    b[kChest] = {static_cast<float>(-0.04 * s), static_cast<float>(-0.1 * s), static_cast<float>(0.1)};
    b[kHood] = {0, static_cast<float>(0.03 * s), 0};
    b[kRightUpper] = {0, 0, static_cast<float>(-0.4)};
    b[kRightFore] = {0, 0, static_cast<float>(-0.45)};
    b[kRightHand] = {static_cast<float>(0.12 * s), 0, static_cast<float>(0.85 + 0.2 * std::cos(ph))};
    b[kLeftUpper] = {static_cast<float>(-0.06), 0, static_cast<float>(0.45 * s)};
    b[kLeftFore] = {0, 0, static_cast<float>(-0.3 - 0.15 * std::max(0.0, s))};
    animations[1].push_back({frame(b), 0});
  }
  // 2 attack: the lantern raised high over the hood, then brought down in front.
  const double raise[] = {0.0, 0.35, 0.7, 0.95, 1.0, 0.7, 0.2, -0.25, -0.35, -0.3, -0.15, 0.0};
  for (double r : raise) {
    std::array<Angles, kBones> b{};
    const double up = std::max(0.0, r), down = std::max(0.0, -r);
    b[kChest] = {0, static_cast<float>(-0.25 * up), static_cast<float>(-0.15 * up + 0.45 * down)};
    b[kHood] = {0, 0, static_cast<float>(0.1 + 0.2 * down)};
    b[kRightUpper] = {static_cast<float>(-0.3 * up), 0, static_cast<float>(-0.4 - 2.2 * up - 0.9 * down)};
    b[kRightFore] = {0, 0, static_cast<float>(-0.45 - 0.5 * up)};
    b[kRightHand] = {0, 0, static_cast<float>(0.85 + 0.6 * up)};
    b[kLeftUpper] = {static_cast<float>(-0.3), 0, static_cast<float>(-0.5 * up + 0.2)};
    b[kLeftFore] = {0, 0, static_cast<float>(-0.4)};
    animations[2].push_back({frame(b), 0});
  }
  // 3 hurt: thrown back, arms out, then gathering itself.
  const double blow[] = {0.3, 0.8, 1.0, 0.85, 0.6, 0.4, 0.2, 0.05};
  for (double h : blow) {
    std::array<Angles, kBones> b{};
    b[kRobe] = {0, 0, static_cast<float>(-0.08 * h)};
    b[kChest] = {0, 0, static_cast<float>(-0.35 * h)};
    b[kHood] = {0, static_cast<float>(0.3 * h), static_cast<float>(-0.3 * h)};
    b[kRightUpper] = {static_cast<float>(-0.6 * h), 0, static_cast<float>(-0.35 + 0.4 * h)};
    b[kRightFore] = {0, 0, static_cast<float>(-0.5)};
    b[kRightHand] = {static_cast<float>(0.3 * h), 0, static_cast<float>(0.85)};
    b[kLeftUpper] = {static_cast<float>(0.6 * h), 0, static_cast<float>(0.1 + 0.4 * h)};
    b[kLeftFore] = {0, 0, static_cast<float>(-0.2)};
    animations[3].push_back({frame(b), 0});
  }
  // 4 fall: folding forward over the robe, the hood dropping, the lantern let go to hang.
  for (int k = 0; k < 12; ++k) {
    const double t = std::min(1.0, k / 9.0);
    const double e = t * t * (3 - 2 * t);
    std::array<Angles, kBones> b{};
    b[kRobe] = {0, 0, static_cast<float>(0.25 * e)};
    b[kChest] = {static_cast<float>(0.2 * e), 0, static_cast<float>(1.25 * e)};
    b[kHood] = {0, 0, static_cast<float>(0.5 * e)};
    b[kRightUpper] = {0, 0, static_cast<float>(-0.35 - 1.0 * e)};
    b[kRightFore] = {0, 0, static_cast<float>(-0.5 + 0.3 * e)};
    b[kRightHand] = {0, 0, static_cast<float>(0.85 - 0.6 * e)};
    b[kLeftUpper] = {0, 0, static_cast<float>(0.1 - 1.2 * e)};
    b[kLeftFore] = {0, 0, static_cast<float>(-0.2)};
    animations[4].push_back({frame(b), 0});
  }
  return WritePLD(WriteEDD(animations), WriteEMR(skel), WriteMD1(mesh), tim);
}

}  // namespace

const std::vector<CharacterModelInfo>& CharacterModelCatalogue() {
  static const std::vector<CharacterModelInfo> catalogue = {{kLanternBearer, "lantern-bearer"}};
  return catalogue;
}

std::optional<int> CharacterModelTypeByName(const std::string& name) {
  for (const CharacterModelInfo& m : CharacterModelCatalogue()) {
    if (name == m.name) return m.type;
  }
  return std::nullopt;
}

bool CharacterModelMade(int type) {
  const auto& all = CharacterModelCatalogue();
  return std::any_of(all.begin(), all.end(), [&](const CharacterModelInfo& m) { return m.type == type; });
}

std::vector<uint8_t> BuildCharacterModel(int type) {
  if (type == kLanternBearer) return lanternBearer();
  return {};
}

std::optional<int> CharacterBehaviourByName(const std::string& name) {
  static const char* const kNames[] = {"stand", "wander", "follow", "hostile"};
  for (int k = 0; k < 4; ++k) {
    if (name == kNames[k]) return k;
  }
  return std::nullopt;
}

fileio::ScriptInstrSceEmSet CharacterPlacementRecord(const RoomCharacter& c) {
  fileio::ScriptInstrSceEmSet r;
  r.Opcode = fileio::OP_SCE_EM_SET;
  r.Id = static_cast<uint8_t>(c.id);
  r.Type = static_cast<uint8_t>(c.behaviour);
  r.Status = static_cast<uint8_t>(c.status);
  r.Floor = static_cast<uint8_t>(geometry::FloorNumber(static_cast<float>(c.pos.y)));
  r.SoundFlag = static_cast<uint8_t>(c.sound);
  r.ModelType = static_cast<uint8_t>(c.model);
  r.EmSetFlag = static_cast<int8_t>(c.remember);
  r.X = static_cast<int16_t>(c.pos.x);
  r.Y = static_cast<int16_t>(c.pos.y);
  r.Z = static_cast<int16_t>(c.pos.z);
  r.DirY = static_cast<uint16_t>(c.dir);
  r.Motion = static_cast<uint16_t>(c.motion);
  r.CtrFlag = static_cast<uint16_t>(c.range);
  return r;
}

base::Result<std::vector<uint8_t>> PlaceCharactersInInitScript(std::vector<uint8_t> chunk,
                                                               const std::vector<fileio::ScriptInstrSceEmSet>& placements) {
  if (placements.empty()) return chunk;
  if (chunk.size() < 2) return base::Error("the init script has no function table");
  auto read16 = [&](size_t at) { return static_cast<size_t>(chunk[at] | (chunk[at + 1] << 8)); };
  const size_t first = read16(0);
  if (first < 2 || first > chunk.size()) return base::Error("the init script has no function table");
  std::vector<uint8_t> inserted;
  for (const auto& p : placements) fileio::EncodeRecord(p, inserted);
  // Function 0 keeps its offset and starts with the placements; every later function moves on.
  for (size_t at = 2; at + 1 < first; at += 2) {
    const size_t moved = read16(at) + inserted.size();
    if (moved > 0xFFFF) return base::Error("the init script grows past 64 KiB with the room's characters");
    chunk[at] = static_cast<uint8_t>(moved);
    chunk[at + 1] = static_cast<uint8_t>(moved >> 8);
  }
  chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(first), inserted.begin(), inserted.end());
  return chunk;
}

base::Result<VABBank> BuildCharacterSoundBank(const RoomDesc& room) {
  VABBank bank;
  for (size_t k = 0; k < room.characterSounds.size(); ++k) {
    const std::vector<int16_t> pcm = SynthesiseEffect(room.characterSounds[k]);
    if (pcm.empty()) {
      return base::Error(fmt::format("{}:0: unknown character sound \"{}\"", room.path, room.characterSounds[k]));
    }
    fileio::VABProgram program;
    program.Tones = 1;
    program.Volume = 127;
    program.Pan = 64;
    bank.Programs.push_back(program);
    // One tone at its centre note playing sample k + 1 as recorded, as the room's own effects do.
    fileio::VABTone tone;
    tone.Volume = 120;
    tone.Pan = 64;
    tone.Center = 60;
    tone.NoteMax = 127;
    tone.PitchBendMin = 2;
    tone.PitchBendMax = 2;
    tone.Adsr1 = 0x80FF;
    tone.Adsr2 = 0x5FC0;
    tone.Program = static_cast<int16_t>(k);
    tone.Vag = static_cast<int16_t>(k + 1);
    bank.Tones.push_back({tone});
    bank.Samples.push_back(EncodeSPUADPCM(pcm, false));
  }
  return bank;
}

std::optional<std::string> CharacterPlacementProblem(const RoomDesc& room,
                                                     const std::vector<fileio::CollisionEntity>& shapes,
                                                     const fileio::ScriptInstrSceEmSet& p) {
  const std::string who = fmt::format("character {} at ({}, {}, {})", p.Id, p.X, p.Y, p.Z);
  if (!CharacterModelMade(p.ModelType)) {
    std::string known;
    for (const CharacterModelInfo& m : CharacterModelCatalogue()) {
      known += fmt::format("{}{} {}", known.empty() ? "" : ", ", m.type, m.name);
    }
    return fmt::format("{} wears model {}, which the forge does not make (it makes {})", who, p.ModelType, known);
  }
  if (p.SoundFlag > room.characterSounds.size()) {
    return fmt::format("{} makes sound {}: program {} of the room's character sounds, which has {}", who, p.SoundFlag,
                       p.SoundFlag - 1, room.characterSounds.size());
  }
  const glm::vec3 at(p.X, p.Y, p.Z);
  const int floor = geometry::FloorNumber(at.y);
  bool onFloor = false;
  if (floor == 0) {
    const glm::ivec4 f = room.floorRect;
    onFloor = at.x > f.x && at.x < f.z && at.z > f.y && at.z < f.w;
  } else if (floor == 1) {
    for (const auto& q : room.upperFloor) {
      const auto c = [&](int k) { return glm::vec3(q[k].x, 0.0f, q[k].y); };
      onFloor = onFloor || world::isPointInRectangle({at.x, 0.0f, at.z}, c(0), c(1), c(2), c(3));
    }
  }
  if (!onFloor) return fmt::format("{} is outside the floor of the room", who);
  if (const auto hit = world::CheckCollision(shapes, at); hit && !world::CheckRamp(*hit)) {
    const size_t i = static_cast<size_t>(hit->ScaIndex);
    const std::string name = i < room.shapes.size() ? room.shapes[i].name : fmt::format("{}", hit->ScaIndex);
    return fmt::format("{} is inside shape \"{}\"", who, name);
  }
  return std::nullopt;
}

}  // namespace dh::forge
