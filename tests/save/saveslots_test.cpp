/*
 * Exercises the save slots against real files: slot names and folder choice, the identity computed
 * from a game's data, saving, loading and backups, the slot list, and the text shown for each
 * slot. The fixture gives each test its own temporary root with a game tree in "game" and a save
 * folder beside it that does not exist until a save or the test makes it. Tests put saves in
 * through Save or Autosave, or write bytes straight to a slot's path to get states that Save
 * refuses to produce. They then compare whole SaveGame values, error texts and snapshots of the
 * folder, so a stray write shows up as well as a wrong result.
 */
#include "save/saveslots.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <zlib.h>

#include "save/saveformat.hpp"
#include "support/scriptedfileops.hpp"

namespace dh::save {
namespace {

namespace fs = std::filesystem;

// Twelve lowercase hex digits, the form DataTreeIdentity returns. Both slots() and game() use it,
// so a save counts as this game's unless a test changes its DataTreeId.
constexpr const char* kGame = "0123456789ab";

class save_Slots : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name together keep tests that run at the same time in separate
    // folders. The name must be read here, while the test is running, because current_test_info()
    // is null outside one.
    root_ = fs::temp_directory_path() /
            ("dh_saves_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run never reaches TearDown, and process ids are reused, so leftovers are cleared
    // before the tree is built.
    fs::remove_all(root_);
    // Only the game tree is made. The save folder stays absent so that a test can check that
    // opening creates nothing.
    fs::create_directories(root_ / "game" / "data");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path folder() const { return root_ / "saves"; }
  fs::path dataRoot() const { return root_ / "game"; }
  // Opens without game limits, so rooms and cameras are not checked against the data tree, which
  // is nearly empty in most tests. EXPECT is used because the ASSERT macros return without a value
  // and do not compile in a function that returns one.
  SaveSlots slots() const {
    auto s = SaveSlots::Open(folder(), dataRoot(), kGame);
    EXPECT_TRUE(s.ok());
    return *s;
  }
  // Builds a save whose fields follow from the room number, so comparing with game(n) tells which
  // save was loaded. For example, game(101) has label "ROOM 101", 6060 seconds played and a save
  // time of 1797000101. The stage keeps its default of 1, which is why messages call game(2) room
  // 102.
  static SaveGame game(int64_t room) {
    SaveGame g;
    g.RoomId = room;
    g.RoomLabel = "ROOM " + std::to_string(room);
    g.PlayTimeSeconds = 60.0 * static_cast<double>(room);
    g.SavedAtUnixSeconds = 1797000000 + room;
    g.BitArrays[1][2] = 1;
    g.Inventory[0] = {33, 1, 1};
    g.DataTreeId = kGame;
    return g;
  }
  // Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
  // string, not a failure.
  static std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Every file in the save folder with its bytes: what a read-only action must leave alone.
  std::map<std::string, std::string> snapshot() const {
    // The map sorts by file name, so two snapshots compare equal whatever order the directory
    // iterator returns. A missing folder gives an empty map.
    std::map<std::string, std::string> files;
    if (!fs::exists(folder())) return files;
    for (const auto& e : fs::directory_iterator(folder())) files[e.path().filename().string()] = contents(e.path());
    return files;
  }

  fs::path root_;
};

TEST(save_SlotNames, NamesAndFiles) {
  const struct {
    const char* text;
    int slot;  // -1: refused
  } cases[] = {{"auto", kAutoSlot}, {"1", 1},  {"10", 10}, {"0", -1},   {"11", -1},
               {"01x", -1},         {"", -1},  {"Auto", -1}, {"-1", -1}, {" 1", -1}};
  // The refused names cover a number just outside each end of the range, trailing and leading
  // characters, an empty name and the wrong case. -1 can mark refusal in the table because
  // kAutoSlot is not negative.
  for (const auto& c : cases) {
    auto r = ParseSlotName(c.text);
    if (c.slot < 0) {
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(r.error().message, std::string("unknown save slot \"") + c.text + "\" (auto or 1 to 10)");
    } else {
      ASSERT_TRUE(r.ok()) << c.text;
      EXPECT_EQ(*r, c.slot);
    }
  }
  EXPECT_EQ(SlotFileName(kAutoSlot), "auto.dhsave");
  EXPECT_EQ(SlotFileName(1), "slot01.dhsave");
  EXPECT_EQ(SlotFileName(10), "slot10.dhsave");
}

// A folder from the option is used exactly as given, while the XDG and HOME folders get the
// program's path and the game identity appended. Saves of two games can therefore meet only in a
// folder chosen by option. An empty or relative XDG_DATA_HOME counts as unset and falls through to
// HOME.
TEST(save_SlotNames, TheFolderComesFromTheOptionThenXdgThenHome) {
  const struct {
    const char* name;
    std::string option;
    SaveFolderEnv env;
    std::string folder;  // empty: an error
  } cases[] = {
      {"option wins", "/my/saves", {"/xdg", "/home/p"}, "/my/saves"},
      {"relative option as given", "saves", {"/xdg", "/home/p"}, "saves"},
      {"XDG_DATA_HOME", "", {"/xdg", "/home/p"}, "/xdg/duskhaven/saves/0123456789ab"},
      {"relative XDG_DATA_HOME is ignored", "", {"xdg", "/home/p"}, "/home/p/.local/share/duskhaven/saves/0123456789ab"},
      {"empty XDG_DATA_HOME is ignored", "", {"", "/home/p"}, "/home/p/.local/share/duskhaven/saves/0123456789ab"},
      {"no XDG_DATA_HOME", "", {std::nullopt, "/home/p"}, "/home/p/.local/share/duskhaven/saves/0123456789ab"},
      {"nothing set", "", {std::nullopt, std::nullopt}, ""},
  };
  for (const auto& c : cases) {
    auto r = ResolveSaveFolder(c.option, kGame, c.env);
    if (c.folder.empty()) {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error().message, "neither XDG_DATA_HOME nor HOME is set; choose a folder with --save-dir");
    } else {
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_EQ(r->string(), c.folder) << c.name;
    }
  }
}

TEST_F(save_Slots, TheGameIdentityFollowsTheDataFilesNamesAndSizes) {
  const fs::path data = dataRoot() / "data";
  fs::create_directories(data / "Pl0" / "RDP");
  fs::create_directories(data / "Common" / "DATP");
  // Each temporary stream closes at the end of its statement, so the bytes are in the file before
  // DataTreeIdentity looks at its size.
  std::ofstream(data / "Pl0" / "RDP" / "ROOM1000.RDT") << "room";
  std::ofstream(data / "Common" / "DATP" / "type00.adt") << "picture";
  std::ofstream(dataRoot() / "notes.txt") << "outside data/: not part of the game";
  auto first = DataTreeIdentity(dataRoot());
  ASSERT_TRUE(first.ok()) << first.error().Describe();
  EXPECT_EQ(first->size(), 12u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos) << *first;
  EXPECT_EQ(*DataTreeIdentity(dataRoot()), *first) << "stable";

  std::ofstream(dataRoot() / "notes.txt") << "changed outside data/";
  std::ofstream(data / "Pl0" / "RDP" / "ROOM1000.RDT") << "ROOM";  // same size, other bytes
  EXPECT_EQ(*DataTreeIdentity(dataRoot()), *first) << "only names and sizes count";

  // Grows the file from 4 to 12 bytes under the same name, so only the size can change the
  // identity.
  std::ofstream(data / "Pl0" / "RDP" / "ROOM1000.RDT") << "room, longer";
  // The new identity becomes the baseline for the rename below, which changes the name and keeps
  // the size. Each cause is thus tested alone.
  const std::string resized = *DataTreeIdentity(dataRoot());
  EXPECT_NE(resized, *first);
  fs::rename(data / "Pl0" / "RDP" / "ROOM1000.RDT", data / "Pl0" / "RDP" / "ROOM1010.RDT");
  EXPECT_NE(*DataTreeIdentity(dataRoot()), resized) << "a renamed file is another game";

  auto none = DataTreeIdentity(root_ / "nowhere");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Describe(), (root_ / "nowhere").string() + ": no data/ folder");
}

