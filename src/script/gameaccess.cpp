#include "script/gameaccess.hpp"

#include "base/log.hpp"

namespace dh::script::gameaccess {

// The game definition is still being built; until it lands every world-facing instruction that
// needs it stops the program rather than pretend to have worked.

world::AotManager& AotManager(game::GameDef* /*gameDef*/, const char* what) {
  base::Fatalf("not implemented: {}", what);
}

std::vector<fileio::CollisionEntity>& CollisionEntities(game::GameDef* /*gameDef*/, const char* what) {
  base::Fatalf("not implemented: {}", what);
}

void ChangeCamera(game::GameDef* /*gameDef*/, int64_t /*cameraId*/, const char* what) {
  base::Fatalf("not implemented: {}", what);
}

glm::vec3& PlayerPosition(game::GameDef* /*gameDef*/, const char* what) {
  base::Fatalf("not implemented: {}", what);
}

float& PlayerRotationAngle(game::GameDef* /*gameDef*/, const char* what) {
  base::Fatalf("not implemented: {}", what);
}

}  // namespace dh::script::gameaccess
