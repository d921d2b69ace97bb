#include "content/roomfile.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "content/models.hpp"
#include "fileio/rdt_scd.hpp"
#include "fileio/scd_instructions.hpp"
#include "fileio/source.hpp"
#include "formats/scd_asm.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

base::Result<std::vector<uint8_t>> assembleScript(const std::string& contentDir, const std::string& name) {
  std::string path = (fs::path(contentDir) / "scripts" / name).string();
  auto text = fileio::ReadWholeFile(path);
  if (!text) return base::Error(fmt::format("{}:0: cannot read the script", path));
  return AssembleSCD(std::string(text->begin(), text->end()), path);
}

}  // namespace

RoomFileResult BuildRoomFile(const RoomDesc& room, const std::string& contentDir, const std::vector<CameraMasks>& masks,
                             std::vector<uint8_t>* out, std::string* error) {
  (void)masks;
  (void)out;
  auto init = assembleScript(contentDir, room.initScript);
  if (!init) {
    *error = init.error().message;
    return RoomFileResult::kError;
  }
  auto main = assembleScript(contentDir, room.mainScript);
  if (!main) {
    *error = main.error().message;
    return RoomFileResult::kError;
  }
  for (const std::string& m : room.itemModels) {
    ItemModel model;
    if (!BuildItemModel(m, &model)) {
      *error = fmt::format("{}:{}: unknown item model \"{}\"", room.path, 0, m);
      return RoomFileResult::kError;
    }
  }
  *error = "no room file writer in forge/formats yet";
  return RoomFileResult::kWriterMissing;
}

std::vector<PreviewZone> RoomPreviewZones(const RoomDesc& room, const std::string& contentDir) {
  (void)room;
  (void)contentDir;
  return {};
}

}  // namespace dh::forge
