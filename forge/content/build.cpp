/*
 * Builds a content folder incrementally: each room's input files are fingerprinted and compared
 * with the previous build's manifest, and a room is forged only when they differ or something it
 * left behind is gone. Reused rooms are read back from disk, so the room files and the background
 * archive are assembled from one set in memory. Files that belong to no room follow the same
 * scheme under a single combined fingerprint. Output files are written after the rooms have been
 * forged, and the manifest last, since it describes what the output folder then holds.
 */
#include "content/build.hpp"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/check.hpp"
#include "content/demo.hpp"
#include "content/gltf.hpp"
#include "content/items.hpp"
#include "content/room.hpp"
#include "content/scripts.hpp"
#include "fileio/datatree.hpp"
#include "fileio/source.hpp"

namespace dh::forge {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Raised whenever the forge's output for the same inputs changes, so that a newer forge rebuilds
// everything once.
constexpr int kBuildFormat = 1;

std::vector<uint8_t> readBytes(const fs::path& p) {
  auto bytes = fileio::ReadWholeFile(p.string());
  return bytes ? std::move(*bytes) : std::vector<uint8_t>{};
}

// "crc32-size" of a file, or "missing".
std::string fingerprint(const fs::path& p) {
  if (!fs::exists(p)) return "missing";
  const std::vector<uint8_t> bytes = readBytes(p);
  // The call with Z_NULL yields the starting value, so an empty file gives "00000000-0", which
  // still differs from "missing".
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size()));
  return fmt::format("{:08x}-{}", crc, bytes.size());
}

// Maps each input's path, relative to the content folder, to its fingerprint. The whole object is
// compared with the stored one, so an input added, removed or edited makes the room differ. A file
// that does not exist is recorded as "missing", and creating it later counts as a change.
json roomInputs(const fs::path& content, const std::string& name, const RoomDesc& room) {
  json inputs = json::object();
  inputs["rooms/" + name] = fingerprint(content / "rooms" / name);
  for (const std::string& s : {room.initScript, room.mainScript}) inputs["scripts/" + s] = fingerprint(content / "scripts" / s);
  // A .dhs file also reads the game's shared names and the item table's names.
  if (IsLanguageScript(room.initScript) || IsLanguageScript(room.mainScript)) {
    inputs[kGameNamesFile] = fingerprint(content / kGameNamesFile);
    inputs["items.json"] = fingerprint(content / "items.json");
  }
  for (const RoomCamera& cam : room.cameras)
    for (const std::string& p : {cam.picture, cam.depthPicture})
      if (!p.empty()) inputs[p] = fingerprint(content / p);
  // A model file and what lies beside it (its buffers and pictures).
  for (const std::string& m : room.itemModels)
    if (IsModelFile(m)) {
      // With an error code the iterator starts at its end when the folder cannot be opened, so the
      // loop adds nothing instead of throwing.
      std::error_code ec;
      for (const auto& e : fs::directory_iterator((content / m).parent_path(), ec))
        if (e.is_regular_file()) inputs[fs::relative(e.path(), content).string()] = fingerprint(e.path());
    }
  return inputs;
}

json loadManifest(const fs::path& path) {
  std::ifstream in(path);
  if (!in) return json::object();
  // The false argument makes a syntax error return a discarded value instead of throwing. That, or
  // a different format number, yields an empty object, in which no room is found and so each is
  // forged anew.
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object() || j.value("format", 0) != kBuildFormat) return json::object();
  return j;
}

}  // namespace