TEST_F(save_Slots, SavesNeverGoIntoTheDataTree) {
  // The third path passes through "other", which does not exist, so the check has to resolve ".."
  // even when part of the path is not on disk.
  for (const fs::path& inside : {dataRoot() / "data", dataRoot() / "data" / "saves",
                                 dataRoot() / "other" / ".." / "data" / "x"}) {
    auto r = SaveSlots::Open(inside, dataRoot(), kGame);
    ASSERT_FALSE(r.ok()) << inside;
    EXPECT_NE(r.error().message.find("inside the game's data folder"), std::string::npos);
  }
  // Through a link to the data folder too.
  fs::create_directory_symlink(dataRoot() / "data", root_ / "link");
  // The path's text never mentions the data folder; only following the link reveals it. The
  // "saves" part does not exist yet, so the check must also cope with a missing last component.
  EXPECT_FALSE(SaveSlots::Open(root_ / "link" / "saves", dataRoot(), kGame).ok());
  // Beside it is fine, and so is the data root itself (it is not the data tree).
  EXPECT_TRUE(SaveSlots::Open(dataRoot() / "saves", dataRoot(), kGame).ok());
  EXPECT_TRUE(SaveSlots::Open(root_ / "data-saves", dataRoot(), kGame).ok());
}

TEST_F(save_Slots, SaveThenLoadEachSlotAndTheBackup) {
  const SaveSlots s = slots();
  EXPECT_FALSE(fs::exists(folder())) << "opening creates nothing";
  // Each slot gets a different room, 100 plus its number, so a slot that read or overwrote
  // another's file would return the wrong save.
  for (int slot = kAutoSlot; slot <= kPlayerSlotCount; ++slot) {
    ASSERT_TRUE(s.Save(slot, game(100 + slot)).ok()) << slot;
  }
  for (int slot = kAutoSlot; slot <= kPlayerSlotCount; ++slot) {
    auto g = s.Load(slot);
    ASSERT_TRUE(g.ok()) << g.error().Describe();
    EXPECT_EQ(*g, game(100 + slot));
    // A backup comes only from replacing an earlier save, so after one save per slot there is
    // none.
    EXPECT_FALSE(s.LoadBackup(slot).ok()) << "nothing replaced yet";
  }
  ASSERT_TRUE(s.Save(3, game(7)).ok());
  EXPECT_EQ(*s.Load(3), game(7));
  EXPECT_EQ(*s.LoadBackup(3), game(103)) << "the replaced save is the backup";
  EXPECT_TRUE(s.Summary(3).HasBackup);
  EXPECT_FALSE(s.Summary(4).HasBackup);

  // This folder was never created. Loading from it reports an empty slot with the path it looked
  // at, not a folder error.
  auto missing = SaveSlots::Open(root_ / "empty", dataRoot(), kGame)->Load(2);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Describe(), (root_ / "empty" / "slot02.dhsave").string() + ": no save");
  // Slot numbers are checked on both paths: 11 is one past the last player slot, and -1 lies below
  // the range.
  EXPECT_FALSE(s.Load(11).ok());
  EXPECT_FALSE(s.Save(-1, game(1)).ok());
}

