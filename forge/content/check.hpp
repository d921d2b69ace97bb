#pragma once
// `duskhaven-forge check CONTENT`: what would go wrong in the game, found before forging. Every
// finding is one line "FILE:LINE: message" (warnings read "FILE:LINE: warning: message"), FILE
// being the content folder as given joined with the file's place in it.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "content/room.hpp"
#include "fileio/rdt_sca.hpp"
#include "geometry/quad.hpp"

namespace dh::forge {

struct Finding {
  bool error = true;  // false: a warning, which does not stop the forge
  std::string text;   // the whole line
};

// A trigger zone a room's script sets, where it is written.
struct ContentZone {
  std::string file;  // the script, as reported
  int line = 0;
  int kind = 0;  // 1 door, 2 item, 4 examine, 5 event trigger
  geometry::Quad bounds;
  // Doors: where the player arrives, in which room (stage 1-based).
  glm::vec3 arrival{0.0f};
  int stage = 0, room = 0;
};

// A room as the game will see it: its description, its collision shapes as the engine reads them
// and the zones its scripts set.
struct ContentRoom {
  RoomDesc desc;
  std::string file;  // the description, as reported
  std::vector<fileio::CollisionEntity> shapes;
  std::vector<ContentZone> zones;
  bool scriptsOk = false;

  // Standing at p (its Y picks the floor) is possible: no collision shape is there.
  bool Walkable(glm::vec3 p) const;
  // Some camera region of that floor (or of every floor) strictly contains p.
  bool Shown(glm::vec3 p, int floor) const;
};

// Every room description, script and the item table of the content folder, checked together:
// doors against the rooms they lead to, messages and items against the rooms' lists, floors
// against the cameras that show them. Findings come in file order.
struct ContentModel {
  std::vector<ContentRoom> rooms;
  std::vector<Finding> findings;
  const ContentRoom* Find(int stage, int room) const;
};
ContentModel LoadContent(const std::string& contentDir);

// Every room description, script and the item table of the content folder, checked together:
// doors against the rooms they lead to, messages and items against the rooms' lists, floors
// against the cameras that show them. Findings come in file order.
std::vector<Finding> CheckContent(const std::string& contentDir);

bool HasErrors(const std::vector<Finding>& findings);

// The subcommand: prints each finding on standard output; exit status 1 when any is an error.
int CheckCommand(const std::vector<std::string>& args);

}  // namespace dh::forge