base::Result<BuildReport> BuildContent(const std::string& contentDir, const std::string& outDir) {
  const fs::path content(contentDir), out(outDir), state = out / kBuildStateDir;
  const fs::path manifestPath = state / "manifest.json";
  const json old = loadManifest(manifestPath);
  const json oldRooms = old.value("rooms", json::object());
  json manifest = {{"format", kBuildFormat}, {"rooms", json::object()}};
  BuildReport report;
  DemoOptions options;
  options.contentDir = contentDir;
  options.outDir = outDir;

  DemoTree tree;
  std::map<size_t, std::vector<uint8_t>> backgrounds;
  std::set<std::string> rdtNames;
  for (const std::string& name : ListRoomFiles(contentDir)) {
    DH_ASSIGN_OR_RETURN(RoomDesc room, LoadRoomDesc((content / "rooms" / name).string()));
    const json inputs = roomInputs(content, name, room);
    const std::string rdtName = fileio::datatree::RoomFile(room.stage, room.room);
    rdtNames.insert(rdtName);
    json entry = {{"inputs", inputs}, {"file", rdtName}, {"backgrounds", json::array()}};
    // A room whose inputs are as last time keeps its room file and background entries.
    bool reuse = oldRooms.contains(name) && oldRooms[name].value("inputs", json()) == inputs && fs::exists(out / rdtName);
    std::map<size_t, std::vector<uint8_t>> cached;
    if (reuse) {
      for (const json& e : oldRooms[name].at("backgrounds")) {
        const fs::path p = state / "backgrounds" / fmt::format("{}.bin", e.get<size_t>());
        // One missing cache file is enough to forge the whole room again; ForgeRoom's result then
        // replaces the entries already read into cached.
        if (!fs::exists(p)) reuse = false;
        else cached[e.get<size_t>()] = readBytes(p);
      }
    }
    if (reuse) {
      // Reused bytes join the tree too; the write loop below finds them equal to the file on disk
      // and leaves it alone.
      tree.files[rdtName] = readBytes(out / rdtName);
    } else {
      DH_ASSIGN_OR_RETURN(ForgedRoom forged, ForgeRoom(room, options));
      tree.files[rdtName] = std::move(forged.rdt);
      cached = std::move(forged.backgrounds);
      report.roomsForged.push_back(name);
      fs::create_directories(state / "backgrounds");
      for (const auto& [index, bytes] : cached) {
        std::ofstream f(state / "backgrounds" / fmt::format("{}.bin", index), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) return base::Error(fmt::format("{}: cannot write", (state / "backgrounds").string()));
      }
    }
    // The indices are noted first because merge moves the entries out of cached. An index already
    // present in backgrounds keeps its earlier bytes.
    for (const auto& [index, bytes] : cached) entry["backgrounds"].push_back(index);
    backgrounds.merge(cached);
    manifest["rooms"][name] = entry;
  }
  tree.files[fileio::datatree::kRoomBackgrounds] = WriteRoomBackgrounds(backgrounds);

  // The files no room owns change only with the item table (or a newer forge).
  // The item table and the icons it names.
  std::string common = fingerprint(content / "items.json");
  {
    std::vector<ItemEntry> items;
    std::string ignored;
    if (LoadItemTable((content / "items.json").string(), &items, &ignored))
      for (const ItemEntry& item : items)
        if (!item.icon.empty()) common += " " + item.icon + "=" + fingerprint(content / item.icon);
  }
  common += " models.json=" + fingerprint(content / "models.json");
  // The files in the player model's folder count too, so an edited buffer or picture beside the
  // model file also forces the common files to be forged again.
  if (auto models = LoadContentModels(contentDir); models && models->player) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(models->playerModel.file).parent_path(), ec))
      if (e.is_regular_file()) common += " " + e.path().filename().string() + "=" + fingerprint(e.path());
  }
  manifest["common"] = common;
  // Reuse needs an equal fingerprint and each listed file still in place; deleting one forges them
  // all again.
  bool commonThere = old.contains("commonFiles") && old.value("common", std::string()) == common;
  for (const json& name : old.value("commonFiles", json::array()))
    commonThere = commonThere && fs::exists(out / name.get<std::string>());
  DemoTree commonFiles;
  if (commonThere) {
    manifest["commonFiles"] = old["commonFiles"];
  } else {
    DH_TRY(ForgeCommonFiles(options, commonFiles));
    report.commonForged = true;
    manifest["commonFiles"] = json::array();
    for (const auto& [name, bytes] : commonFiles.files) manifest["commonFiles"].push_back(name);
    tree.files.merge(commonFiles.files);
  }

  for (const auto& [name, bytes] : tree.files) {
    const fs::path path = out / name;
    // The existence test tells an absent file from one that reads as empty, so a new file with no
    // bytes is still written.
    if (fs::exists(path) && readBytes(path) == bytes) continue;
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return base::Error(fmt::format("{}: cannot write", path.string()));
    report.filesWritten.push_back(name);
  }
  // A room that is no longer described leaves no room file behind.
  for (const auto& [name, entry] : oldRooms.items()) {
    const std::string rdt = entry.value("file", std::string());
    // A description renamed without changing its stage and room still yields the same file name;
    // rdtNames keeps that file from being deleted.
    if (!manifest["rooms"].contains(name) && !rdt.empty() && !rdtNames.count(rdt) && fs::exists(out / rdt)) {
      fs::remove(out / rdt);
      report.filesWritten.push_back(rdt + " (removed)");
    }
  }
  fs::create_directories(out / "data" / "Common" / "Door");
  fs::create_directories(state);
  // Written last: an error return above leaves the old manifest, whose fingerprints still differ
  // for the changed rooms, so the next build forges them again.
  std::ofstream m(manifestPath);
  m << manifest.dump(2) << "\n";
  if (!m) return base::Error(fmt::format("{}: cannot write", manifestPath.string()));
  return report;
}

// Returns 1 for a wrong argument count, for errors among the findings or for a failed build. Other
// findings are printed but do not stop it. The time reported includes the check.
int BuildCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "duskhaven-forge: build: expected CONTENT OUT (see build --help)\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Finding> findings = CheckContent(args[0]);
  for (const Finding& f : findings) std::fprintf(stderr, "%s\n", f.text.c_str());
  if (HasErrors(findings)) return 1;
  const base::Result<BuildReport> report = BuildContent(args[0], args[1]);
  if (!report) {
    std::fprintf(stderr, "%s\n", report.error().message.c_str());
    return 1;
  }
  for (const std::string& name : report->filesWritten) std::printf("forged %s\n", (fs::path(args[1]) / name).string().c_str());
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("built in %.2f s: %zu room%s forged, %zu file%s written\n", secs, report->roomsForged.size(),
              report->roomsForged.size() == 1 ? "" : "s", report->filesWritten.size(),
              report->filesWritten.size() == 1 ? "" : "s");
  return 0;
}

}  // namespace dh::forge
