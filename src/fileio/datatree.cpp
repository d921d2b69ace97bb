/*
 * Builds room and character model names relative to the data root, which DataTree::Path() turns
 * into paths to open.
 */
#include "fileio/datatree.hpp"

#include <fmt/format.h>

namespace dh::fileio {

namespace datatree {

std::string RoomFile(int64_t stage, int64_t room) {
  // Stage 1, room 10 gives ROOM10a0.RDT.
  return fmt::format("{}ROOM{:01d}{:02x}{:01d}.RDT", kRoomFolder, stage, room, 0);
}

std::string CharacterModelFile(int64_t modelType) {
  return fmt::format("{}EM0{:02x}.PLD", kCharacterModelFolder, modelType);
}

}  // namespace datatree

std::string DataTree::Path(std::string_view name) const {
  if (Root.empty()) return std::string(name);
  return (Root / name).string();
}

}  // namespace dh::fileio
