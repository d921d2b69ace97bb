#pragma once
// `duskhaven-forge new-room CONTENT STAGE ROOM --name NAME [--door-from STAGE:ROOM]`: a room that
// works from the start (floor, walls, a camera that shows all of it, an init and a main script),
// for the author to furnish. With --door-from the two rooms get a door each way.
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace dh::forge {

struct NewRoomOptions {
  std::string contentDir;
  int stage = 1, room = 0;
  std::string name;
  // The room that gets a door to the new one, and the new one a door back (stage 1-based).
  std::optional<std::pair<int, int>> doorFrom;
};

// The file names a new room of the content folder gets: rooms/roomSRR0.json and its script
// scripts/roomSRR0.dhs.
std::string RoomDescFileName(int stage, int room);
std::string RoomScriptFileName(int stage, int room);

// Writes the new room's two files and, with doorFrom, adds the door to that room's init script
// and paints it on that room's wall. Never replaces a file that is there.
struct NewRoomReport {
  std::vector<std::string> files;  // written or changed, relative to the content folder
  std::string door;                // where the door to the new room went, in words
};
base::Result<NewRoomReport> CreateRoom(const NewRoomOptions& options);

// `duskhaven-forge init DIR`: a starting game in a new folder: room 1:0 around the place a new
// game starts, with a door (back into itself until the author adds rooms), its script, the
// game's shared names and an item table. The font and the player model come from the forge.
// Returns the files written, relative to DIR.
base::Result<std::vector<std::string>> CreateStartingGame(const std::string& dir);
int InitCommand(const std::string& dir);

// The subcommand: NewRoomOptions from the arguments; prints each file it wrote.
int NewRoomCommand(const NewRoomOptions& options);

}  // namespace dh::forge