TEST_F(save_Slots, TheListShowsEverySlotsStateAndReadsOnly) {
  const SaveSlots s = slots();
  ASSERT_TRUE(s.Save(1, game(101)).ok());
  ASSERT_TRUE(s.Save(2, game(102)).ok());
  ASSERT_TRUE(s.Save(4, game(104)).ok());
  ASSERT_TRUE(s.Save(5, game(105)).ok());
  ASSERT_TRUE(s.Save(6, game(106)).ok());
  // 2: one byte changed; 4: cut short; 5: its version number changed (under the checksum, so
  // that is damage, not a newer save); 6: another game's save.
  const size_t fullSize = fs::file_size(s.PathOf(4));
  std::string two = contents(s.PathOf(2));
  two[100] ^= 0x20;
  std::ofstream(s.PathOf(2), std::ios::binary) << two;
  fs::resize_file(s.PathOf(4), 30);
  std::string five = contents(s.PathOf(5));
  // Byte 8 is the lowest byte of the version number, right after the 8 magic bytes. The checksum
  // is left as it was, so the slot must read as damaged even though the version now says 2.
  five[8] = 2;
  std::ofstream(s.PathOf(5), std::ios::binary) << five;
  // Encoded with a valid checksum and written directly, since Save refuses a save whose DataTreeId
  // differs from the one the slots were opened with. The slot is whole but belongs elsewhere, so
  // it is OtherGame, not Damaged.
  SaveGame foreign = game(106);
  foreign.DataTreeId = "ffffffffffff";
  const std::vector<uint8_t> foreignBytes = EncodeSaveGame(foreign);
  std::ofstream(s.PathOf(6), std::ios::binary)
      .write(reinterpret_cast<const char*>(foreignBytes.data()), static_cast<std::streamsize>(foreignBytes.size()));

  // Taken after all the tampering, so the same snapshot serves to check both List and the loads
  // further down.
  const auto before = snapshot();
  const std::vector<SlotSummary> list = s.List();
  EXPECT_EQ(snapshot(), before) << "listing writes nothing";
  // The autosave slot plus ten player slots, with the autosave first, so the list index equals the
  // slot number.
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list[0].Slot, kAutoSlot);
  EXPECT_EQ(list[0].State, SlotState::Empty);
  EXPECT_EQ(list[1].State, SlotState::Ok);
  EXPECT_EQ(list[1].RoomLabel, "ROOM 101");
  EXPECT_EQ(list[1].RoomId, 101);
  EXPECT_EQ(list[1].PlayTimeSeconds, 6060.0);
  EXPECT_EQ(list[1].SavedAtUnixSeconds, 1797000101);
  EXPECT_EQ(list[2].State, SlotState::Damaged);
  EXPECT_EQ(list[2].Problem, "damaged: checksum mismatch");
  EXPECT_EQ(list[3].State, SlotState::Empty);
  EXPECT_EQ(list[4].State, SlotState::Damaged);
  EXPECT_EQ(list[4].Problem, "damaged: cut short (30 of " + std::to_string(fullSize) + " bytes)");
  EXPECT_EQ(list[5].State, SlotState::Damaged);
  EXPECT_EQ(list[5].Problem, "damaged: checksum mismatch");
  EXPECT_EQ(list[6].State, SlotState::OtherGame);
  EXPECT_EQ(list[6].Problem, "saved for another game (ffffffffffff, this one is 0123456789ab)");
  for (int slot = 7; slot <= 10; ++slot) EXPECT_EQ(list[slot].State, SlotState::Empty);
  EXPECT_EQ(s.List(false).front().Slot, 1) << "the save screen's save mode has no autosave slot";

  auto damaged = s.Load(2);
  ASSERT_FALSE(damaged.ok());
  // Load reports the same text as the list's Problem, with the file's path in front.
  EXPECT_EQ(damaged.error().Describe(), s.PathOf(2).string() + ": damaged: checksum mismatch");
  EXPECT_FALSE(s.Load(6).ok());
  EXPECT_EQ(snapshot(), before) << "loading writes nothing";
  EXPECT_EQ(*s.Load(1), game(101)) << "the other slots are untouched";
}

