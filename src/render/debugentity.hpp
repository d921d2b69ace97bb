#pragma once
// The room's invisible logic drawn as translucent shapes on the floor plane: collision shapes,
// ramps, door, item and event trigger zones, and the current camera's switch zones.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "fileio/rdt_rvd.hpp"
#include "fileio/rdt_sca.hpp"
#include "render/globject.hpp"
#include "world/aot.hpp"

namespace dh::world {
struct GameWorld;
}  // namespace dh::world
namespace dh::game {
struct RoomCharacters;
}  // namespace dh::game

namespace dh::render {

// Overlay colours, all at alpha 0.3 so the scene shows through.
inline constexpr glm::vec4 kDoorTriggerColor{0.0f, 0.0f, 1.0f, 0.3f};
inline constexpr glm::vec4 kCollisionColor{1.0f, 0.0f, 0.0f, 0.3f};
inline constexpr glm::vec4 kSlopedSurfaceColor{1.0f, 0.0f, 1.0f, 0.3f};
inline constexpr glm::vec4 kItemTriggerColor{0.0f, 1.0f, 1.0f, 0.3f};
inline constexpr glm::vec4 kAotTriggerColor{0.0f, 1.0f, 1.0f, 0.3f};
inline constexpr glm::vec4 kCameraSwitchColor{0.0f, 1.0f, 0.0f, 0.3f};
inline constexpr glm::vec4 kCharacterColor{1.0f, 0.5f, 0.0f, 0.3f};

struct DebugEntity {
  glm::vec4 Color{0.0f};
  std::vector<float> VertexBuffer;  // triangles in world space, x, y, z per vertex
  GlVertexArray VertexArrayObject;
  GlBuffer VertexBufferObject;
};

using DebugEntityList = std::vector<std::shared_ptr<DebugEntity>>;

// Each builder makes its own vertex array and buffer, freed with the entity when the room or
// camera load that built it is replaced.
std::shared_ptr<DebugEntity> NewDoorTriggerDebugEntity(const std::vector<world::AotDoor>& doors);
std::shared_ptr<DebugEntity> NewItemTriggerDebugEntity(const std::vector<world::AotItem>& items);
std::shared_ptr<DebugEntity> NewAotTriggerDebugEntity(const std::vector<world::AotObject>& triggers);
// Walls and solid shapes (rectangles, the three corner triangles, circles, ellipses); other
// shapes add nothing here.
std::shared_ptr<DebugEntity> NewCollisionDebugEntity(const std::vector<fileio::CollisionEntity>& shapes);
// The ramps (shapes 11 and 12), with their corner heights.
std::shared_ptr<DebugEntity> NewSlopedSurfacesDebugEntity(const std::vector<fileio::CollisionEntity>& shapes);
// The switch zones the transitions map lists for `cameraId`, in its order; none for a camera
// without an entry. Indices outside the zone list are left out.
std::shared_ptr<DebugEntity> NewCameraSwitchDebugEntity(int64_t cameraId,
                                                        const std::vector<fileio::RVDHeader>& zones,
                                                        const std::map<int64_t, std::vector<int64_t>>& transitions);

// The room's characters: per present character the circle in which it stops the player, at its
// feet, and an arrow from its centre along its facing. Characters move, so the game makes the
// entity once (put it in the overlay list) and refills it every frame.
std::shared_ptr<DebugEntity> NewCharacterDebugEntity();
void UpdateCharacterDebugEntity(DebugEntity& entity, const game::RoomCharacters& characters);

// Door triggers, collision shapes, sloped surfaces, item triggers, other triggers: the trigger
// zones registered so far and the current room's shapes (none before a room is loaded).
DebugEntityList BuildAllDebugEntities(const world::GameWorld& world);

// The 9 floats of three corners, in order.
std::array<float, 9> buildDebugTriangle(const std::array<float, 3>& a, const std::array<float, 3>& b,
                                        const std::array<float, 3>& c);

// Draw passes: untextured, coloured, blended over the scene. Empty entities are skipped.
void RenderDebugEntities(uint32_t program, const DebugEntityList& entities);
void RenderCameraSwitches(uint32_t program, const std::shared_ptr<DebugEntity>& entity);

}  // namespace dh::render
