/*
 * Runs the built dhtool program through the shell and judges it by its exit status, standard
 * output, standard error and the files it writes. A test first puts hand-made or forged files into
 * a folder of its own, then passes their paths on the command line; both output streams are
 * redirected into that folder and read back once the program has ended. Pictures are encoded with
 * the forge writers and checked in the PNGs the tool writes, so the pixel checks cover the round
 * trip.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/demo.hpp"
#include "formats/adt_writer.hpp"
#include "formats/bin_writer.hpp"
#include "formats/png_io.hpp"
#include "support/bytes.hpp"

namespace dh::tools {
namespace {

namespace fs = std::filesystem;

// A status of -1 means that the program was not found or that no normal exit was seen, so it
// matches neither 0 nor 1 in the tests.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class tools_Dhtool : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("dh_dhtool_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by a run that died before TearDown could otherwise
    // leak old files into this one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the dhtool program built beside the tests.
  ToolRun dhtool(const std::string& args) {
    const fs::path exe = fs::path(DH_BINARY_DIR) / "dhtool";
    if (!fs::exists(exe)) {
      // ASSERT macros need a void function, so the failure is recorded and a default ToolRun
      // returned, whose status -1 fails the caller's check too.
      ADD_FAILURE() << "dhtool is not built: " << exe;
      return {};
    }
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    // The shell splits args into words, so one string carries several arguments and the paths in
    // it must hold no spaces or shell characters. Each run overwrites the output files of the one
    // before.
    const std::string cmd = exe.string() + " " + args + " >" + out.string() + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    ToolRun r;
    // std::system returns a wait status, not the exit code; on Linux an exit with 1 arrives as 256
    // and is unpacked here.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readText(out);
    r.err = readText(err);
    return r;
  }

  // A file that cannot be opened reads as an empty string, so a missing output shows up as a
  // failed comparison in the caller.
  static std::string readText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

  fs::path write(const std::string& rel, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir_ / rel;
    fs::create_directories(p.parent_path());
    // The stream is a temporary, flushed and closed at the end of this statement, so the complete
    // file is on disk before dhtool is started.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  // The demo game forged into dir_/demo.
  bool forgeDemo() {
    forge::DemoOptions options;
    options.outDir = (dir_ / "demo").string();
    options.contentDir = std::string(DH_SOURCE_DIR) + "/demo";
    const base::Result<forge::DemoTree> tree = forge::BuildDemoTree(options);
    if (!tree) {
      ADD_FAILURE() << tree.error().message;
      return false;
    }
    // The builder hands back relative paths with their bytes; they are written here, below the
    // folder that outDir names.
    for (const auto& [rel, bytes] : tree->files) write("demo/" + rel, bytes);
    return true;
  }

  fs::path dir_;
};

// A 4-bit TIM 4 pixels wide and one row high. Palette: 0 -> 0, 1 -> 0x7C1F (magenta),
// 2 -> 0x8000 (black with the top bit); pixels 0 1 2 0.
std::vector<uint8_t> tinyTim() {
  // The palette block length 0x2c is 44: 12 bytes of block header and 16 colours of 2 bytes.
  std::vector<uint8_t> b = test::Hex("10 00 00 00 08 00 00 00 2c 00 00 00 00 00 00 00 10 00 01 00");
  // The 13 colours not listed are zero.
  const uint16_t palette[16] = {0, 0x7C1F, 0x8000};
  for (uint16_t c : palette) test::PutLE(b, c, 2);
  auto tail = test::Hex("0e 00 00 00 00 00 00 00 01 00 01 00 10 02");
  // The pixel block length 0x0e is 14: 12 bytes of header and 2 of pixels. The low half of a byte
  // is the left pixel, so 10 02 reads as 0 1 2 0.
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// A 320 x 240 picture whose pixel at (x, y) is (x + y) % 31 + 1 red with green y % 32.
std::vector<uint16_t> testPicture() {
  std::vector<uint16_t> px(320 * 240);
  for (int y = 0; y < 240; ++y) {
    // Red runs from 1 to 31 and is never 0, so no pixel has the value 0, which would come out
    // transparent. At (300, 10) red is 310 % 31 + 1 = 1 and green is 10.
    for (int x = 0; x < 320; ++x) px[y * 320 + x] = static_cast<uint16_t>(((x + y) % 31 + 1) | (y % 32) << 5);
  }
  return px;
}

TEST_F(tools_Dhtool, RawWritesTheDecompressedBytesOfTheWorkedStream) {
  const fs::path adt = write("worked.adt", test::Hex("00 00 00 00 04 00 6C 00 00 41 F8 0B C4 00 FE F0 00 2C 80 00 00"));
  const fs::path out = dir_ / "worked.raw";
  ToolRun r = dhtool("raw " + adt.string() + " " + out.string());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string raw = readText(out);
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.end()), test::Hex("41 42 42 42 42 41"));
}

TEST_F(tools_Dhtool, PngWritesOneFilePerPictureWithTransparentZero) {
  // TIM sequence: two images.
  auto seq = tinyTim();
  auto second = tinyTim();
  // A sequence is just one TIM after another, with no count or index in front.
  seq.insert(seq.end(), second.begin(), second.end());
  const fs::path tim = write("st0_pl.TIM", seq);
  ToolRun r = dhtool("png " + tim.string() + " " + (dir_ / "tim").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "tim/001.png"));
  auto png = forge::LoadPNG((dir_ / "tim/000.png").string());
  ASSERT_TRUE(png.ok());
  ASSERT_EQ(png->Width, 4);
  ASSERT_EQ(png->Height, 1);
  // Each 5-bit channel is multiplied by 8, so 0x7C1F gives red and blue 31 * 8 = 0xf8. Value 0 is
  // transparent, while 0x8000 is black too but opaque because its top bit makes it nonzero.
  EXPECT_EQ(std::vector<uint8_t>(png->Pixels.begin(), png->Pixels.end()),
            test::Hex("00 00 00 00  f8 00 f8 ff  00 00 00 ff  00 00 00 00"));

  // A full picture, restored from the stored arrangement.
  const auto picture = testPicture();
  const fs::path adt = write("Tit_bg.adt", forge::CompressADT(forge::ArrangeADTPicture(picture)));
  r = dhtool("png " + adt.string() + " " + (dir_ / "adt").string());
  ASSERT_EQ(r.status, 0) << r.err;
  png = forge::LoadPNG((dir_ / "adt/picture.png").string());
  ASSERT_TRUE(png.ok());
  ASSERT_EQ(png->Width, 320);
  ASSERT_EQ(png->Height, 240);
  // For (300, 10) the stored value is 1 | 10 << 5, so the PNG must hold red 8 and green 80.
  for (auto [x, y] : {std::pair{0, 0}, {300, 10}, {319, 239}, {257, 130}}) {
    const uint16_t v = picture[y * 320 + x];
    const uint8_t* p = &png->Pixels[(y * 320 + x) * 4];
    EXPECT_EQ(p[0], (v & 31) * 8) << x << "," << y;
    EXPECT_EQ(p[1], ((v >> 5) & 31) * 8) << x << "," << y;
    EXPECT_EQ(p[3], 255);
  }

  // A background archive: entry 0 without mask, entry 1 empty, entry 2 with a mask.
  const fs::path bin = write("roomcut.bin", forge::WriteBINArchive({forge::WriteRoomBackground(picture), {},
                                                                    forge::WriteRoomBackground(picture, tinyTim())}));
  r = dhtool("png " + bin.string() + " " + (dir_ / "bin").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "bin/0000.png"));
  EXPECT_FALSE(fs::exists(dir_ / "bin/0000-mask.png"));
  // The empty entry writes no file but keeps its number, so the third entry is still 0002.
  EXPECT_FALSE(fs::exists(dir_ / "bin/0001.png"));
  EXPECT_TRUE(fs::exists(dir_ / "bin/0002.png"));
  EXPECT_TRUE(fs::exists(dir_ / "bin/0002-mask.png"));
}

TEST_F(tools_Dhtool, ValidateReportsEveryMissingOrBrokenFile) {
  // Pl0/RDP stays empty on purpose, to get the message about a folder without room files.
  for (const char* d : {"data/Common/bin", "data/Common/Door", "data/Common/DATP", "data/Pl0/RDP", "data/Pl0/PLD"}) {
    fs::create_directories(dir_ / "tree" / d);
  }
  const auto picture = testPicture();
  write("tree/data/Common/DATP/Tit_bg.adt", forge::CompressADT(forge::ArrangeADTPicture(picture)));
  // Too short for a picture.
  write("tree/data/Common/DATP/type00.adt", test::Hex("00 00 00 00 04 00 6C 00 00 41 F8 0B C4 00 FE F0 00 2C 80 00 00"));
  write("tree/data/Common/DATP/tmojipal.bin", tinyTim());
  write("tree/data/Common/DATP/st0_pl.tim", tinyTim());
  auto cut = tinyTim();
  // One missing byte is enough: the block length still promises 2 pixel bytes and only 1 is left.
  cut.resize(cut.size() - 1);
  write("tree/data/Common/DATP/itemall.bin", cut);
  write("tree/data/Common/bin/roomcut.bin", forge::WriteBINArchive({forge::WriteRoomBackground(picture)}));

  ToolRun r = dhtool("validate " + (dir_ / "tree").string());
  EXPECT_EQ(r.status, 1);
  const std::string root = (dir_ / "tree").string();
  for (const std::string& line : {root + "/data/Pl0/PLD/PL00.PLD: missing file",
                                 root + "/data/Common/DATP/CORE00.ESP: missing file",
                                 root + "/data/Common/DATP/type00.adt: holds no 320x240 picture",
                                 root + "/data/Common/DATP/itemall.bin: unexpected EOF",
                                 root + "/data/Pl0/RDP: holds no room files"}) {
    // The newline pins the end of the message, so extra text after it fails. Reports about other
    // files absent from this small tree are allowed.
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << "missing line: " << line << "\nstderr:\n" << r.err;
  }
  // The good files raise nothing.
  for (const char* ok : {"Tit_bg.adt", "tmojipal.bin", "st0_pl.tim", "roomcut.bin"}) {
    EXPECT_EQ(r.err.find(ok), std::string::npos) << ok << " reported:\n" << r.err;
  }
}

TEST_F(tools_Dhtool, ErrorsNameTheFileAndEveryCommandHasHelp) {
  ToolRun r = dhtool("info " + (dir_ / "nothing.adt").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing.adt"), std::string::npos) << r.err;

  // Read as little-endian numbers these bytes are the values in the expected message: 11 is 17
  // where tinyTim has 16, 2c is 44 and e0 01 is 480.
  const fs::path bad = write("bad.tim", test::Hex("11 00 00 00 08 00 00 00 2c 00 00 00 00 00 e0 01 10 00 01 00"));
  r = dhtool("info " + bad.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dhtool info: " + bad.string() + ": TIM header is invalid: {17 8 44 0 480 16 1}\n");

  for (const char* cmd : {"info", "png", "raw", "json", "disasm", "validate", "script"}) {
    r = dhtool(std::string(cmd) + " --help");
    EXPECT_EQ(r.status, 0) << cmd;
    // rfind with position 0 can match only at the start, so this tests the prefix without
    // searching the whole text.
    EXPECT_EQ(r.out.rfind(std::string("usage: dhtool ") + cmd, 0), 0u) << r.out;
  }
}

TEST_F(tools_Dhtool, ReaderErrorsSayWhereTheFileBroke) {
  // The file has 99 bytes, yet the message must name byte 8, where the read of the offset table
  // fails, not the end of the file.
  const std::string room = write("ROOM1010.RDT", std::vector<uint8_t>(99, 0)).string();
  const std::string out = (dir_ / "out").string();
  for (const std::string cmd : {"info", "json", "disasm", "png"}) {
    // Of these commands only png is given an output folder.
    ToolRun r = dhtool(cmd + " " + room + (cmd == "png" ? " " + out : ""));
    EXPECT_EQ(r.status, 1) << cmd;
    EXPECT_EQ(r.err, "dhtool " + cmd + ": " + room + ": offset table: unexpected end of data at byte 8\n");
  }
}

TEST_F(tools_Dhtool, ForgedDemoTreeValidatesAndEveryViewReadsIt) {
  ASSERT_TRUE(forgeDemo());
  // Writing the forged files creates only folders that hold one of them; this makes sure that Door
  // exists as well.
  fs::create_directories(dir_ / "demo/data/Common/Door");
  const std::string root = (dir_ / "demo").string();

  ToolRun r = dhtool("validate " + root);
  EXPECT_EQ(r.status, 0) << r.err;
  // The expected ending is 11 characters long. The min keeps the start from wrapping below zero
  // when the output is shorter.
  EXPECT_EQ(r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 11)), "0 problems\n");

  const std::string room = root + "/data/Pl0/RDP/ROOM1000.RDT";
  r = dhtool("disasm " + room);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("# init script: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n# room script: "), std::string::npos);

  r = dhtool("json " + room);
  ASSERT_EQ(r.status, 0) << r.err;
  // ordered_json keeps the keys as printed, which the check of the first key needs; plain json
  // would sort them.
  auto json = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(json.begin().key(), "Header");
  EXPECT_EQ(json["RIDOutput"]["CameraPositions"].size(), json["Header"]["NumCameras"].get<size_t>());
  // The room's messages as text, in both views.
  const std::string portrait = json["Messages"].at(0).get<std::string>();
  EXPECT_NE(portrait.find("portrait"), std::string::npos) << portrait;
  r = dhtool("info " + room);
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the first 20 characters are compared, so the check does not depend on how info shows the
  // rest of a long message.
  EXPECT_NE(r.out.find("\n  message 0: " + portrait.substr(0, 20)), std::string::npos) << r.out;

  // Every problem is reported, not only the first.
  fs::remove(dir_ / "demo/data/Pl0/PLD/PL00.PLD");
  // This replaces a good forged room with 3 bytes, so the tree now has one missing and one broken
  // file, and both must be reported by the same run.
  write("demo/data/Pl0/RDP/ROOM1010.RDT", test::Hex("01 02 03"));
  r = dhtool("validate " + root);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(root + "/data/Pl0/PLD/PL00.PLD: missing file\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(root + "/data/Pl0/RDP/ROOM1010.RDT: "), std::string::npos) << r.err;
}

TEST_F(tools_Dhtool, ScriptEndsLikeTheEngineOnAFatalAndWarnsOnStandardError) {
  // Three nested loops of 65535 passes around a Calc never yield: the budget ends the run
  // through the fatal logger (date and time prefix, exit 1, no state block).
  std::vector<uint8_t> loops = test::Hex("02 00");
  auto forStart = [&](uint16_t bodyLength) {
    auto b = test::Hex("0d 00");
    // The stored length also counts the loop's own 2-byte end instruction: the innermost body of 6
    // bytes is stored as 8.
    test::PutLE(b, bodyLength + 2, 2);
    test::PutLE(b, 65535, 2);
    loops.insert(loops.end(), b.begin(), b.end());
  };
  // The outer body holds the 6-byte Calc, two inner loop starts of 6 bytes and two inner loop ends
  // of 2, 22 bytes in all; the next holds 14.
  forStart(6 + 2 * 6 + 2 * 2);
  forStart(6 + 6 + 2);
  forStart(6);
  // Calc, the three loop ends and EvtEnd. One loop of 65535 passes over two instructions would
  // stay below the limit of 1000000, so nesting is needed to reach it.
  for (const char* tail : {"26 00 00 00 01 00", "0e 00", "0e 00", "0e 00", "01"}) {
    auto b = test::Hex(tail);
    loops.insert(loops.end(), b.begin(), b.end());
  }
  ToolRun r = dhtool("script " + write("loops.scd", loops).string() + " --ticks 2");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Max cameras in room =  4\n");
  // MatchesRegex must match the whole text, so nothing else may be on standard error; only the
  // time and the program counter are left open.
  EXPECT_THAT(r.err, testing::MatchesRegex(
                         "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Script thread 0 ran 1000000 "
                         "instructions in one pass without yielding; stopped at program counter [0-9]+\n"));

  // A failed condition that jumps past the function's end: the warning goes to stderr, the run
  // goes on. Save var 5 = 7; IfStart to 4 + 4 + 20; CheckBit 0.0 == 1 (false); EvtEnd.
  const fs::path off = write("off.scd", test::Hex("02 00  24 05 07 00  06 00 14 00  21 00 00 01  01"));
  r = dhtool("script " + off.string() + " --ticks 1");
  EXPECT_EQ(r.status, 0) << r.err;
  // Bit 0 0 is listed although the script only tests it and never sets it.
  EXPECT_EQ(r.out,
            "Max cameras in room =  4\n"
            "Initialize bit array index 0\n"
            "Initialize bit array 0 with bit number  0\n"
            "=== state ===\n"
            "var 5 7\n"
            "bit 0 0 0\n");
  // The counter starts at the function, after the 2-byte table: 4 bytes of Save, 4 of IfStart and
  // the jump of 20 make 28, while the function is only 13 bytes long.
  EXPECT_THAT(r.err, testing::MatchesRegex("[0-9/]+ [0-9:]+ Warning: terminate script thread at program counter 28\n"));

  r = dhtool("script " + (dir_ / "off.scd").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dhtool script: --ticks K is required\n");
}

TEST_F(tools_Dhtool, ScriptRunsTheDemoRooms) {
  ASSERT_TRUE(forgeDemo());
  for (const char* room : {"ROOM1000.RDT", "ROOM1010.RDT", "ROOM1020.RDT"}) {
    const fs::path path = dir_ / "demo/data/Pl0/RDP" / room;
    ToolRun r = dhtool("script " + path.string() + " --ticks 30 --init-pass --program-start");
    EXPECT_EQ(r.status, 0) << room << r.err;
    // An empty standard error also rules out script warnings, which do not change the exit status.
    EXPECT_EQ(r.err, "") << room;
    // The init pass registers the room's trigger zones; the state block ends the output.
    EXPECT_THAT(r.out, testing::HasSubstr("Create new aot index ")) << room;
    const size_t state = r.out.find("\n=== state ===\n");
    ASSERT_NE(state, std::string::npos) << room << r.out;
    // The search starts at the state block, so a matching line printed earlier by the run cannot
    // satisfy it.
    EXPECT_THAT(r.out.substr(state), testing::HasSubstr("\nvar 26 0\n")) << room << r.out;
  }
}

}  // namespace
}  // namespace dh::tools