// Builds a format 2 file by hand. Unlike the altered version byte in the list test, this one
// carries a correct checksum, and that is what makes its version number count as a newer save
// instead of damage.
TEST_F(save_Slots, ASaveFromANewerVersionIsShownAsSuch) {
  const SaveSlots s = slots();
  // Opening does not create the folder and nothing is saved first here, so the stream below would
  // have nowhere to write.
  fs::create_directories(folder());
  std::vector<uint8_t> b(kSaveMagic, kSaveMagic + 8);
  for (uint8_t v : {2, 0, 0, 0, 1, 0, 0, 0, 42}) b.push_back(v);
  // The checksum covers all 17 bytes so far, the 8 magic bytes and the 9 just added, and is then
  // appended lowest byte first. It must be computed before the loop, which grows the buffer.
  const uLong crc = crc32(0, b.data(), static_cast<uInt>(b.size()));
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(crc >> (8 * k)));
  std::ofstream(s.PathOf(7), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  const SlotSummary summary = s.Summary(7);
  EXPECT_EQ(summary.State, SlotState::Newer);
  EXPECT_EQ(summary.Problem, "saved by a newer version (format 2)");
  EXPECT_EQ(s.Load(7).error().Describe(), s.PathOf(7).string() + ": saved by a newer version (format 2)");
}

