// `build` into a tree it built before: only the files whose inputs changed are written, and what
// it writes is what a whole forge of the same content writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "content/build.hpp"
#include "content/demo.hpp"
#include "fileio/datatree.hpp"

namespace dh::forge {
namespace {

namespace fs = std::filesystem;

const fs::path kDemoContent = fs::path(DH_SOURCE_DIR) / "demo";

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void replaceIn(const fs::path& p, const std::string& from, const std::string& to) {
  std::string text = readText(p);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(p, std::ios::binary) << text;
}

struct FileState {
  fs::file_time_type time;
  std::string bytes;
};

// Every file under OUT/data with its time and bytes.
std::map<std::string, FileState> snapshot(const fs::path& out) {
  std::map<std::string, FileState> files;
  for (const auto& e : fs::recursive_directory_iterator(out / "data"))
    if (e.is_regular_file()) files[fs::relative(e.path(), out).string()] = {e.last_write_time(), readText(e.path())};
  return files;
}

class forge_Build : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("dh-build-" + std::to_string(::getpid()));
    fs::remove_all(root);
    content = root / "content";
    out = root / "out";
    fs::create_directories(content);
    fs::copy(kDemoContent / "rooms", content / "rooms", fs::copy_options::recursive);
    fs::copy(kDemoContent / "scripts", content / "scripts", fs::copy_options::recursive);
    fs::copy(kDemoContent / "icons", content / "icons", fs::copy_options::recursive);
    fs::copy(kDemoContent / "models", content / "models", fs::copy_options::recursive);
    fs::copy_file(kDemoContent / "items.json", content / "items.json");
  }
  void TearDown() override { fs::remove_all(root); }

  BuildReport build() {
    auto r = BuildContent(content.string(), out.string());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return r.ok() ? *r : BuildReport{};
  }

  // The files a whole forge of the content writes now.
  std::map<std::string, std::vector<uint8_t>> wholeForge() {
    DemoOptions o;
    o.contentDir = content.string();
    auto t = BuildDemoTree(o);
    EXPECT_TRUE(t.ok()) << (t.ok() ? "" : t.error().message);
    return t.ok() ? t->files : std::map<std::string, std::vector<uint8_t>>{};
  }

  void expectSameAsWholeForge() {
    for (const auto& [name, bytes] : wholeForge())
      EXPECT_EQ(readText(out / name), std::string(bytes.begin(), bytes.end())) << name << " differs from a whole forge";
  }

  fs::path root, content, out;
};

TEST_F(forge_Build, RebuildsOnlyWhatChanged) {
  const BuildReport first = build();
  EXPECT_EQ(first.roomsForged.size(), 3u);
  EXPECT_TRUE(first.commonForged);
  expectSameAsWholeForge();
  const auto before = snapshot(out);
  // File times have a coarse grain on some file systems: a rewrite must show as a later time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  // Nothing changed: nothing is forged or written.
  const BuildReport again = build();
  EXPECT_TRUE(again.roomsForged.empty());
  EXPECT_TRUE(again.filesWritten.empty());
  EXPECT_FALSE(again.commonForged);

  // A file of the tree removed by hand is written again, and only that one.
  fs::remove(out / kItemTableFile);
  const BuildReport restored = build();
  EXPECT_TRUE(restored.roomsForged.empty());
  EXPECT_EQ(restored.filesWritten, std::vector<std::string>{kItemTableFile});
  ASSERT_TRUE(fs::exists(out / kItemTableFile));
  EXPECT_EQ(readText(out / kItemTableFile), before.at(kItemTableFile).bytes);

  // A script of the study changed: its room file alone is written; its pictures come out the same.
  replaceIn(content / "scripts/room1020.dhs", "wait 1\n", "wait 1.5\n");
  const BuildReport script = build();
  EXPECT_EQ(script.roomsForged, std::vector<std::string>{"room1020.json"});
  EXPECT_EQ(script.filesWritten, std::vector<std::string>{fileio::datatree::RoomFile(1, 2)});
  const auto afterScript = snapshot(out);
  for (const auto& [name, state] : before) {
    if (name == kItemTableFile) continue;  // written again above
    if (name == fileio::datatree::RoomFile(1, 2)) {
      EXPECT_NE(afterScript.at(name).bytes, state.bytes);
      continue;
    }
    EXPECT_EQ(afterScript.at(name).time, state.time) << name << " was written again";
    EXPECT_EQ(afterScript.at(name).bytes, state.bytes) << name;
  }
  expectSameAsWholeForge();

  // The gallery's light changed: its room file and the background archive are written, the
  // other rooms' files are left as they were.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  replaceIn(content / "rooms/room1010.json", "\"ambient\": [0.24, 0.25, 0.30]", "\"ambient\": [0.34, 0.25, 0.30]");
  const BuildReport light = build();
  EXPECT_EQ(light.roomsForged, std::vector<std::string>{"room1010.json"});
  EXPECT_EQ(light.filesWritten,
            (std::vector<std::string>{fileio::datatree::kRoomBackgrounds, fileio::datatree::RoomFile(1, 1)}));
  const auto afterLight = snapshot(out);
  for (const auto& [name, state] : afterScript) {
    if (name == fileio::datatree::RoomFile(1, 1) || name == fileio::datatree::kRoomBackgrounds) continue;
    EXPECT_EQ(afterLight.at(name).time, state.time) << name << " was written again";
  }
  expectSameAsWholeForge();

  // A room no longer described leaves no room file behind; a new one is forged alone.
  fs::rename(content / "rooms/room1020.json", root / "room1020.json");
  fs::copy_file(root / "room1020.json", content / "rooms/room1050.json");
  replaceIn(content / "rooms/room1050.json", "\"room\": 2,", "\"room\": 5,");
  const BuildReport moved = build();
  EXPECT_EQ(moved.roomsForged, std::vector<std::string>{"room1050.json"});
  EXPECT_FALSE(fs::exists(out / fileio::datatree::RoomFile(1, 2)));
  EXPECT_TRUE(fs::exists(out / fileio::datatree::RoomFile(1, 5)));
  expectSameAsWholeForge();
}

}  // namespace
}  // namespace dh::forge
