#include "world/aot.hpp"

#include "base/log.hpp"
#include "world/collision.hpp"

namespace dh::world {

namespace {

template <class Instr>
AotHeader headerOf(const Instr& in) {
  return AotHeader{in.Aot, in.Id, in.Type, in.Floor, in.Super};
}

template <class Instr>
geometry::Quad rectangleBounds(const Instr& in) {
  base::Printf(base::Channel::Zones, base::Level::Debug, "AOT index {} has origin ({}, {}), dimensions ({}, {})",
               in.Aot, in.X, in.Z, in.Width, in.Depth);
  return geometry::NewRectangle(static_cast<float>(in.X), static_cast<float>(in.Z),
                                static_cast<float>(in.Width), static_cast<float>(in.Depth));
}

template <class Instr>
geometry::Quad fourPointBounds(const Instr& in) {
  base::Printf(base::Channel::Zones, base::Level::Debug,
               "AOT index {} has 4 points. P1: ({}, {}), P2: ({}, {}), P3: ({}, {}), P4: ({}, {})", in.Aot, in.X1,
               in.Z1, in.X2, in.Z2, in.X3, in.Z3, in.X4, in.Z4);
  auto pt = [](int16_t x, int16_t z) { return glm::vec2(static_cast<float>(x), static_cast<float>(z)); };
  return geometry::NewQuadFourPoints(pt(in.X1, in.Z1), pt(in.X2, in.Z2), pt(in.X3, in.Z3), pt(in.X4, in.Z4));
}

template <class Instr>
AotDoor doorOf(const Instr& in, geometry::Quad bounds) {
  AotDoor d;
  d.Header = headerOf(in);
  d.Bounds = std::move(bounds);
  d.NextX = in.NextX;
  d.NextY = in.NextY;
  d.NextZ = in.NextZ;
  d.NextDir = in.NextDir;
  d.Stage = in.Stage;
  d.Room = in.Room;
  d.Camera = in.Camera;
  d.NextFloor = in.NextFloor;
  d.TextureType = in.TextureType;
  d.DoorType = in.DoorType;
  d.KnockType = in.KnockType;
  d.KeyId = in.KeyId;
  d.KeyType = in.KeyType;
  d.Free = in.Free;
  return d;
}

template <class Instr>
AotItem itemOf(const Instr& in, geometry::Quad bounds) {
  AotItem it;
  it.Header = headerOf(in);
  it.Bounds = std::move(bounds);
  it.ItemId = in.ItemId;
  it.Amount = in.Amount;
  it.ItemPickedIndex = in.ItemPickedIndex;
  it.Md1ModelId = in.Md1ModelId;
  it.Act = in.Act;
  return it;
}

template <class Instr>
AotObject objectOf(const Instr& in, geometry::Quad bounds) {
  AotObject o;
  o.Header = headerOf(in);
  o.Bounds = std::move(bounds);
  o.Data = in.Data;
  return o;
}

template <class Record>
std::optional<Record> firstContaining(const std::vector<Record>& list, glm::vec3 position) {
  for (const Record& r : list) {
    if (IsPointInBounds(r.Bounds, position)) return r;
  }
  return std::nullopt;
}

}  // namespace

AotManager NewAotManager() { return AotManager{}; }

bool IsPointInBounds(const geometry::Quad& bounds, glm::vec3 position) {
  const auto& v = bounds.Vertices;
  return isPointInRectangle(position, v[0], v[1], v[2], v[3]);
}

void AotManager::AddDoorAot(const fileio::ScriptInstrDoorAotSet& in) {
  base::Printf(base::Channel::Zones, base::Level::Debug, "Create new door aot {} with aot type {}", in.Aot, in.Id);
  Doors.push_back(doorOf(in, rectangleBounds(in)));
}

void AotManager::AddDoorAot4p(const fileio::ScriptInstrDoorAotSet4p& in) {
  base::Printf(base::Channel::Zones, base::Level::Debug, "Create new door aot 4p {} with aot type {}", in.Aot, in.Id);
  Doors.push_back(doorOf(in, fourPointBounds(in)));
}

void AotManager::AddItemAot(const fileio::ScriptInstrItemAotSet& in) {
  base::Printf(base::Channel::Zones, base::Level::Debug, "Create new item aot {} with aot type {}", in.Aot, in.Id);
  Items.push_back(itemOf(in, rectangleBounds(in)));
}

void AotManager::AddItemAot4p(const fileio::ScriptInstrItemAotSet4p& in) {
  base::Printf(base::Channel::Zones, base::Level::Debug, "Create new item aot 4p {} with aot type {}", in.Aot, in.Id);
  Items.push_back(itemOf(in, fourPointBounds(in)));
}

void AotManager::AddAotTrigger(const fileio::ScriptInstrAotSet& in) {
  base::Printf(base::Channel::Zones, base::Level::Debug, "Create new aot index {} with aot type {}", in.Aot, in.Id);
  AotTriggers.push_back(objectOf(in, rectangleBounds(in)));
}

void AotManager::AddAotTrigger4p(const fileio::ScriptInstrAotSet4p& in) {
  base::Printf(base::Channel::Zones, base::Level::Debug, "Create new aot 4p index {} with aot type {}", in.Aot, in.Id);
  AotTriggers.push_back(objectOf(in, fourPointBounds(in)));
}

void AotManager::ResetAotTrigger(const fileio::ScriptInstrAotReset& in) {
  for (AotObject& o : AotTriggers) {
    if (o.Header.Aot != in.Aot) continue;
    base::Printf(base::Channel::Zones, base::Level::Debug, "Reset aot index {} with aot type {}", in.Aot, in.Id);
    o.Header.Aot = in.Aot;
    o.Header.Id = in.Id;
    o.Header.Type = in.Type;
    o.Data = in.Data;
    return;
  }
  base::Printf(base::Channel::Zones, base::Level::Debug,
               "No existing aot found for {} . Create new aot with aot type {}", in.Aot, in.Id);
  AotObject o;
  o.Header = AotHeader{in.Aot, in.Id, in.Type, 0, 0};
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

std::optional<size_t> AotManager::FindItemNearPlayer(glm::vec3 position) const {
  for (size_t i = 0; i < Items.size(); ++i) {
    if (IsPointInBounds(Items[i].Bounds, position)) return i;
  }
  return std::nullopt;
}

std::optional<size_t> AotManager::FindAotTriggerOfKind(glm::vec3 position, uint8_t kind) const {
  for (size_t i = 0; i < AotTriggers.size(); ++i) {
    if (AotTriggers[i].Header.Id == kind && IsPointInBounds(AotTriggers[i].Bounds, position)) return i;
  }
  return std::nullopt;
}

}  // namespace dh::world