TEST_F(save_Slots, AnUnreadableSaveIsNeverOverwrittenUnlessAsked) {
  const SaveSlots s = slots();
  ASSERT_TRUE(s.Save(1, game(101)).ok());
  ASSERT_TRUE(s.Save(kAutoSlot, game(100)).ok());
  fs::resize_file(s.PathOf(1), 50);
  fs::resize_file(s.PathOf(kAutoSlot), 50);
  const std::string damagedOne = contents(s.PathOf(1));

  // Without a third argument Save refuses to replace a file it cannot load, and the file must keep
  // its exact bytes.
  auto refused = s.Save(1, game(201));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Describe(), s.PathOf(1).string() + ": holds a save that cannot be loaded; not overwritten");
  EXPECT_EQ(contents(s.PathOf(1)), damagedOne);

  // The player confirmed: the old file is kept aside, never lost.
  ASSERT_TRUE(s.Save(1, game(201), IfUnreadable::SetAside).ok());
  EXPECT_EQ(*s.Load(1), game(201));
  // The name set aside has a further ending after "unreadable-", so files are matched by prefix.
  // Exactly one must exist, holding the damaged bytes unchanged.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(folder())) {
    if (e.path().filename().string().rfind("slot01.dhsave.unreadable-", 0) == 0) {
      ++aside;
      EXPECT_EQ(contents(e.path()), damagedOne);
    }
  }
  EXPECT_EQ(aside, 1);

  // The autosave does the same by itself rather than stop autosaving for good.
  ASSERT_TRUE(s.Autosave(game(250)).ok());
  EXPECT_EQ(*s.Load(kAutoSlot), game(250));
}

TEST_F(save_Slots, TheAutosaveNeverTouchesAPlayersSlot) {
  const SaveSlots s = slots();
  ASSERT_TRUE(s.Save(1, game(101)).ok());
  ASSERT_TRUE(s.Save(10, game(110)).ok());
  // Drops the files whose names start with "auto.", which takes out the autosave and its backup.
  // What remains must be identical before and after autosaving.
  const auto players = [&] {
    auto files = snapshot();
    std::erase_if(files, [](const auto& f) { return f.first.rfind("auto.", 0) == 0; });
    return files;
  };
  const auto before = players();
  for (int room = 0; room < 3; ++room) ASSERT_TRUE(s.Autosave(game(room)).ok());
  EXPECT_EQ(players(), before);
  // Rooms 0, 1 and 2 were autosaved in turn, so the slot holds the last and the backup the one
  // before it.
  EXPECT_EQ(*s.Load(kAutoSlot), game(2));
  EXPECT_EQ(*s.LoadBackup(kAutoSlot), game(1));
}

