#pragma once
// `duskhaven-forge demo OUTDIR [--preview] [--content DIR]`: compiles the demo game in demo/ into a data
// tree the engine plays (OUTDIR/data/...), byte-identical on every run.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace dh::forge {

struct DemoOptions {
  std::string outDir;
  std::string contentDir;  // demo/ of the source tree
  bool preview = false;    // also write PNG previews under OUTDIR/preview
};

// The optional files of the data tree that the forge writes: the text font and the item table.
inline constexpr const char* kFontSheetFile = "data/Common/DATP/font.tim";
inline constexpr const char* kItemTableFile = "data/Common/DATP/items.msg";

// The forged files, path relative to OUTDIR -> bytes. Fails with "FILE:LINE: message".
struct DemoTree {
  std::map<std::string, std::vector<uint8_t>> files;
};
base::Result<DemoTree> BuildDemoTree(const DemoOptions& options);

struct RoomDesc;
// One room's share of the tree: its room file and its cameras' entries of the background archive
// (entry (stage - 1) * 512 + room * 16 + camera).
struct ForgedRoom {
  std::string rdtName;
  std::vector<uint8_t> rdt;
  std::map<size_t, std::vector<uint8_t>> backgrounds;
};
base::Result<ForgedRoom> ForgeRoom(const RoomDesc& room, const DemoOptions& options);
// The background archive from every room's entries.
std::vector<uint8_t> WriteRoomBackgrounds(const std::map<size_t, std::vector<uint8_t>>& entries);
// What no room owns: the player model, the shared sprites, the font, the item table, the menus.
base::Status ForgeCommonFiles(const DemoOptions& options, DemoTree& tree);

struct ItemEntry;
// The icons items.json names (type -> R G B A rows of 40 x 30); errors read "FILE:LINE: message".
base::Result<std::map<int, std::vector<uint8_t>>> LoadItemIcons(const std::string& contentDir, const std::vector<ItemEntry>& items);

// The room descriptions of a content folder: the names of rooms/*.json, sorted.
std::vector<std::string> ListRoomFiles(const std::string& contentDir);

// Finds demo/ from the working directory or the program's location.
std::string FindContentDir(const char* argv0);

// The subcommand once its arguments are read: finds the content folder when none is given,
// checks it, forges, writes, prints one line per file.
int RunDemo(DemoOptions options);

}  // namespace dh::forge
