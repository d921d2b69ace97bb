/*
 * Turns a described room into the bytes of a room file, and separately lists the floor zones that
 * its init script sets up, as coloured outlines for a preview. The build fills one RDTRoom step by
 * step and hands it to WriteRDT only at the end, so a failed check returns an error and no bytes.
 * Lists are appended in the description's order, because a record's position is its number:
 * camera, message, sound program, item. The zone listing compiles the scripts again and shares no
 * state with the build.
 */
#include "content/roomfile.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "base/log.hpp"
#include "content/ambience.hpp"
#include "content/font.hpp"
#include "content/footsteps.hpp"
#include "content/gltf.hpp"
#include "content/models.hpp"
#include "content/scripts.hpp"
#include "fileio/rdt_scd.hpp"
#include "fileio/record.hpp"
#include "fileio/scd_instructions.hpp"
#include "fileio/scd_zones.hpp"
#include "fileio/source.hpp"
#include "formats/rdt_writer.hpp"
#include "formats/scd_asm.hpp"
#include "formats/tim_writer.hpp"
#include "formats/vab_writer.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

// The line a key of the room's description is written on (1 when it is not written).
int descLine(const RoomDesc& room, const std::string& key) {
  const size_t at = room.text.find("\"" + key + "\"");
  if (at == std::string::npos) return 1;
  return 1 + static_cast<int>(std::count(room.text.begin(), room.text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

int messageLine(const RoomDesc& room, size_t k) {
  return k < room.messageLines.size() ? room.messageLines[k] : descLine(room, "messages");
}

// Rounds to the nearest integer, then clamps, so a large coordinate sticks at the limit instead of
// wrapping: 40000 becomes 32767.
int16_t i16(float v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }
uint8_t u8(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The candle flame sheet: four 16 x 16 flame shapes side by side, 4-bit with one palette.
std::vector<uint8_t> flameSheet() {
  // Index 0 is the area around the flame; indices 1 to 4 run from the rim to the core.
  TIMIndexed t;
  t.BitsPerPixel = 4;
  t.Width = 64;
  t.Height = 16;
  t.Palettes = {{0, 0x0011 | (0x05 << 5), 0x001F | (0x10 << 5), 0x001F | (0x1A << 5) | (0x08 << 10),
                 0x001F | (0x1F << 5) | (0x1A << 10)}};
  t.Indices.assign(64 * 16, 0);
  for (int k = 0; k < 4; ++k)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // Each shape leans by its own amount, from -0.9 pixels for k = 0 to 0.9 for k = 3. The
        // lean is full at the top row and fades to a sixteenth of that at the bottom, so the foot
        // stays put.
        float sway = (k - 1.5f) * 0.6f * (16 - y) / 16.0f;
        // The half-width grows from 1.5 pixels at the top row to 6 at the bottom, which gives the
        // pointed tip.
        float dx = (x - 7.5f - sway) / (1.5f + 4.5f * y / 15.0f);
        // Squared distance from a centre on row 11. Above it the vertical part counts only 0.4,
        // which stretches the flame upwards: on the axis, row 2 gives 2.25 x 0.4 = 0.9 and is
        // still rim, while row 1 gives 1.11 and is outside.
        float d = dx * dx + ((y - 11.0f) / 6.0f) * ((y - 11.0f) / 6.0f) * (y < 11 ? 0.4f : 1.0f);
        int idx = d < 0.15f ? 4 : d < 0.4f ? 3 : d < 0.75f ? 2 : d < 1.0f ? 1 : 0;
        t.Indices[static_cast<size_t>(y) * 64 + 16 * k + x] = static_cast<uint8_t>(idx);
      }
  return EncodeTIM(t);
}

}  // namespace

// The entries of `masks` belong to the room's cameras by index. The list may be shorter than the
// camera list; a camera without an entry, or with an empty one, is written without mask groups.
base::Result<std::vector<uint8_t>> BuildRoomFile(const RoomDesc& room, const std::string& contentDir,
                                                 const std::vector<CameraMasks>& masks) {
  RDTRoom r;
  // A script error returns from here, ahead of every other check on the room.
  DH_ASSIGN_OR_RETURN(RoomScripts scripts, CompileRoomScripts(room, contentDir));
  r.InitScript = std::move(scripts.init.Chunk);
  r.RoomScript = std::move(scripts.main.Chunk);

  for (size_t c = 0; c < room.cameras.size(); ++c) {
    const CameraSpec& s = room.cameras[c].spec;
    RDTCamera cam;
    cam.DistanceToScreen = s.distanceToScreen;
    cam.FromX = static_cast<int32_t>(s.from.x);
    cam.FromY = static_cast<int32_t>(s.from.y);
    cam.FromZ = static_cast<int32_t>(s.from.z);
    cam.ToX = static_cast<int32_t>(s.to.x);
    cam.ToY = static_cast<int32_t>(s.to.y);
    cam.ToZ = static_cast<int32_t>(s.to.z);
    if (c < masks.size() && !masks[c].empty()) {
      std::vector<RDTMaskGroup> groups;
      for (const MaskGroup& g : masks[c].groups) {
        RDTMaskGroup rg;
        rg.DestX = static_cast<int16_t>(g.destX);
        rg.DestY = static_cast<int16_t>(g.destY);
        for (const MaskPiece& p : g.pieces)
          rg.Masks.push_back({static_cast<uint8_t>(p.srcX), static_cast<uint8_t>(p.srcY), static_cast<uint8_t>(p.destX),
                              static_cast<uint8_t>(p.destY), static_cast<uint16_t>(p.depth),
                              static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height)});
        groups.push_back(std::move(rg));
      }
      cam.MaskGroups = std::move(groups);
    }
    r.Cameras.push_back(std::move(cam));

    // Lights: the three nearest the camera's target, and the room's ambient colour.
    fileio::LITCameraLight lit;
    // A copy, since the room is const and each camera needs its own order.
    std::vector<PointLight> lights = room.lights;
    // The stable sort keeps the description's order for lights equally far from the target, so the
    // same room always gives the same file.
    std::stable_sort(lights.begin(), lights.end(), [&](const PointLight& a, const PointLight& b) {
      return glm::length(a.pos - s.to) < glm::length(b.pos - s.to);
    });
    // With fewer than three lights, the remaining slots keep their default values.
    for (size_t k = 0; k < 3 && k < lights.size(); ++k) {
      glm::vec3 col = glm::min(lights[k].color, glm::vec3(1.0f)) * 255.0f;
      lit.Colors[k] = {u8(col.r), u8(col.g), u8(col.b)};
      lit.Positions[k] = {i16(lights[k].pos.x), i16(lights[k].pos.y), i16(lights[k].pos.z)};
      lit.Brightness[k] = static_cast<uint16_t>(std::min(65535.0f, lights[k].range));
      // Two type fields serve three lights: the first light sets field 0, the second and third
      // both set field 1.
      lit.LightType[k < 2 ? k : 1] = 1;
    }
    // Ambient is doubled before the cap at full brightness: the default 0.2 becomes 0.4 and is
    // stored as 102, and anything from 0.5 up is stored as 255.
    glm::vec3 amb = glm::min(room.ambient * 2.0f, glm::vec3(1.0f)) * 255.0f;
    lit.AmbientColor = {u8(amb.r), u8(amb.g), u8(amb.b)};
    // Pushed once per camera, in step with r.Cameras, so a camera and its lights share an index.
    r.Lights.push_back(lit);
  }
  for (const SwitchZone& z : BuildSwitchZones(room)) {
    fileio::RVDHeader h;
    h.Flag = static_cast<uint8_t>(z.flag);
    h.Floor = static_cast<uint8_t>(z.floor);
    h.Cam0 = static_cast<uint8_t>(z.cam0);
    h.Cam1 = static_cast<uint8_t>(z.cam1);
    // The quad's corners are floor positions, so the vector's y holds Z.
    h.X1 = static_cast<int16_t>(z.quad[0].x);
    h.Z1 = static_cast<int16_t>(z.quad[0].y);
    h.X2 = static_cast<int16_t>(z.quad[1].x);
    h.Z2 = static_cast<int16_t>(z.quad[1].y);
    h.X3 = static_cast<int16_t>(z.quad[2].x);
    h.Z3 = static_cast<int16_t>(z.quad[2].y);
    h.X4 = static_cast<int16_t>(z.quad[3].x);
    h.Z4 = static_cast<int16_t>(z.quad[3].y);
    r.SwitchZones.push_back(h);
  }
  // The count grows roughly with the square of the cameras. By the rule stated at
  // BuildSwitchZones, ten cameras with one region each give 99 zones and fit, while eleven give
  // 120 and do not.
  if (r.SwitchZones.size() > 100) {
    return base::Error(fmt::format("{}:{}: {} camera switch zones, the room file holds at most 100", room.path,
                                   descLine(room, "cameras"), r.SwitchZones.size()));
  }
  for (const RoomShape& sh : room.shapes)
    r.Collisions.push_back(MakeSCAElement(static_cast<int16_t>(sh.x), static_cast<int16_t>(sh.z), static_cast<uint16_t>(sh.w),
                                          static_cast<uint16_t>(sh.d), sh.shape, sh.slopeType, sh.slopeLevel, sh.floors));
  for (const FloorSound& f : room.floorSounds)
    r.FloorSounds.push_back({static_cast<int16_t>(f.x), static_cast<int16_t>(f.y), static_cast<uint16_t>(f.width),
                             static_cast<uint16_t>(f.depth), static_cast<uint16_t>(f.sound), static_cast<uint16_t>(f.height)});
  static const std::string kMessageChars =
      " .()0123456789:,\"!?ABCDEFGHIJKLMNOPQRSTUVWXYZ[/]'-abcdefghijklmnopqrstuvwxyz\n";
  for (size_t k = 0; k < room.messages.size(); ++k) {
    const std::string& m = room.messages[k];
    // The search goes byte by byte. No byte of a multi-byte UTF-8 character is in the table, so it
    // stops at the character's first byte, which is where WholeCharacter has to start.
    size_t bad = m.find_first_not_of(kMessageChars);
    if (bad != std::string::npos) {
      return base::Error(fmt::format("{}:{}: message \"{}\" has a character the game's text table lacks: '{}'", room.path,
                                     messageLine(room, k), m, WholeCharacter(m, bad)));
    }
  }
  // A message is read in the box over the picture: at most three of its five lines, so that it
  // leaves the scene visible and fits one page.
  const TIMIndexed font = BuildFontSheet();
  // A second loop, so that lines are measured only once every message is known to use the table's
  // characters.
  for (size_t k = 0; k < room.messages.size(); ++k) {
    const int lines = FontTextLines(font, room.messages[k], kMessageBoxTextWidth);
    if (lines > 3) {
      return base::Error(fmt::format("{}:{}: message {} takes {} lines of the message box, at most 3: \"{}\"", room.path,
                                     messageLine(room, k), k, lines, room.messages[k]));
    }
  }
  r.Messages = room.messages;
  for (size_t k = 0; k < room.effects.size(); ++k) {
    if (room.effects[k] != "flame") {
      return base::Error(fmt::format("{}:{}: unknown sprite effect \"{}\" (the forge has flame)", room.path,
                                     descLine(room, "effects"), room.effects[k]));
    }
    // Effect numbers count up from 7 in list order: the first effect gets 7, the second 8. Each
    // gets its own copy of the sheet, which keeps Effects and EffectImages the same length.
    r.Effects.push_back(FlameEffect(static_cast<uint8_t>(7 + k)));
    r.EffectImages.push_back(flameSheet());
  }
  // Sound bank: one program per footstep surface, then the ambience and the effects; each
  // program's one tone plays its own sample (sample k + 1 of the size table) at its centre note.
  struct BankSound {
    std::vector<int16_t> pcm;
    bool loop = false;
    uint8_t volume = 110;
  };
  // The order of pushes fixes the program numbers. With two footstep surfaces, the ambience is
  // program 2 and the first effect 3; with no ambience named, the first effect is program 2.
  std::vector<BankSound> bank;
  for (const std::string& surface : room.stepSounds) {
    bank.push_back({SynthesiseFootstep(surface)});
    // An empty sample is how the synthesiser reports a name it does not know; the ambience and
    // effect checks below work the same way.
    if (bank.back().pcm.empty()) {
      return base::Error(fmt::format("{}:{}: unknown footstep surface \"{}\" (the forge has stone, wood and carpet)",
                                     room.path, descLine(room, "sound"), surface));
    }
  }
  if (!room.ambience.empty()) {
    bank.push_back({SynthesiseAmbience(room.ambience), true, 100});
    if (bank.back().pcm.empty()) {
      return base::Error(fmt::format("{}:{}: unknown ambience \"{}\" (the forge has draught, water and clock)", room.path,
                                     descLine(room, "sound"), room.ambience));
    }
  }
  for (const std::string& effect : room.soundEffects) {
    bank.push_back({SynthesiseEffect(effect), false, 120});
    if (bank.back().pcm.empty()) {
      return base::Error(fmt::format("{}:{}: unknown sound effect \"{}\" (the forge has gate)", room.path,
                                     descLine(room, "sound"), effect));
    }
  }
  for (size_t k = 0; k < bank.size(); ++k) {
    fileio::VABProgram prog;
    prog.Tones = 1;
    prog.Volume = 127;
    prog.Pan = 64;
    r.Sounds.Programs.push_back(prog);
    fileio::VABTone t;
    t.Volume = bank[k].volume;
    t.Pan = 64;
    t.Center = 60;
    // The single tone covers the whole note range, so any note played on the program finds it.
    t.NoteMin = 0;
    t.NoteMax = 127;
    t.PitchBendMin = 2;
    t.PitchBendMax = 2;
    t.Adsr1 = 0x80FF;
    t.Adsr2 = 0x5FC0;
    // Programs count from 0 but samples from 1, so program 0 plays sample 1.
    t.Program = static_cast<int16_t>(k);
    t.Vag = static_cast<int16_t>(k + 1);
    r.Sounds.Tones.push_back({t});
    r.Sounds.Samples.push_back(EncodeSPUADPCM(bank[k].pcm, bank[k].loop));
  }
  // Either branch appends exactly one item or returns an error, so item k of the room file is
  // always entry k of itemModels.
  for (const std::string& m : room.itemModels) {
    if (IsModelFile(m)) {
      // A model of the author's: the mesh of a glTF file.
      ModelImport o;
      o.file = (fs::path(contentDir) / m).string();
      auto model = ImportStillModel(o);
      if (!model) {
        return base::Error(fmt::format("{}:{}: item model \"{}\": {}", room.path, descLine(room, "itemModels"), m,
                                       model.error().message));
      }
      r.Items.push_back({model->tim, model->md1});
      continue;
    }
    ItemModel model;
    if (!BuildItemModel(m, &model)) {
      return base::Error(fmt::format("{}:{}: unknown item model \"{}\" (the forge has {}, or a .gltf or .glb file)", room.path,
                                     descLine(room, "itemModels"), m, "gem, key, gate and book"));
    }
    r.Items.push_back({model.tim, model.md1});
  }
  r.Header.NumDoors = 2;
  // Equals r.Items.size() here, since the loop above added one item per name.
  r.Header.NumItems = static_cast<uint8_t>(room.itemModels.size());
  r.Header.NumSprites = static_cast<uint8_t>(r.Effects.size());
  return WriteRDT(r);
}

// Best effort: when the scripts do not compile, the result is an empty list and the error is
// dropped. BuildRoomFile is the one that reports it.
std::vector<PreviewZone> RoomPreviewZones(const RoomDesc& room, const std::string& contentDir) {
  std::vector<PreviewZone> zones;
  auto scripts = CompileRoomScripts(room, contentDir);
  if (!scripts) return zones;
  // Only the init script is searched, so zones that the main script sets up do not appear. The
  // pointer refers into `scripts`, which has to stay alive for the whole function.
  const std::vector<uint8_t>* chunk = &scripts->init.Chunk;
  auto scd = fileio::LoadRDT_SCDStream(fileio::Window::FromBytes(*chunk), static_cast<int64_t>(chunk->size()));
  if (!scd && scd.error().Complete()) base::FatalOn(scd.error());
  if (!scd) return zones;
  // Corners go round the outline, not row by row: x 100, z 200, w 50, d 30 gives (100,200),
  // (150,200), (150,230), (100,230). Any other order would cross the edges.
  auto rect = [](int x, int z, int w, int d) {
    return std::array<glm::vec2, 4>{glm::vec2(x, z), glm::vec2(x + w, z), glm::vec2(x + w, z + d), glm::vec2(x, z + d)};
  };
  auto four = [](int x1, int z1, int x2, int z2, int x3, int z3, int x4, int z4) {
    return std::array<glm::vec2, 4>{glm::vec2(x1, z1), glm::vec2(x2, z2), glm::vec2(x3, z3), glm::vec2(x4, z4)};
  };
  // Init scripts are short: every address of the chunk is looked at once.
  for (int64_t addr = 0; addr < static_cast<int64_t>(chunk->size()); ++addr) {
    const std::optional<fileio::Zone> z = fileio::DecodeZone(scd->ScriptData.Instructions.Find(addr));
    // Addresses that yield no zone are skipped, which is what lets the loop try every byte offset
    // without knowing instruction lengths.
    if (!z) continue;
    // A rectangle is walked from its corner along X first.
    const auto& c = z->Corners;
    const std::array<glm::vec2, 4> outline = z->FourPoints
                                                 ? four(c[0].X, c[0].Z, c[1].X, c[1].Z, c[2].X, c[2].Z, c[3].X, c[3].Z)
                                                 : rect(z->X, z->Z, z->Width, z->Depth);
    switch (z->Kind) {
      case fileio::ZoneKind::Door:
        zones.push_back({outline, 0, 0x30FF30});
        break;
      case fileio::ZoneKind::Item:
        zones.push_back({outline, 0, 0xFFE040});
        break;
      case fileio::ZoneKind::Trigger:
        // Only triggers look at their floor: floor 1 is drawn at the upper level's height, any
        // other value at ground level. Doors and items are always drawn at height 0.
        zones.push_back({outline, z->Floor == 1 ? -1800.0f : 0.0f, 0xFFFFFF});
        break;
    }
  }
  return zones;
}

}  // namespace dh::forge