// A failed or interrupted save at any step: the slot still loads its previous save (from the
// backup when the new file was already in place), and the other slots are untouched.
TEST_F(save_Slots, AFailureAtEveryStepOfTheWriteKeepsTheOldSave) {
  for (bool crash : {false, true}) {
    for (base::AtomicStep step : test::kEveryAtomicStep) {
      SCOPED_TRACE(::testing::Message() << (crash ? "crash" : "failure") << " at step " << static_cast<int>(step));
      // Each round starts from an empty folder, so what one failed step leaves behind cannot
      // affect the next.
      fs::remove_all(folder());
      const SaveSlots s = slots();
      ASSERT_TRUE(s.Save(1, game(1)).ok());
      ASSERT_TRUE(s.Save(2, game(2)).ok());
      // Slot 2 is saved twice so that it already holds a backup, game(2), when the failing save
      // begins.
      ASSERT_TRUE(s.Save(2, game(22)).ok());
      // These operations go only to the one save below. The setup saves and the later retry run
      // with the normal ones.
      test::ScriptedOps ops(step, ENOSPC, crash);
      const base::Status saved = s.Save(2, game(222), IfUnreadable::Refuse, &ops);
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error().Describe().rfind(s.PathOf(2).string() + ": ", 0), 0u) << saved.error().Describe();
      // By this step the new file is already in place, so Save reports failure although the slot
      // loads the new save, and the old one is its backup. A failure at an earlier step still
      // loads game(22).
      if (step == base::AtomicStep::SyncFolder) {
        EXPECT_EQ(*s.Load(2), game(222));
        EXPECT_EQ(*s.LoadBackup(2), game(22));
      } else {
        EXPECT_EQ(*s.Load(2), game(22));
      }
      EXPECT_EQ(*s.Load(1), game(1));
      // The next save goes through and clears what an interrupted one left.
      ASSERT_TRUE(s.Save(2, game(232)).ok());
      EXPECT_EQ(*s.Load(2), game(232));
      for (const auto& e : fs::directory_iterator(folder())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
      }
    }
  }
}

// Save must check everything before it touches the folder: after three refusals the slot still
// loads its first save and no backup has appeared.
TEST_F(save_Slots, ASaveThatCouldNotBeLoadedIsNeverWritten) {
  const SaveSlots s = slots();
  ASSERT_TRUE(s.Save(1, game(1)).ok());
  SaveGame bad = game(2);
  bad.PositionY = std::nanf("");
  auto r = s.Save(1, bad);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("player position or angle is not a number"), std::string::npos)
      << r.error().message;
  SaveGame badPicture = game(2);
  // The 100 values match 10 by 10, so it is not a wrong count that gets this picture refused.
  badPicture.Picture = {10, 10, std::vector<uint16_t>(100)};
  EXPECT_FALSE(s.Save(1, badPicture).ok());
  SaveGame foreign = game(2);
  foreign.DataTreeId = "other";
  EXPECT_FALSE(s.Save(1, foreign).ok());
  EXPECT_EQ(*s.Load(1), game(1));
  EXPECT_FALSE(fs::exists(base::BackupPathFor(s.PathOf(1)))) << "nothing was replaced";
}

