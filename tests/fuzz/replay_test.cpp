// Every input a fuzzer ever found (tests/fuzz/TARGET/SHA1) run again through its target, plus
// a few good files per target as seeds, so that no fixed finding comes back. The targets are
// the ones the libFuzzer programs run; here they run in the ordinary builds, sanitizers included
// in the ASan build.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "e2e/demodata.hpp"
#include "formats/scd_asm.hpp"
#include "save/saveformat.hpp"
#include "targets.hpp"

namespace dh::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The engine prints room loads and script lines on stdout; here they are noise.
bool runQuietly(const std::string& target, const std::vector<uint8_t>& bytes) {
  testing::internal::CaptureStdout();
  const bool ok = RunTarget(target, bytes);
  std::fflush(stdout);
  (void)testing::internal::GetCapturedStdout();
  return ok;
}

const fs::path kKept = fs::path(DH_SOURCE_DIR) / "tests/fuzz";

TEST(fuzz_Replay, EveryKeptFindingEndsCleanly) {
  std::set<std::string> names;
  for (const Target& t : Targets()) names.insert(t.Name);
  size_t replayed = 0;
  for (const auto& folder : fs::directory_iterator(kKept)) {
    if (!folder.is_directory()) continue;
    const std::string target = folder.path().filename().string();
    ASSERT_TRUE(names.count(target)) << "tests/fuzz/" << target << " names no fuzz target";
    for (const auto& file : fs::directory_iterator(folder.path())) {
      SCOPED_TRACE(file.path().string());
      // Reaching the next line is the test: no crash, no sanitizer report, no hang.
      (void)runQuietly(target, readBytes(file.path()));
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u);
}

// The u32 at `at` of a little-endian byte list.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t from, size_t to) {
  return {b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to)};
}

// A save with something in every list, so mutations reach each part of the reader.
save::SaveGame saveSeed() {
  save::SaveGame g;
  g.RoomId = 1;
  g.BitArrays[1][3] = 1;
  g.Variables[2] = -7;
  g.Inventory[0] = {33, 1, 1};
  g.DataTreeId = "0123456789ab";
  g.RoomLabel = "ROOM 101";
  return g;
}

TEST(fuzz_Replay, GoodFilesPassEveryTarget) {
  ASSERT_TRUE(test::ForgeAvailable());
  test::TempDir dir("fuzz_seeds");
  ASSERT_TRUE(test::ForgeDemo(dir.path()));
  const fs::path data = dir.path() / "data";
  const fs::path content = fs::path(DH_SOURCE_DIR) / "demo";

  const std::vector<uint8_t> room = readBytes(data / "Pl0/RDP/ROOM1000.RDT");
  // The room's sound bank (header and bodies) and script chunk, cut out by the header offsets;
  // each chunk runs to the room's next chunk.
  std::vector<uint32_t> starts;
  for (size_t i = 0; i < 23; ++i) starts.push_back(u32(room, 8 + 4 * i));
  auto chunkAt = [&](uint32_t at) {
    size_t end = room.size();
    for (uint32_t s : starts) {
      if (s > at && s < end) end = s;
    }
    return slice(room, at, end);
  };
  std::vector<uint8_t> bank = chunkAt(starts[1]);
  const std::vector<uint8_t> bodies = chunkAt(starts[2]);
  bank.insert(bank.end(), bodies.begin(), bodies.end());

  // The hall's main script in the assembler's text form, as the disassembler writes it.
  const std::vector<uint8_t> mainChunk = chunkAt(starts[17]);
  auto text = forge::DisassembleSCD(mainChunk);
  ASSERT_TRUE(text.ok()) << text.error().message;
  const std::string source = *text;
  auto chunk = forge::AssembleSCD(source);
  ASSERT_TRUE(chunk.ok()) << chunk.error().message;

  const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
      {"tim", readBytes(data / "Common/DATP/st0_pl.tim")},
      {"bin", readBytes(data / "Common/bin/roomcut.bin")},
      {"adt", readBytes(data / "Common/DATP/Tit_bg.adt")},
      {"rdt", room},
      {"pld", readBytes(data / "Pl0/PLD/PL00.PLD")},
      {"esp", readBytes(data / "Common/DATP/CORE00.ESP")},
      {"vab", bank},
      {"scd", chunkAt(starts[17])},
      {"scd", *chunk},
      {"scd_asm", std::vector<uint8_t>(source.begin(), source.end())},
      {"room_content", readBytes(content / "rooms/room1010.json")},
      {"save", save::EncodeSaveGame(saveSeed())},
  };
  std::set<std::string> covered;
  for (const auto& [target, bytes] : seeds) {
    EXPECT_FALSE(bytes.empty()) << target;
    EXPECT_TRUE(runQuietly(target, bytes)) << target << " refuses a good file";
    covered.insert(target);
  }
  EXPECT_EQ(covered.size(), Targets().size()) << "a target without a seed";
}

}  // namespace
}  // namespace dh::fuzz
