#pragma once
// The six script instructions that set a trigger zone, read into one record: AotSet and AotSet4P
// (a generic trigger: examine, event, ...), DoorAotSet and DoorAotSet4P, ItemAotSet and
// ItemAotSet4P. Each comes as a rectangle (corner and size) or as four free points; the engine
// registers the zones (world/aot), `duskhaven-forge check` checks them and the forge's previews
// draw them, all from this one reading.
//
//   if (const auto zone = fileio::DecodeZone(instr)) { ... zone->Kind, zone->Corners ... }
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "fileio/scd_instructions.hpp"

namespace dh::fileio {

enum class ZoneKind : uint8_t {
  Trigger,  // AotSet, AotSet4P: the zone's Id says what it does
  Door,     // DoorAotSet, DoorAotSet4P
  Item,     // ItemAotSet, ItemAotSet4P
};

// A point of the floor plan. Wide enough for a rectangle's far corner (X + Width).
struct ZonePoint {
  int32_t X = 0;
  int32_t Z = 0;
  friend bool operator==(const ZonePoint&, const ZonePoint&) = default;
};

// Where a door leads and how it opens.
struct ZoneDoor {
  int16_t NextX = 0;  // where the player arrives
  int16_t NextY = 0;
  int16_t NextZ = 0;
  int16_t NextDir = 0;
  uint8_t Stage = 0;  // destination, stage 0-based
  uint8_t Room = 0;
  uint8_t Camera = 0;
  uint8_t NextFloor = 0;
  uint8_t TextureType = 0;
  uint8_t DoorType = 0;
  uint8_t KnockType = 0;
  uint8_t KeyId = 0;
  uint8_t KeyType = 0;
  uint8_t Free = 0;
  friend bool operator==(const ZoneDoor&, const ZoneDoor&) = default;
};

// The item an item zone holds.
struct ZoneItem {
  uint16_t ItemId = 0;
  uint16_t Amount = 0;
  uint16_t ItemPickedIndex = 0;  // its bit in the picked-items bit array
  uint8_t Md1ModelId = 0;        // the room's item model that shows it
  uint8_t Act = 0;
  friend bool operator==(const ZoneItem&, const ZoneItem&) = default;
};

struct Zone {
  uint8_t Opcode = 0;  // which of the six
  ZoneKind Kind = ZoneKind::Trigger;
  bool FourPoints = false;  // the 4P forms
  uint8_t Aot = 0;          // the zone's index within the room
  uint8_t Id = 0;           // kind: 1 door, 2 item, 4 examine, 5 event trigger
  uint8_t Type = 0;
  uint8_t Floor = 0;
  uint8_t Super = 0;
  // The rectangle forms' corner and size; 0 for the four-point forms.
  int16_t X = 0;
  int16_t Z = 0;
  int16_t Width = 0;
  int16_t Depth = 0;
  // The outline. The four-point forms give their points in order; a rectangle's go (X, Z),
  // (X, Z + Depth), (X + Width, Z + Depth), (X + Width, Z).
  std::array<ZonePoint, 4> Corners{};
  ZoneDoor Door;                  // doors only
  ZoneItem Item;                  // items only
  std::array<uint8_t, 6> Data{};  // triggers only; what the bytes mean depends on Id
  friend bool operator==(const Zone&, const Zone&) = default;
};

// The zone of one instruction record.
Zone ZoneOf(const ScriptInstrAotSet& in);
Zone ZoneOf(const ScriptInstrAotSet4p& in);
Zone ZoneOf(const ScriptInstrDoorAotSet& in);
Zone ZoneOf(const ScriptInstrDoorAotSet4p& in);
Zone ZoneOf(const ScriptInstrItemAotSet& in);
Zone ZoneOf(const ScriptInstrItemAotSet4p& in);

// The zone the instruction at the start of `bytes` sets; none when the bytes are empty or hold
// another instruction. Bytes shorter than the instruction read as a zone of zeros (its opcode,
// kind and form kept), as DecodeScriptInstruction reads a short record; `complete` (when given)
// tells which it was.
std::optional<Zone> DecodeZone(std::span<const uint8_t> bytes, bool* complete = nullptr);

}  // namespace dh::fileio
