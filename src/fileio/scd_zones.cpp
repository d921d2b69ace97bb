/*
 * Turns one zone instruction into a Zone. DecodeZone picks the record type from the first byte,
 * decodeZoneRecord fills that record, and the matching ZoneOf overload copies it into the common
 * form. The helper templates rely on the record types sharing field names, so each overload adds
 * just its own payload: Data, Door or Item. No state is kept between calls.
 */
#include "fileio/scd_zones.hpp"

namespace dh::fileio {

namespace {

template <class Instr>
Zone zoneHeader(const Instr& in, uint8_t opcode, ZoneKind kind) {
  Zone z;
  z.Opcode = opcode;
  z.Kind = kind;
  z.Aot = in.Aot;
  z.Id = in.Id;
  z.Type = in.Type;
  z.Floor = in.Floor;
  z.Super = in.Super;
  return z;
}

template <class Instr>
Zone zoneRectangle(const Instr& in, uint8_t opcode, ZoneKind kind) {
  Zone z = zoneHeader(in, opcode, kind);
  z.X = in.X;
  z.Z = in.Z;
  z.Width = in.Width;
  z.Depth = in.Depth;
  // Widened before adding, since a far corner may not fit the int16_t fields: X 32000 with Width
  // 2000 ends at 34000.
  const int32_t x0 = in.X, z0 = in.Z, x1 = x0 + in.Width, z1 = z0 + in.Depth;
  z.Corners = {ZonePoint{x0, z0}, ZonePoint{x0, z1}, ZonePoint{x1, z1}, ZonePoint{x1, z0}};
  return z;
}

template <class Instr>
Zone zoneFourPoints(const Instr& in, uint8_t opcode, ZoneKind kind) {
  Zone z = zoneHeader(in, opcode, kind);
  // Tells callers that the zeros left in X, Z, Width and Depth are not a real rectangle.
  z.FourPoints = true;
  z.Corners = {ZonePoint{in.X1, in.Z1}, ZonePoint{in.X2, in.Z2}, ZonePoint{in.X3, in.Z3}, ZonePoint{in.X4, in.Z4}};
  return z;
}

template <class Instr>
ZoneDoor zoneDoorOf(const Instr& in) {
  // Filled by position, so the order here must follow the members of ZoneDoor; swapping two
  // uint8_t fields would still compile.
  return ZoneDoor{in.NextX,     in.NextY,       in.NextZ,    in.NextDir,   in.Stage, in.Room,    in.Camera,
                  in.NextFloor, in.TextureType, in.DoorType, in.KnockType, in.KeyId, in.KeyType, in.Free};
}

template <class Instr>
ZoneItem zoneItemOf(const Instr& in) {
  return ZoneItem{in.ItemId, in.Amount, in.ItemPickedIndex, in.Md1ModelId, in.Act};
}

template <class Instr>
Zone decodeZoneRecord(std::span<const uint8_t> bytes, bool* complete) {
  Instr rec{};
  const bool whole = DecodeScriptInstruction(bytes, rec);
  if (complete != nullptr) *complete = whole;
  // A short record is converted too. Opcode and kind survive it because the ZoneOf overloads pass
  // them as constants instead of taking them from rec.
  return ZoneOf(rec);
}

}  // namespace

Zone ZoneOf(const ScriptInstrAotSet& in) {
  Zone z = zoneRectangle(in, OP_AOT_SET, ZoneKind::Trigger);
  z.Data = in.Data;
  return z;
}

Zone ZoneOf(const ScriptInstrAotSet4p& in) {
  Zone z = zoneFourPoints(in, OP_AOT_SET4P, ZoneKind::Trigger);
  z.Data = in.Data;
  return z;
}

Zone ZoneOf(const ScriptInstrDoorAotSet& in) {
  Zone z = zoneRectangle(in, OP_DOOR_AOT_SET, ZoneKind::Door);
  z.Door = zoneDoorOf(in);
  return z;
}

Zone ZoneOf(const ScriptInstrDoorAotSet4p& in) {
  Zone z = zoneFourPoints(in, OP_DOOR_AOT_SET4P, ZoneKind::Door);
  z.Door = zoneDoorOf(in);
  return z;
}

Zone ZoneOf(const ScriptInstrItemAotSet& in) {
  Zone z = zoneRectangle(in, OP_ITEM_AOT_SET, ZoneKind::Item);
  z.Item = zoneItemOf(in);
  return z;
}

Zone ZoneOf(const ScriptInstrItemAotSet4p& in) {
  Zone z = zoneFourPoints(in, OP_ITEM_AOT_SET4P, ZoneKind::Item);
  z.Item = zoneItemOf(in);
  return z;
}

std::optional<Zone> DecodeZone(std::span<const uint8_t> bytes, bool* complete) {
  // Must come before bytes[0] is read. Here and in the default case `complete` is not written, so
  // look at the returned optional first.
  if (bytes.empty()) return std::nullopt;
  switch (bytes[0]) {
    case OP_AOT_SET:
      return decodeZoneRecord<ScriptInstrAotSet>(bytes, complete);
    case OP_AOT_SET4P:
      return decodeZoneRecord<ScriptInstrAotSet4p>(bytes, complete);
    case OP_DOOR_AOT_SET:
      return decodeZoneRecord<ScriptInstrDoorAotSet>(bytes, complete);
    case OP_DOOR_AOT_SET4P:
      return decodeZoneRecord<ScriptInstrDoorAotSet4p>(bytes, complete);
    case OP_ITEM_AOT_SET:
      return decodeZoneRecord<ScriptInstrItemAotSet>(bytes, complete);
    case OP_ITEM_AOT_SET4P:
      return decodeZoneRecord<ScriptInstrItemAotSet4p>(bytes, complete);
    default:
      return std::nullopt;
  }
}

}  // namespace dh::fileio
