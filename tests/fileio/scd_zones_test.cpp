#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/scd_zones.hpp"
#include "support/bytes.hpp"

namespace dh::fileio {
namespace {

// Each of the six zone instructions as bytes, and what they say, read off the layout by hand:
// opcode, Aot, Id, Type, Floor, Super, then either X Z Width Depth or X1 Z1 .. X4 Z4 (16-bit,
// little-endian), then the door's destination, the item or the six data bytes.
TEST(fileio_ScdZones, TheSixInstructionsReadIntoOneRecord) {
  struct Row {
    const char* name;
    const char* hex;
    Zone want;
  };
  const Row rows[] = {
      {"AotSet",
       // X 32767, Z -1000, Width 32767, Depth 2000: the far corner is past 16 bits.
       "2c 03 05 01 01 00  ff 7f 18 fc ff 7f d0 07  02 00 00 02 00 00",
       {.Opcode = 0x2c, .Kind = ZoneKind::Trigger, .FourPoints = false, .Aot = 3, .Id = 5, .Type = 1, .Floor = 1,
        .Super = 0, .X = 32767, .Z = -1000, .Width = 32767, .Depth = 2000,
        .Corners = {{{32767, -1000}, {32767, 1000}, {65534, 1000}, {65534, -1000}}},
        .Data = {2, 0, 0, 2, 0, 0}}},
      {"AotSet4P",
       "67 04 04 00 00 07  00 00 9c ff 9c ff 00 00 00 00 64 00 64 00 00 00  01 00 00 00 00 09",
       {.Opcode = 0x67, .Kind = ZoneKind::Trigger, .FourPoints = true, .Aot = 4, .Id = 4, .Super = 7,
        .Corners = {{{0, -100}, {-100, 0}, {0, 100}, {100, 0}}},
        .Data = {1, 0, 0, 0, 0, 9}}},
      {"DoorAotSet",
       // X 4000, Z -4400, Width 700, Depth 1800; to (-7800, 0, -7200) facing 2048, room 1 camera 0.
       "3b 00 01 02 00 01  a0 0f d0 ee bc 02 08 07  88 e1 00 00 e0 e3 00 08  00 01 00 00 03 04 05 06 07 08",
       {.Opcode = 0x3b, .Kind = ZoneKind::Door, .Aot = 0, .Id = 1, .Type = 2, .Floor = 0, .Super = 1, .X = 4000,
        .Z = -4400, .Width = 700, .Depth = 1800,
        .Corners = {{{4000, -4400}, {4000, -2600}, {4700, -2600}, {4700, -4400}}},
        .Door = {.NextX = -7800, .NextY = 0, .NextZ = -7200, .NextDir = 2048, .Stage = 0, .Room = 1, .Camera = 0,
                 .NextFloor = 0, .TextureType = 3, .DoorType = 4, .KnockType = 5, .KeyId = 6, .KeyType = 7,
                 .Free = 8}}},
      {"DoorAotSet4P",
       // A square from (500, 500) to (600, 600); to (-19500, -1800, 19800) facing 1024.
       "68 01 01 00 01 00  f4 01 f4 01 f4 01 58 02 58 02 58 02 58 02 f4 01  d4 b3 f8 f8 58 4d 00 04  "
       "00 02 01 01 00 00 00 09 00 0b",
       {.Opcode = 0x68, .Kind = ZoneKind::Door, .FourPoints = true, .Aot = 1, .Id = 1, .Floor = 1,
        .Corners = {{{500, 500}, {500, 600}, {600, 600}, {600, 500}}},
        .Door = {.NextX = -19500, .NextY = -1800, .NextZ = 19800, .NextDir = 1024, .Stage = 0, .Room = 2,
                 .Camera = 1, .NextFloor = 1, .KeyId = 9, .Free = 11}}},
      {"ItemAotSet",
       // X 9000, Z -3100, Width 600, Depth 1200; item 3, 15 of them, picked bit 258, model 4.
       "4e 02 02 00 00 00  28 23 e4 f3 58 02 b0 04  03 00 0f 00 02 01 04 01",
       {.Opcode = 0x4e, .Kind = ZoneKind::Item, .Aot = 2, .Id = 2, .X = 9000, .Z = -3100, .Width = 600,
        .Depth = 1200, .Corners = {{{9000, -3100}, {9000, -1900}, {9600, -1900}, {9600, -3100}}},
        .Item = {.ItemId = 3, .Amount = 15, .ItemPickedIndex = 258, .Md1ModelId = 4, .Act = 1}}},
      {"ItemAotSet4P",
       "69 02 02 00 00 00  84 d1 18 e3 dc d3 a8 e4 dc d3 90 e8 84 d1 20 ea  04 00 01 00 02 00 00 00",
       {.Opcode = 0x69, .Kind = ZoneKind::Item, .FourPoints = true, .Aot = 2, .Id = 2,
        .Corners = {{{-11900, -7400}, {-11300, -7000}, {-11300, -6000}, {-11900, -5600}}},
        .Item = {.ItemId = 4, .Amount = 1, .ItemPickedIndex = 2}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<uint8_t> bytes = test::Hex(r.hex);
    bool complete = false;
    const std::optional<Zone> zone = DecodeZone(bytes, &complete);
    ASSERT_TRUE(zone.has_value());
    EXPECT_TRUE(complete);
    EXPECT_EQ(*zone, r.want);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(scriptInstructionLength[bytes[0]])) << "the row is one instruction";
  }
}

TEST(fileio_ScdZones, OtherInstructionsAreNoZoneAndShortOnesReadAsZeros) {
  EXPECT_FALSE(DecodeZone({}).has_value());
  EXPECT_FALSE(DecodeZone(test::Hex("46 01 05 00 00 00 00 00 00 00")).has_value()) << "AotReset sets no zone";
  EXPECT_FALSE(DecodeZone(test::Hex("2b 05 00 00 00 00")).has_value());

  bool complete = true;
  const std::optional<Zone> door = DecodeZone(test::Hex("3b 00 01 00"), &complete);
  ASSERT_TRUE(door.has_value());
  EXPECT_FALSE(complete);
  EXPECT_EQ(*door, (Zone{.Opcode = 0x3b, .Kind = ZoneKind::Door}));
}

}  // namespace
}  // namespace dh::fileio