// Opened with the data tree's game, the slots take only saves of rooms and cameras it has: another
// is damaged on the list and for loading, and the game is never saved in such a room.
TEST_F(save_Slots, ASaveOfARoomTheDataTreeLacksIsDamaged) {
  fs::create_directories(dataRoot() / "data/Pl0/RDP");
  // Room 102 with three cameras (the header's second byte); room 103's file is cut to one byte.
  std::ofstream(dataRoot() / "data/Pl0/RDP/ROOM1020.RDT", std::ios::binary) << std::string("\x00\x03\x01\x00", 4);
  // The length is given explicitly because the text contains zero bytes; without it the string
  // would end at the first one and the file would be empty.
  std::ofstream(dataRoot() / "data/Pl0/RDP/ROOM1030.RDT", std::ios::binary) << std::string("\x00", 1);
  // The fourth argument turns on the room and camera checks. slots() leaves it out, and the last
  // check of this test relies on that.
  auto opened = SaveSlots::Open(folder(), dataRoot(), kGame, GameLimitsOfDataTree(dataRoot()));
  ASSERT_TRUE(opened.ok());
  const SaveSlots& s = *opened;
  ASSERT_TRUE(s.Save(1, game(2)).ok());
  EXPECT_EQ(*s.Load(1), game(2));

  SaveGame lastCamera = game(2);
  // Three cameras are numbered 0 to 2, so 2 is the last one accepted and 3, tried next, the first
  // refused.
  lastCamera.CameraId = 2;
  EXPECT_TRUE(s.Save(2, lastCamera).ok());
  SaveGame noSuchCamera = game(2);
  noSuchCamera.CameraId = 3;
  auto refused = s.Save(3, noSuchCamera);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("camera 3 is not 0 to 2 in room 102"), std::string::npos)
      << refused.error().message;
  // game(5) is room 105, for which no file was written. The check below covers this refusal and
  // the camera one, as both aimed at slot 3.
  EXPECT_FALSE(s.Save(3, game(5)).ok());
  EXPECT_FALSE(fs::exists(s.PathOf(3))) << "never written";

  // Written by something else: the files are there, the rooms are not.
  auto put = [&](int slot, const SaveGame& g) {
    // Encoding and writing directly bypasses the checks in Save, which would refuse all three of
    // these saves.
    const std::vector<uint8_t> bytes = EncodeSaveGame(g);
    std::ofstream(s.PathOf(slot), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  put(3, game(5));
  // Room 103 has a file, but one byte is too short to reach the camera count, so the room is
  // reported as not in the data, just like one with no file.
  put(4, game(3));
  put(5, noSuchCamera);
  const std::vector<SlotSummary> list = s.List();
  EXPECT_EQ(list[1].State, SlotState::Ok);
  EXPECT_EQ(list[2].State, SlotState::Ok);
  EXPECT_EQ(list[3].State, SlotState::Damaged);
  EXPECT_EQ(list[3].Problem, "damaged: room 105 (stage 1, room 5) is not in this game's data");
  // The short line says only "damaged"; the reason stays in Problem.
  EXPECT_EQ(DescribeSlot(list[3]).Line, "damaged");
  EXPECT_EQ(list[4].State, SlotState::Damaged);
  EXPECT_EQ(list[4].Problem, "damaged: room 103 (stage 1, room 3) is not in this game's data");
  EXPECT_EQ(list[5].State, SlotState::Damaged);
  EXPECT_EQ(list[5].Problem, "damaged: camera 3 is not 0 to 2 in room 102");
  auto load = s.Load(3);
  ASSERT_FALSE(load.ok());
  EXPECT_EQ(load.error().Describe(), s.PathOf(3).string() + ": damaged: room 105 (stage 1, room 5) is not in this game's data");
  // Without the game's limits the same file is a save the engine can hold.
  EXPECT_TRUE(slots().Load(3).ok());
}

TEST_F(save_Slots, AFolderThatCannotBeMadeIsAnError) {
  std::ofstream(root_ / "file") << "x";
  auto s = SaveSlots::Open(root_ / "file" / "saves", dataRoot(), kGame);
  // A plain file stands where a parent folder is needed, yet Open succeeds because it creates
  // nothing. The error appears only when Save has to make the folder.
  ASSERT_TRUE(s.ok());
  auto r = s->Save(1, game(1));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().Describe().find("cannot create the save folder"), std::string::npos) << r.error().Describe();
  EXPECT_EQ(contents(root_ / "file"), "x");
}

