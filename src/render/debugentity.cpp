/*
 * Turns trigger zones, collision shapes, ramps, camera switch zones and characters into flat
 * coloured triangles for the debug overlays. The builders each gather one kind of shape into a
 * single vertex list of bare x, y, z positions and wrap it with a colour and its own GL objects.
 * RenderDebugEntities uploads and draws those lists. The character entity is the exception to
 * building once: it starts empty and is refilled from the characters' current positions by
 * UpdateCharacterDebugEntity.
 */
#include "render/debugentity.hpp"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/character.hpp"
#include "geometry/circle.hpp"
#include "geometry/ellipse.hpp"
#include "geometry/quad.hpp"
#include "geometry/scageometry.hpp"
#include "render/glapi.hpp"
#include "render/rendermain.hpp"
#include "game/player.hpp"
#include "world/gameworld.hpp"

namespace dh::render {

namespace {

// Collision shape kinds drawn by the collision overlay and by the ramp overlay.
enum CollisionShape : int {
  // The values are compared with the Shape number of the room's collision data, so they must not
  // be renumbered. The letters in the triangle names are the corners set up in
  // appendCollisionShape.
  kShapeRectangle = 0,
  kShapeTriangleBCE = 1,
  kShapeTriangleABC = 2,
  kShapeTriangleACE = 3,
  kShapeCircle = 6,
  kShapeEllipseX = 7,
  kShapeEllipseZ = 8,
  kShapeRampA = 11,
  kShapeRampB = 12,
};

constexpr int kDebugFloatsPerVertex = 3;

// Creates GL objects at once, so a GL context must be current; the vertices themselves are
// uploaded only when drawn.
std::shared_ptr<DebugEntity> newDebugEntity(glm::vec4 color, std::vector<float> vertices) {
  auto entity = std::make_shared<DebugEntity>();
  entity->Color = color;
  entity->VertexBuffer = std::move(vertices);
  entity->VertexArrayObject = NewGlVertexArray();
  entity->VertexBufferObject = NewGlBuffer();
  return entity;
}

void append(std::vector<float>& out, const std::vector<float>& more) { out.insert(out.end(), more.begin(), more.end()); }

// Works for any zone type whose Bounds carries a vertex list, so doors, items and other triggers
// share it.
template <class Zone>
std::vector<float> zoneOutlines(const std::vector<Zone>& zones) {
  std::vector<float> out;
  // Room for two triangles per zone: 2 x 3 vertices x 3 floats. It is only a reservation, so a
  // longer outline still fits.
  out.reserve(zones.size() * 18);
  for (const Zone& z : zones) append(out, z.Bounds.VertexBuffer);
  return out;
}

// A floor-plan corner at height 0; the sums are formed in integers first.
std::array<float, 3> corner(int64_t x, int64_t z) { return {static_cast<float>(x), 0.0f, static_cast<float>(z)}; }

void appendTriangle(std::vector<float>& out, const std::array<float, 3>& a, const std::array<float, 3>& b,
                    const std::array<float, 3>& c) {
  const auto t = buildDebugTriangle(a, b, c);
  out.insert(out.end(), t.begin(), t.end());
}

// Appends the floor outline of one shape, in world units at height 0. Width runs along X and
// Density along Z.
void appendCollisionShape(std::vector<float>& out, const fileio::CollisionEntity& e) {
  const int64_t x = e.X, z = e.Z, w = e.Width, d = e.Density;
  // For X = 100, Z = 200, Width = 50 and Density = 30 the corners (x, z) are a (100, 200), b (100,
  // 230), c (150, 230) and ce (150, 200). They go round the rectangle in order, and each triangle
  // kind leaves one of them out.
  const auto a = corner(x, z), b = corner(x, z + d), c = corner(x + w, z + d), ce = corner(x + w, z);
  const float halfW = static_cast<float>(e.Width) * 0.5f;
  const float halfD = static_cast<float>(e.Density) * 0.5f;
  switch (e.Shape) {
    case kShapeRectangle:
      append(out, geometry::NewQuad({glm::vec3(a[0], a[1], a[2]), glm::vec3(b[0], b[1], b[2]),
                                     glm::vec3(c[0], c[1], c[2]), glm::vec3(ce[0], ce[1], ce[2])})
                      .VertexBuffer);
      break;
    case kShapeTriangleBCE: appendTriangle(out, b, c, ce); break;
    case kShapeTriangleABC: appendTriangle(out, a, b, c); break;
    case kShapeTriangleACE: appendTriangle(out, a, c, ce); break;
    case kShapeCircle: {
      // The circle's diameter is the Width, which sets the centre on both axes; Density plays no
      // part.
      const glm::vec3 centre(static_cast<float>(e.X) + halfW, 0.0f, static_cast<float>(e.Z) + halfW);
      append(out, geometry::NewCircle(centre, halfW).VertexBuffer);
      break;
    }
    case kShapeEllipseX:
    case kShapeEllipseZ: {
      // Both kinds outline the same ellipse; only which half-axis is called the major one differs.
      const glm::vec3 centre(static_cast<float>(e.X) + halfW, 0.0f, static_cast<float>(e.Z) + halfD);
      const bool alongX = e.Shape == kShapeEllipseX;
      // The first half-axis is the one along the major direction. Width 400 and Density 200 pass
      // 200, 100 for the X kind and 100, 200 for the Z kind.
      append(out, geometry::NewEllipse(centre, alongX ? halfW : halfD, alongX ? halfD : halfW, alongX).VertexBuffer);
      break;
    }
    // Ramps end up here as well, since NewSlopedSurfacesDebugEntity draws them; an unlisted kind
    // adds nothing.
    default:
      break;
  }
}

}  // namespace

std::array<float, 9> buildDebugTriangle(const std::array<float, 3>& a, const std::array<float, 3>& b,
                                        const std::array<float, 3>& c) {
  return {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
}

std::shared_ptr<DebugEntity> NewDoorTriggerDebugEntity(const std::vector<world::AotDoor>& doors) {
  return newDebugEntity(kDoorTriggerColor, zoneOutlines(doors));
}

std::shared_ptr<DebugEntity> NewItemTriggerDebugEntity(const std::vector<world::AotItem>& items) {
  return newDebugEntity(kItemTriggerColor, zoneOutlines(items));
}

std::shared_ptr<DebugEntity> NewAotTriggerDebugEntity(const std::vector<world::AotObject>& triggers) {
  return newDebugEntity(kAotTriggerColor, zoneOutlines(triggers));
}

std::shared_ptr<DebugEntity> NewCollisionDebugEntity(const std::vector<fileio::CollisionEntity>& shapes) {
  std::vector<float> out;
  for (const auto& e : shapes) appendCollisionShape(out, e);
  return newDebugEntity(kCollisionColor, std::move(out));
}

std::shared_ptr<DebugEntity> NewSlopedSurfacesDebugEntity(const std::vector<fileio::CollisionEntity>& shapes) {
  std::vector<float> out;
  for (const auto& e : shapes) {
    if (e.Shape != kShapeRampA && e.Shape != kShapeRampB) continue;
    // A ramp for which no sloped rectangle comes back is left out of the overlay.
    if (auto ramp = geometry::NewSlopedRectangle(e)) append(out, ramp->VertexBuffer);
  }
  return newDebugEntity(kSlopedSurfaceColor, std::move(out));
}

// Outlines the zones listed for one camera. The transitions map a camera id to indices into zones;
// a camera without an entry gives an empty entity, which is not drawn.
std::shared_ptr<DebugEntity> NewCameraSwitchDebugEntity(int64_t cameraId,
                                                        const std::vector<fileio::RVDHeader>& zones,
                                                        const std::map<int64_t, std::vector<int64_t>>& transitions) {
  std::vector<float> out;
  if (auto it = transitions.find(cameraId); it != transitions.end()) {
    for (int64_t i : it->second) {
      // Indices outside the zone list are skipped; the sign is tested first because the cast would
      // turn a negative index into a huge one.
      if (i < 0 || static_cast<size_t>(i) >= zones.size()) continue;
      const fileio::RVDHeader& z = zones[static_cast<size_t>(i)];
      auto p = [](int16_t x, int16_t zz) { return glm::vec2(static_cast<float>(x), static_cast<float>(zz)); };
      append(out, geometry::NewQuadFourPoints(p(z.X1, z.Z1), p(z.X2, z.Z2), p(z.X3, z.Z3), p(z.X4, z.Z4)).VertexBuffer);
    }
  }
  return newDebugEntity(kCameraSwitchColor, std::move(out));
}

std::shared_ptr<DebugEntity> NewCharacterDebugEntity() { return newDebugEntity(kCharacterColor, {}); }

void UpdateCharacterDebugEntity(DebugEntity& entity, const game::RoomCharacters& characters) {
  // The arrow reaches past the circle, so that it shows whichever way the character faces.
  constexpr float kArrowLength = 1.4f * game::kCharacterPlayerBlockDistance;
  constexpr float kArrowHalfWidth = 150.0f;
  std::vector<float>& out = entity.VertexBuffer;
  // Starts from nothing on each call, so characters that have moved or gone leave no old outline
  // behind.
  out.clear();
  for (const game::Character& c : characters.List) {
    if (!c.Present()) continue;
    append(out, geometry::NewCircle(c.Position, game::kCharacterPlayerBlockDistance).VertexBuffer);
    // The model's forward axis is +X, turned by the facing; w = 0 makes it a direction that no
    // translation can shift.
    const glm::vec3 ahead = game::FacingMatrix(c.FacingDegrees()) * glm::vec4(1, 0, 0, 0);
    // Ahead turned a quarter circle on the floor: facing +X, (1, 0, 0), gives side (0, 0, 1). The
    // arrow's base therefore runs through the character's centre and is 300 units wide.
    const glm::vec3 side(-ahead.z, 0.0f, ahead.x);
    const glm::vec3 tip = c.Position + ahead * kArrowLength;
    const glm::vec3 left = c.Position + side * kArrowHalfWidth;
    const glm::vec3 right = c.Position - side * kArrowHalfWidth;
    appendTriangle(out, {left.x, left.y, left.z}, {tip.x, tip.y, tip.z}, {right.x, right.y, right.z});
  }
}

// Collects the overlays that depend only on the room; camera switches and characters have builders
// of their own. Each call makes new entities with copies of the vertices, so it must be called
// again when the room's zones or shapes change.
DebugEntityList BuildAllDebugEntities(const world::GameWorld& world) {
  static const world::AotManager kNoZones;
  static const std::vector<fileio::CollisionEntity> kNoShapes;
  const world::AotManager& aots = world.AotManager ? *world.AotManager : kNoZones;
  const auto& shapes = world.GameRoom ? world.GameRoom->CollisionEntities : kNoShapes;
  return {NewDoorTriggerDebugEntity(aots.Doors), NewCollisionDebugEntity(shapes), NewSlopedSurfacesDebugEntity(shapes),
          NewItemTriggerDebugEntity(aots.Items), NewAotTriggerDebugEntity(aots.AotTriggers)};
}

void RenderDebugEntities(uint32_t program, const DebugEntityList& entities) {
  setUniformInt(program, "renderType", kRenderTypeDebug);
  for (const auto& entity : entities) {
    // Null entries are allowed in the list, and an empty one has nothing to upload or draw.
    if (!entity || entity->VertexBuffer.empty()) continue;
    glBindVertexArray(entity->VertexArrayObject.Name());
    glBindBuffer(GL_ARRAY_BUFFER, entity->VertexBufferObject.Name());
    // Uploaded on every draw, so a vertex list changed since the last frame shows without further
    // bookkeeping.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(entity->VertexBuffer.size() * sizeof(float)),
                 entity->VertexBuffer.data(), GL_STATIC_DRAW);
    // Positions only, tightly packed: 12 bytes from one vertex to the next.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kDebugFloatsPerVertex * sizeof(float),
                          reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(0);
    setUniformInt(program, "diffuse", 0);
    setUniformVec4(program, "debugColor", entity->Color);
    // The count is in vertices, not floats: a rectangle's 18 floats draw 6 vertices, or two
    // triangles.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(entity->VertexBuffer.size() / kDebugFloatsPerVertex));
    glDisableVertexAttribArray(0);
  }
}

void RenderCameraSwitches(uint32_t program, const std::shared_ptr<DebugEntity>& entity) {
  setUniformInt(program, "renderType", kRenderTypeDebug);
  // Wraps the single entity in a list, so a null or empty one is skipped there too.
  RenderDebugEntities(program, {entity});
}

}  // namespace dh::render
