#pragma once
// The room's trigger zones ("AOTs"), registered by the room scripts: doors to other rooms, item
// zones, generic triggers that start script events, and the sprite effects scripts switch on.
//
// Lists keep insertion order and are never searched for duplicates: a script that sets one zone
// twice leaves two records, and lookups see the older one first. A door transition replaces the
// whole manager with an empty one.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "fileio/scd_instructions.hpp"
#include "fileio/scd_zones.hpp"
#include "geometry/quad.hpp"

namespace dh::world {

// Zone kinds (AotHeader::Id).
inline constexpr uint8_t kAotIdDoor = 1;
inline constexpr uint8_t kAotIdItem = 2;
// A generic trigger of this kind is something to look at: Enter inside it shows the room message
// its first data byte names.
inline constexpr uint8_t kAotIdExamine = 4;
inline constexpr uint8_t kAotIdEvent = 5;

struct AotHeader {
  uint8_t Aot = 0;  // the zone's index within the room
  uint8_t Id = 0;   // kind: 1 door, 2 item, 5 event trigger
  uint8_t Type = 0;
  uint8_t Floor = 0;
  uint8_t Super = 0;
};

// A door zone: where it leads and how it opens (NextX ... Free, as the zone instruction gives
// them), with its header and its outline on the floor plane at height 0.
struct AotDoor : fileio::ZoneDoor {
  AotHeader Header;
  geometry::Quad Bounds;
};

// An item zone: the item it holds (ItemId ... Act), with its header and outline.
struct AotItem : fileio::ZoneItem {
  AotHeader Header;
  geometry::Quad Bounds;
};

struct AotObject {
  AotHeader Header;
  geometry::Quad Bounds;
  std::array<uint8_t, 6> Data{};  // opaque here; the event trigger reads bytes 0 and 3
};

class AotManager {
 public:
  std::vector<AotDoor> Doors;
  std::vector<AotItem> Items;
  std::vector<fileio::ScriptInstrSceEsprOn> Sprites;
  std::vector<AotObject> AotTriggers;

  // Appends the zone to the list of its kind (Doors, Items or AotTriggers), printing two lines
  // on standard output: the zone and its outline.
  void AddZone(const fileio::Zone& zone);

  // Updates the first generic trigger with the instruction's Aot index (Id, Type and Data
  // replaced; Floor, Super and Bounds kept), or appends one with empty bounds at the origin,
  // which no position lies inside.
  void ResetAotTrigger(const fileio::ScriptInstrAotReset& aot);

  void AddScriptSprite(const fileio::ScriptInstrSceEsprOn& sprite);

  // Copies of the first door / generic trigger whose outline strictly contains the position
  // on the floor plan; height, Floor and Type play no part.
  std::optional<AotDoor> GetDoorNearPlayer(glm::vec3 position) const;
  std::optional<AotObject> GetAotTriggerNearPlayer(glm::vec3 position) const;
  // Indexes into Items / AotTriggers of the first item zone, or the first generic trigger of that
  // kind, whose outline strictly contains the position (what Enter acts on).
  std::optional<size_t> FindItemNearPlayer(glm::vec3 position) const;
  std::optional<size_t> FindAotTriggerOfKind(glm::vec3 position, uint8_t kind) const;
};

AotManager NewAotManager();

// The zone's outline on the floor plane at height 0, corner for corner.
geometry::Quad ZoneBounds(const fileio::Zone& zone);

// Whether the position lies strictly inside the zone outline (X/Z plane).
bool IsPointInBounds(const geometry::Quad& bounds, glm::vec3 position);

}  // namespace dh::world
