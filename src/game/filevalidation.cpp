#include "game/filevalidation.hpp"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "fileio/datatree.hpp"

namespace dh::game {
namespace {

namespace fs = std::filesystem;

// Keys name the folders only in the messages below. Walked in this fixed order so runs are
// reproducible.
constexpr std::pair<std::string_view, std::string_view> kRegionFolders[] = {
    {"RDT_FOLDER", fileio::datatree::kRoomFolder},
    {"COMMON_DATA_FOLDER", fileio::datatree::kCommonDataFolder},
};

std::string errorText(const std::optional<std::string>& error) { return error ? *error : "<nil>"; }

// Lists the folder and prints its entry count (subfolders count too). A path that exists but
// cannot be listed, such as a regular file, ends the run with the listing error. Messages name
// the folder as the data tree does.
void reportFolder(const fileio::DataTree& data, std::string_view folder) {
  std::error_code ec;
  fs::directory_iterator it(fs::path(data.Path(folder)), ec);
  size_t count = 0;
  while (!ec && it != fs::directory_iterator()) {
    ++count;
    it.increment(ec);
  }
  if (ec) base::Fatal(fmt::format("open {}: {}", folder, ec.message()));
  base::Printf(base::Channel::Files, base::Level::Debug, "Folder {} exists and has {} files", folder, count);
  // The fatal logger may end the process on the next folder; keep the lines already reported.
  std::fflush(stdout);
}

}  // namespace

PathExistsResult PathExists(const std::string& path) {
  // The folders are named with a trailing slash. Looked up with it, a regular file of that name
  // would read as absent; without it the file is found and the listing step reports the real
  // problem ("not a directory") instead of a misleading "missing folder".
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  std::error_code ec;
  fs::file_status st = fs::status(fs::path(bare), ec);
  if (st.type() == fs::file_type::not_found) return {false, std::nullopt};
  if (ec) return {false, ec.message()};
  return {true, std::nullopt};
}

void ValidateFilesExist(const fileio::DataTree& data) {
  for (std::string_view folder : fileio::datatree::kRequiredFolders) {
    PathExistsResult r = PathExists(data.Path(folder));
    if (!r.Exists) {
      base::Fatal(fmt::format("Missing data error: Unable to find folder: {}. Error: {}", folder,
                              errorText(r.Error)));
    }
    reportFolder(data, folder);
  }
  for (const auto& [key, folder] : kRegionFolders) {
    PathExistsResult r = PathExists(data.Path(folder));
    if (!r.Exists) {
      base::Fatal(fmt::format(
          "Missing data error: Unable to find region specific folder. You might need to change the "
          "value of this variable of {} in resource. Current value of key {} = {}. Error: {}",
          key, key, folder, errorText(r.Error)));
    }
    reportFolder(data, folder);
  }
}

}  // namespace dh::game
