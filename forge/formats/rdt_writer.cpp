/*
 * Turns a room description into the bytes of a room file. WriteRDT appends to one growing vector
 * whose current size is the next offset: it pads where alignment is needed, notes where the
 * section starts and adds its bytes. Records that hold offsets of later data, namely the file
 * head, the camera records and the item table, are reserved as blank space first and copied in
 * once those offsets are known. Input that breaks a limit checked here ends the program instead of
 * returning an error.
 */
#include "formats/rdt_writer.hpp"

#include <fmt/format.h>

#include "base/log.hpp"
#include "fileio/rdt.hpp"
#include "fileio/rdt_pri.hpp"
#include "fileio/rdt_rid.hpp"
#include "fileio/record.hpp"

namespace dh::forge {
namespace {

// The message character set, in code order from 0x00; '\0' marks codes with no character of
// their own (written as underscores by the reader).
constexpr char kMessageChars[0x60 + 1] =
    " ._\0\0()\0\0\0\0\0" "0123"
    "456789:\0,\"!?\0ABC"
    "DEFGHIJKLMNOPQRS"
    "TUVWXYZ[/]'-\0abc"
    "defghijklmnopqrs"
    "tuvwxyz\0\0\0\0\0\0\0\0\0";

// Pads relative to the start of the vector, so it aligns within the file only when the vector
// holds the file from its first byte, as the one in WriteRDT does.
void align4(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

uint32_t here(const std::vector<uint8_t>& out) { return static_cast<uint32_t>(out.size()); }

std::vector<uint8_t> minimalScript() { return {0x02, 0x00, 0x01}; }  // one function: EvtEnd

// The chunk is the two totals, then the records of the groups, then the masks in the same group
// order. No mask names its group, so the pairing rests on this order and on the count in each
// group's record.
void writePRI(std::vector<uint8_t>& out, const std::vector<RDTMaskGroup>& groups) {
  size_t total = 0;
  for (const auto& g : groups) {
    if (g.Masks.size() > 0xFFFE) base::Fatal("RDT writer: too many masks in a group");
    total += g.Masks.size();
  }
  if (groups.size() > 0xFFFE || total > 0xFFFE) base::Fatal("RDT writer: too many mask groups or masks for one camera");
  fileio::EncodeRecord(fileio::PRIHeader{static_cast<uint16_t>(groups.size()), static_cast<uint16_t>(total)}, out);
  for (const auto& g : groups)
    fileio::EncodeRecord(fileio::PRIRelativeOffset{static_cast<uint16_t>(g.Masks.size()), g.Unknown, g.DestX, g.DestY}, out);
  for (const auto& g : groups)
    for (const auto& m : g.Masks) {
      // The sums are taken in int, so the narrow fields do not wrap: a group at x 300 with a mask
      // at 0 that is 24 wide reaches 324 and ends the program.
      if (g.DestX + m.DestX + m.Width > 320 || g.DestY + m.DestY + m.Height > 240)
        base::Fatalf("RDT writer: mask at ({}, {}) of {}x{} lies outside the 320x240 background",
                     g.DestX + m.DestX, g.DestY + m.DestY, m.Width, m.Height);
      // The rectangle record has 0 where the square one has its width. A 0x0 mask would look the
      // same there as a square, so it goes out as a rectangle.
      if (m.Width == m.Height && m.Width != 0)
        fileio::EncodeRecord(fileio::PRIMaskSquare{m.SrcX, m.SrcY, m.DestX, m.DestY, m.Depth, m.Width}, out);
      else
        fileio::EncodeRecord(fileio::PRIMaskRectangle{m.SrcX, m.SrcY, m.DestX, m.DestY, m.Depth, 0, m.Width, m.Height}, out);
    }
}

}  // namespace

fileio::SCAElement MakeSCAElement(int16_t x, int16_t z, uint16_t width, uint16_t density, int shape, int slopeType,
                                  int heightLevel, uint32_t floors) {
  // The limits are the bits each value gets below: 4 for the shape, 2 for the slope type, 5 for
  // the height level. A slope type of 4 would spill into the height level.
  if (shape < 0 || shape > 15 || slopeType < 0 || slopeType > 3 || heightLevel < 0 || heightLevel > 31)
    base::Fatalf("RDT writer: collision shape {} / slope type {} / height level {} out of range", shape, slopeType, heightLevel);
  fileio::SCAElement e;
  e.X = x;
  e.Z = z;
  e.Width = width;
  e.Density = density;
  e.Flag = static_cast<uint16_t>(shape);
  // Slope type takes bits 4 and 5, height level bits 6 to 10: type 2 at level 3 is 0x20 | 0xC0 =
  // 0xE0.
  e.Type = static_cast<uint16_t>(slopeType << 4 | heightLevel << 6);
  e.FloorNumFlag = floors;
  return e;
}

std::vector<uint8_t> EncodeMessage(const std::string& text) {
  std::vector<uint8_t> out;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(0xFC);
      continue;
    }
    // The code is the character's position in the table, so "A1" becomes 0x1D 0x0D 0xFE. A zero
    // byte in the text would match the table's gaps, so the comparison leaves it out and it ends
    // the program below.
    int code = -1;
    for (int k = 0; k < 0x60; ++k)
      if (kMessageChars[k] == c && c != '\0') {
        code = k;
        break;
      }
    if (code < 0) base::Fatalf("RDT writer: message character '{}' is not in the message character set", c);
    out.push_back(static_cast<uint8_t>(code));
  }
  out.push_back(0xFE);
  return out;
}

