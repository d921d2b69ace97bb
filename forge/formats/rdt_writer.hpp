#pragma once
// Room file building: a plain description of a room's pieces -> the RDT bytes the engine loads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fileio/rdt_flr.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/rdt_lit.hpp"
#include "fileio/rdt_rvd.hpp"
#include "fileio/rdt_sca.hpp"
#include "formats/esp_writer.hpp"
#include "formats/vab_writer.hpp"

namespace dh::forge {

// One mask piece: a part of the camera's mask image (Src) redrawn at Dest, relative to its
// group's offset, at depth Depth. Equal non-zero Width and Height are stored as the short square
// record, anything else as a rectangle.
struct RDTMask {
  uint8_t SrcX = 0, SrcY = 0, DestX = 0, DestY = 0;
  uint16_t Depth = 0, Width = 0, Height = 0;
};

struct RDTMaskGroup {
  int16_t DestX = 0, DestY = 0;
  uint16_t Unknown = 0;
  std::vector<RDTMask> Masks;
};

struct RDTCamera {
  uint16_t Flag = 0;
  uint16_t DistanceToScreen = 0;  // field of view from (value >> 7)
  int32_t FromX = 0, FromY = 0, FromZ = 0;
  int32_t ToX = 0, ToY = 0, ToZ = 0;
  // None: the camera has no mask chunk (MaskOffset 0xFFFFFFFF).
  std::optional<std::vector<RDTMaskGroup>> MaskGroups;
};

struct RDTItemModel {
  std::vector<uint8_t> Texture;             // a TIM file
  std::optional<std::vector<uint8_t>> Mesh;  // an MD1 mesh; none: texture only
};

struct RDTRoom {
  // NumCameras and NumModels are taken from the lists below; the other counts are kept.
  fileio::RDTHeader Header;
  std::vector<RDTCamera> Cameras;
  std::vector<fileio::RVDHeader> SwitchZones;  // at most 100; the end record is added
  fileio::SCAHeader CollisionHeader;           // Count is set from the element list
  std::vector<fileio::SCAElement> Collisions;
  std::vector<fileio::LITCameraLight> Lights;  // one per camera; missing ones are written as zero
  std::vector<fileio::FLRSound> FloorSounds;
  std::vector<std::string> Messages;  // text in the message character set; none: no chunk
  std::vector<uint8_t> InitScript;    // SCD chunks (AssembleSCD); empty: a lone EvtEnd
  std::vector<uint8_t> RoomScript;
  std::vector<ESPEffect> Effects;
  std::vector<std::vector<uint8_t>> EffectImages;  // one TIM per effect
  VABBank Sounds;
  // The room's second bank, the sounds of its characters; none (both offsets 0) without programs.
  VABBank CharacterSounds;
  std::vector<RDTItemModel> Items;
};

// A collision element from its meaning: shape number (0-15), slope type (0-3) and height level
// (0-31, in steps of -1800) for the slope shapes 11 and 12, and the floors it applies on (bit k:
// floor k).
fileio::SCAElement MakeSCAElement(int16_t x, int16_t z, uint16_t width, uint16_t density, int shape, int slopeType,
                                  int heightLevel, uint32_t floors);

// Message text to the room's character codes: the table's letters, digits and punctuation,
// '\n' as the line break (0xFC), ending with 0xFE. Characters outside the set end the program.
std::vector<uint8_t> EncodeMessage(const std::string& text);

// The character of a message code below 0x60; '\0' for the codes without one of their own.
char MessageCharacter(int code);

// A message chunk: the u16 offset table (its first entry is its size), then the messages, each
// ending with 0xFE. Room files carry one; the item table is one on its own.
std::vector<uint8_t> WriteMessageChunk(const std::vector<std::string>& messages);

std::vector<uint8_t> WriteRDT(const RDTRoom& room);

}  // namespace dh::forge