TEST(save_SlotTexts, EachStateHasItsLine) {
  EXPECT_EQ(RoomLabelFor(1, 0x02), "ROOM 102");
  // The label is the stage digit followed by the room as two lowercase hex digits, so stage 2 and
  // room 0x1a give 21a.
  EXPECT_EQ(RoomLabelFor(2, 0x1a), "ROOM 21a");
  // A default summary stands for the empty autosave slot, so nothing needs to be set here.
  SlotSummary empty;
  EXPECT_EQ(DescribeSlot(empty).Name, "AUTO");
  EXPECT_EQ(DescribeSlot(empty).Line, "empty");
  SlotSummary damaged;
  damaged.Slot = 3;
  damaged.State = SlotState::Newer;
  damaged.Problem = "saved by a newer version (format 2)";
  EXPECT_EQ(DescribeSlot(damaged).Name, "SLOT 3");
  // A newer save shares its short line with a damaged one; only Problem tells the two apart.
  EXPECT_EQ(DescribeSlot(damaged).Line, "damaged");
  EXPECT_EQ(DescribeSlot(damaged).Problem, "saved by a newer version (format 2)");
  SlotSummary used;
  used.Slot = 10;
  used.State = SlotState::Ok;
  used.StageId = 1;
  used.RoomId = 0x10;
  used.PlayTimeSeconds = 61;
  const std::string line = DescribeSlot(used).Line;
  // Room 0x10 of stage 1 reads 110, and 61 seconds read 00:01:01. Only the start of the line is
  // compared, so what follows the two spaces is left open.
  EXPECT_EQ(line.rfind("ROOM 110  00:01:01  ", 0), 0u) << "no label: the room's own name; " << line;
  used.RoomLabel = "HALL";
  EXPECT_EQ(DescribeSlot(used).Line.rfind("HALL  00:01:01  ", 0), 0u);
  EXPECT_TRUE(DescribeSlot(used).Problem.empty());
}

TEST(save_SlotTexts, PlayTimeAndDate) {
  EXPECT_EQ(FormatPlayTime(0), "00:00:00");
  // 3725.9 seconds is 1 hour, 2 minutes and 5.9 seconds; the fraction is dropped, not rounded.
  // Hours do not wrap at a day and may take more than two digits, as the next check shows.
  EXPECT_EQ(FormatPlayTime(3725.9), "01:02:05");
  EXPECT_EQ(FormatPlayTime(360000), "100:00:00");
  EXPECT_EQ(FormatPlayTime(-5), "00:00:00");
  // Past a century (876600 hours) the time stands at a century; what is not a time shows none.
  EXPECT_EQ(FormatPlayTime(1e300), "876600:00:00");
  // 1e19 is finite but beyond a signed 64-bit integer, whose limit is about 9.2e18, so the cap has
  // to be applied before any conversion to one.
  EXPECT_EQ(FormatPlayTime(1e19), "876600:00:00");
  EXPECT_EQ(FormatPlayTime(std::numeric_limits<double>::infinity()), "00:00:00");
  EXPECT_EQ(FormatPlayTime(std::nan("")), "00:00:00");
  const char* tz = std::getenv("TZ");
  // Copied because setenv below may invalidate the pointer that getenv returned.
  const std::string saved = tz ? tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  // The date is shown in local time, so the zone is fixed to UTC to get one known answer. EXPECT
  // lets the test go on after a mismatch, so the zone is still restored.
  EXPECT_EQ(FormatSavedAt(1797000000), "2026-12-11 14:40");
  // An unset TZ must be unset again, not set to an empty string, which would select UTC instead of
  // the system's zone.
  if (tz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // The C library keeps its own copy of the zone, so it has to be told about the restored value
  // for later tests in this process.
  tzset();
}

}  // namespace
}  // namespace dh::save