char MessageCharacter(int code) { return code >= 0 && code < 0x60 ? kMessageChars[code] : '\0'; }

std::vector<uint8_t> WriteMessageChunk(const std::vector<std::string>& messages) {
  if (messages.empty()) base::Fatal("RDT writer: a message chunk needs at least one message");
  std::vector<std::vector<uint8_t>> texts;
  for (const auto& m : messages) texts.push_back(EncodeMessage(m));
  // The first message starts right after the table. For "A" and "1", two bytes each with their end
  // codes, the table holds 4 and 6 and the chunk is 8 bytes long.
  size_t offset = 2 * texts.size();
  std::vector<uint8_t> out;
  for (const auto& t : texts) {
    if (offset > 0xFFFF) base::Fatal("RDT writer: messages exceed the 16-bit offset table");
    fileio::EncodeRecord(static_cast<uint16_t>(offset), out);
    offset += t.size();
  }
  // The 0xFE counts towards the 200, which leaves 199 codes for the text.
  if (texts.back().size() > 200) base::Fatal("RDT writer: the last message is longer than the 200 bytes the engine reads");
  for (const auto& t : texts) out.insert(out.end(), t.begin(), t.end());
  return out;
}

std::vector<uint8_t> WriteRDT(const RDTRoom& room) {
  if (room.Cameras.size() > 255 || room.Items.size() > 255) base::Fatal("RDT writer: at most 255 cameras and 255 item models");
  if (room.SwitchZones.size() > 100) base::Fatalf("RDT writer: {} switch zones, the engine reads at most 100", room.SwitchZones.size());
  if (room.Lights.size() > room.Cameras.size()) base::Fatal("RDT writer: more lights than cameras");
  if (room.EffectImages.size() != room.Effects.size())
    base::Fatalf("RDT writer: {} effects but {} effect images", room.Effects.size(), room.EffectImages.size());

  fileio::RDTHeader header = room.Header;
  header.NumCameras = static_cast<uint8_t>(room.Cameras.size());
  header.NumModels = static_cast<uint8_t>(room.Items.size());
  fileio::RDTOffsets o;
  // Room for the head, which is encoded last. Header and offsets together must not take more than
  // these 100 bytes, or the final copy would run into the camera records.
  std::vector<uint8_t> out(100);

  o.OffsetCameraPosition = here(out);
  // Kept as an index because the vector may move in memory as it grows. The camera records stand
  // together, so their space is taken before any mask chunk is appended.
  const size_t rid = out.size();
  out.resize(rid + room.Cameras.size() * fileio::RecordSize<fileio::RIDHeader>());
  std::vector<fileio::RIDHeader> cams;
  for (const RDTCamera& c : room.Cameras) {
    fileio::RIDHeader h{c.Flag, c.DistanceToScreen, c.FromX, c.FromY, c.FromZ, c.ToX, c.ToY, c.ToZ, 0xFFFFFFFFu};
    // An empty group list still writes a chunk, with both counts 0; a camera without a list keeps
    // 0xFFFFFFFF.
    if (c.MaskGroups) {
      align4(out);
      h.MaskOffset = here(out);
      writePRI(out, *c.MaskGroups);
    }
    cams.push_back(h);
  }
  {
    std::vector<uint8_t> bytes;
    for (const auto& h : cams) fileio::EncodeRecord(h, bytes);
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<ptrdiff_t>(rid));
  }

  align4(out);
  o.OffsetCameraSwitches = here(out);
  for (const auto& z : room.SwitchZones) {
    if (z.Flag == 255 && z.Floor == 255 && z.Cam0 == 255 && z.Cam1 == 255)
      base::Fatal("RDT writer: a switch zone of 255, 255, 255, 255 would read as the end of the list");
    fileio::EncodeRecord(z, out);
  }
  fileio::EncodeRecord(fileio::RVDHeader{255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}, out);

  align4(out);
  o.OffsetCollisionData = here(out);
  fileio::SCAHeader sca = room.CollisionHeader;
  // The stored count is one above the number of elements: three elements give 4.
  sca.Count = static_cast<uint32_t>(room.Collisions.size() + 1);
  fileio::EncodeRecord(sca, out);
  for (const auto& e : room.Collisions) fileio::EncodeRecord(e, out);

  align4(out);
  o.OffsetLights = here(out);
  for (size_t i = 0; i < room.Cameras.size(); ++i)
    fileio::EncodeRecord(i < room.Lights.size() ? room.Lights[i] : fileio::LITCameraLight{}, out);

  align4(out);
  o.OffsetFloorSound = here(out);
  if (room.FloorSounds.size() > 0xFFFF) base::Fatal("RDT writer: too many floor sounds");
  fileio::EncodeRecord(static_cast<uint16_t>(room.FloorSounds.size()), out);
  for (const auto& f : room.FloorSounds) fileio::EncodeRecord(f, out);

  if (!room.Messages.empty()) {
    align4(out);
    o.OffsetLang1 = here(out);
    std::vector<uint8_t> chunk = WriteMessageChunk(room.Messages);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }

  align4(out);
  o.OffsetInitScript = here(out);
  {
    // An empty script still needs a function table, so a chunk whose one function ends at once
    // takes its place.
    std::vector<uint8_t> s = room.InitScript.empty() ? minimalScript() : room.InitScript;
    out.insert(out.end(), s.begin(), s.end());
  }
  align4(out);
  o.OffsetExecuteScript = here(out);
  {
    std::vector<uint8_t> s = room.RoomScript.empty() ? minimalScript() : room.RoomScript;
    out.insert(out.end(), s.begin(), s.end());
  }

  // Item models: the table, then the textures (their start is OffsetModelImage, which bounds
  // each texture read to the bytes from there to the end), then the meshes.
  align4(out);
  o.OffsetItems = here(out);
  const size_t table = out.size();
  out.resize(table + room.Items.size() * fileio::RecordSize<fileio::RDTItemOffsets>());
  std::vector<fileio::RDTItemOffsets> items(room.Items.size());
  align4(out);
  o.OffsetModelImage = here(out);
  for (size_t i = 0; i < room.Items.size(); ++i) {
    align4(out);
    items[i].OffsetTexture = here(out);
    out.insert(out.end(), room.Items[i].Texture.begin(), room.Items[i].Texture.end());
  }
  // A second pass, so that the textures stay together ahead of the meshes. An item without a mesh
  // keeps the default OffsetModel.
  for (size_t i = 0; i < room.Items.size(); ++i) {
    if (!room.Items[i].Mesh) continue;
    align4(out);
    items[i].OffsetModel = here(out);
    out.insert(out.end(), room.Items[i].Mesh->begin(), room.Items[i].Mesh->end());
  }
  {
    std::vector<uint8_t> bytes;
    for (const auto& it : items) fileio::EncodeRecord(it, bytes);
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<ptrdiff_t>(table));
  }

  // Sprite effects: the data with its backwards offset table, whose slot-0 entry is at
  // OffsetSpriteAnimationsOffset, then one TIM per effect.
  align4(out);
  o.OffsetSpriteAnimations = here(out);
  {
    std::vector<uint8_t> esp = WriteESP(room.Effects);
    out.insert(out.end(), esp.begin(), esp.end());
    // Slot 0 is the last four bytes of the effect data, so this has to be taken before padding or
    // images are appended.
    o.OffsetSpriteAnimationsOffset = here(out) - 4;
  }
  align4(out);
  o.OffsetSpriteImage = here(out);
  for (const auto& img : room.EffectImages) out.insert(out.end(), img.begin(), img.end());

  // The sound bank is always read, so every room carries one, empty if need be.
  VABFiles vab = WriteVAB(room.Sounds);
  align4(out);
  o.OffsetRoomVABHeader = here(out);
  out.insert(out.end(), vab.Header.begin(), vab.Header.end());
  o.OffsetRoomVABData = here(out);
  out.insert(out.end(), vab.Data.begin(), vab.Data.end());
  if (!room.CharacterSounds.Programs.empty()) {
    VABFiles characters = WriteVAB(room.CharacterSounds);
    align4(out);
    o.OffsetEnemyVABHeader = here(out);
    out.insert(out.end(), characters.Header.begin(), characters.Header.end());
    o.OffsetEnemyVABData = here(out);
    out.insert(out.end(), characters.Data.begin(), characters.Data.end());
  }

  std::vector<uint8_t> head = fileio::EncodeRecord(header);
  fileio::EncodeRecord(o, head);
  // Overwrites the reserved bytes in place, so it has to follow the last change to the offsets.
  std::copy(head.begin(), head.end(), out.begin());
  return out;
}

}  // namespace dh::forge
