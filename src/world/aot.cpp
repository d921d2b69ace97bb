/*
 * Turns parsed zone records into door, item and trigger entries and answers which of them contains
 * a position. AddZone picks the list from the zone's Kind, and small builders put the header and
 * outline beside that kind's payload. The lookups walk a list from the front and stop at the first
 * outline holding the point, so insertion order decides between overlapping zones.
 */
#include "world/aot.hpp"

#include <fmt/format.h>

#include "base/log.hpp"

#include "world/collision.hpp"

namespace dh::world {

namespace {

AotHeader headerOf(const fileio::Zone& z) { return AotHeader{z.Aot, z.Id, z.Type, z.Floor, z.Super}; }

// The outline's line, in the zone's own form.
void printOutline(const fileio::Zone& z) {
  if (z.FourPoints) {
    const auto& p = z.Corners;
    base::Printf(base::Channel::Zones, base::Level::Debug, "AOT index {} has 4 points. P1: ({}, {}), P2: ({}, {}), P3: ({}, {}), P4: ({}, {})", z.Aot, p[0].X,
               p[0].Z, p[1].X, p[1].Z, p[2].X, p[2].Z, p[3].X, p[3].Z);
  } else {
    base::Printf(base::Channel::Zones, base::Level::Debug, "AOT index {} has origin ({}, {}), dimensions ({}, {})", z.Aot, z.X, z.Z, z.Width, z.Depth);
  }
}

AotDoor doorOf(const fileio::Zone& z) {
  AotDoor d;
  // Assigns only the base part of the record; Header and Bounds are not in z.Door and are filled
  // in below.
  static_cast<fileio::ZoneDoor&>(d) = z.Door;
  d.Header = headerOf(z);
  d.Bounds = ZoneBounds(z);
  return d;
}

AotItem itemOf(const fileio::Zone& z) {
  AotItem it;
  static_cast<fileio::ZoneItem&>(it) = z.Item;
  it.Header = headerOf(z);
  it.Bounds = ZoneBounds(z);
  return it;
}

AotObject objectOf(const fileio::Zone& z) {
  AotObject o;
  o.Header = headerOf(z);
  o.Bounds = ZoneBounds(z);
  o.Data = z.Data;
  return o;
}

// Hands back a copy, so the result stays usable when the list later grows or is replaced.
template <class Record>
std::optional<Record> firstContaining(const std::vector<Record>& list, glm::vec3 position) {
  for (const Record& r : list) {
    if (IsPointInBounds(r.Bounds, position)) return r;
  }
  return std::nullopt;
}

}  // namespace

AotManager NewAotManager() { return AotManager{}; }

geometry::Quad ZoneBounds(const fileio::Zone& zone) {
  auto pt = [](fileio::ZonePoint p) { return glm::vec2(static_cast<float>(p.X), static_cast<float>(p.Z)); };
  // Corners is read whatever FourPoints says, so a zone given as origin and size needs its corners
  // filled in too.
  const auto& c = zone.Corners;
  return geometry::NewQuadFourPoints(pt(c[0]), pt(c[1]), pt(c[2]), pt(c[3]));
}

bool IsPointInBounds(const geometry::Quad& bounds, glm::vec3 position) {
  const auto& v = bounds.Vertices;
  // The vertices must follow one another around the outline, because each neighbouring pair is
  // tested as an edge.
  return isPointInRectangle(position, v[0], v[1], v[2], v[3]);
}

void AotManager::AddZone(const fileio::Zone& z) {
  const char* form = z.FourPoints ? " 4p" : "";
  // A Kind outside these three adds and prints nothing.
  switch (z.Kind) {
    case fileio::ZoneKind::Door:
      base::Printf(base::Channel::Zones, base::Level::Debug, "Create new door aot{} {} with aot type {}", form, z.Aot, z.Id);
      printOutline(z);
      Doors.push_back(doorOf(z));
      break;
    case fileio::ZoneKind::Item:
      base::Printf(base::Channel::Zones, base::Level::Debug, "Create new item aot{} {} with aot type {}", form, z.Aot, z.Id);
      printOutline(z);
      Items.push_back(itemOf(z));
      break;
    case fileio::ZoneKind::Trigger:
      base::Printf(base::Channel::Zones, base::Level::Debug, "Create new aot{} index {} with aot type {}", form, z.Aot, z.Id);
      printOutline(z);
      AotTriggers.push_back(objectOf(z));
      break;
  }
}

void AotManager::ResetAotTrigger(const fileio::ScriptInstrAotReset& in) {
  for (AotObject& o : AotTriggers) {
    if (o.Header.Aot != in.Aot) continue;
    base::Printf(base::Channel::Zones, base::Level::Debug, "Reset aot index {} with aot type {}", in.Aot, in.Id);
    o.Header.Aot = in.Aot;
    o.Header.Id = in.Id;
    o.Header.Type = in.Type;
    o.Data = in.Data;
    // Stops at the first match: of two triggers with index 7, the later one keeps its old data.
    return;
  }
  base::Printf(base::Channel::Zones, base::Level::Debug, "No existing aot found for {} . Create new aot with aot type {}", in.Aot, in.Id);
  AotObject o;
  o.Header = AotHeader{in.Aot, in.Id, in.Type, 0, 0};
  // The four corners coincide, so every edge cross product is 0 and neither sign test in
  // isPointInRectangle can pass.
  o.Bounds = geometry::NewRectangle(0, 0, 0, 0);
  o.Data = in.Data;
  AotTriggers.push_back(std::move(o));
}

void AotManager::AddScriptSprite(const fileio::ScriptInstrSceEsprOn& sprite) { Sprites.push_back(sprite); }

std::optional<AotDoor> AotManager::GetDoorNearPlayer(glm::vec3 position) const {
  return firstContaining(Doors, position);
}

std::optional<AotObject> AotManager::GetAotTriggerNearPlayer(glm::vec3 position) const {
  return firstContaining(AotTriggers, position);
}

// An index lets the caller reach the stored record itself, but it goes stale once an earlier entry
// is erased.
std::optional<size_t> AotManager::FindItemNearPlayer(glm::vec3 position) const {
  for (size_t i = 0; i < Items.size(); ++i) {
    if (IsPointInBounds(Items[i].Bounds, position)) return i;
  }
  return std::nullopt;
}

std::optional<size_t> AotManager::FindAotTriggerOfKind(glm::vec3 position, uint8_t kind) const {
  for (size_t i = 0; i < AotTriggers.size(); ++i) {
    // Id is compared as it stands now; ResetAotTrigger may have changed it since the zone was
    // added.
    if (AotTriggers[i].Header.Id == kind && IsPointInBounds(AotTriggers[i].Bounds, position)) return i;
  }
  return std::nullopt;
}

}  // namespace dh::world
