#include "fileio/datatree.hpp"

#include <fmt/format.h>

namespace dh::fileio {

namespace datatree {

std::string RoomFile(int64_t stage, int64_t room) {
  return fmt::format("{}ROOM{:01d}{:02x}{:01d}.RDT", kRoomFolder, stage, room, 0);
}

}  // namespace datatree

namespace {
std::filesystem::path& dataRoot() {
  static std::filesystem::path root;
  return root;
}
}  // namespace

void SetDataRoot(const std::filesystem::path& root) { dataRoot() = root; }

const std::filesystem::path& DataRoot() { return dataRoot(); }

std::string DataPath(std::string_view name) {
  if (dataRoot().empty()) return std::string(name);
  return (dataRoot() / name).string();
}

}  // namespace dh::fileio
