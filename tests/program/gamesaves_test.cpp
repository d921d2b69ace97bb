// The game in progress to a save and back, the frame a save's picture is made of, and the autosave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/demodata.hpp"
#include "program/gamesaves.hpp"
#include "program/maingame.hpp"
#include "save/thumbnail.hpp"
#include "script/script.hpp"

namespace dh::program {
namespace {

namespace fs = std::filesystem;

// A game that differs from a new one in every part a save holds.
GameSession playedSession() {
  GameSession s = NewGameSession();
  s.Game.StageId = 1;
  s.Game.RoomId = 2;
  s.Game.CameraId = 1;
  s.Game.Player->Position = {-23500.5f, -1800.0f, 19733.25f};
  s.Game.Player->RotationAngle = 271.5f;
  s.ScriptValues.BitArrays[0][25] = 0;
  s.ScriptValues.BitArrays[8][3] = 1;
  s.ScriptValues.BitArrays[4] = {};
  s.ScriptValues.SetVariable(26, 3);
  s.ScriptValues.SetVariable(0, -1);
  s.ScriptValues.SetVariable(255, 123456789012);
  s.Inventory.PickUp(4, 1);
  s.Inventory.PickUp(3, 2);
  s.PlayTimeSeconds = 3725.25;
  return s;
}

save::Thumbnail picture(uint16_t pixel) {
  save::Thumbnail t{save::kThumbnailWidth, save::kThumbnailHeight, {}};
  t.Pixels.assign(static_cast<size_t>(t.Width) * t.Height, pixel);
  return t;
}

TEST(program_GameSaves, ASaveHoldsTheGameAndPutsItBackWithoutSharingAnything) {
  const GameSession played = playedSession();
  const save::SaveGame saved = CaptureSaveGame(played, "0123456789ab", 1'800'000'000, picture(0x801f));
  EXPECT_EQ(saved.RoomId, 2);
  EXPECT_EQ(saved.CameraId, 1);
  EXPECT_EQ(saved.Floor, 1);
  EXPECT_EQ(saved.Variables, (std::map<int64_t, int64_t>{{0, -1}, {26, 3}, {255, 123456789012}}));
  EXPECT_EQ(saved.BitArrays, played.ScriptValues.BitArrays);
  EXPECT_EQ(saved.RoomLabel, "ROOM 102");

  // Into a game that has values of its own, with the interpreter bound to them.
  GameSession session = NewGameSession();
  session.ScriptValues.SetVariable(99, 5);
  session.ScriptValues.BitArrays[1][1] = 1;
  const GameSession before = session;
  script::ScriptDef interpreter(session.ScriptValues);
  ApplySaveGame(saved, session);

  EXPECT_EQ(CaptureSaveGame(session, "0123456789ab", 1'800'000'000, picture(0x801f)), saved);
  EXPECT_FALSE(session.ScriptValues.HasVariable(99)) << "values the save does not hold are gone";
  EXPECT_EQ(interpreter.Values().Variable(26), 3);
  EXPECT_EQ(session.Inventory.Count(3), 2);
  // Entered like a door: the room loads next, and the player is placed once it has.
  EXPECT_EQ(session.Game.StateStatus, game::RoomLoadStep::LoadRoom);
  EXPECT_FALSE(session.NewGame);
  ASSERT_TRUE(session.PlaceAfterRoomLoad.has_value());
  EXPECT_EQ(session.PlaceAfterRoomLoad->Position, played.Game.Player->Position);
  EXPECT_EQ(session.PlaceAfterRoomLoad->Angle, 271.5f);
  EXPECT_EQ(session.PlaceAfterRoomLoad->CameraId, 1);
  // New objects: the game that was running, and anything still holding its parts, stay as they were.
  EXPECT_NE(session.Game.Player, before.Game.Player);
  EXPECT_NE(session.Game.GameWorld, before.Game.GameWorld);
  EXPECT_EQ(before.Game.Player->Position, game::GetStartPosition({1, 0}));
  session.Game.Player->Position.x += 1000;
  EXPECT_EQ(session.PlaceAfterRoomLoad->Position, played.Game.Player->Position);
}

client::FramePixels frame(int width, int height, int barWidth) {
  client::FramePixels f{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 0)};
  for (int y = 0; y < height; ++y)
    for (int x = barWidth; x < width - barWidth; ++x)
      for (int c = 0; c < 3; ++c) f.Rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = 255;
  return f;
}

TEST(program_GameSaves, ThePictureIsTheFramesFourByThreeMiddle) {
  // Full screen on a 16:10 monitor: 107 columns of bars on each side, which the picture leaves out.
  for (const auto& [f, what] : {std::pair{frame(1280, 800, 107), "full screen"}, std::pair{frame(1024, 768, 0), "window"}}) {
    const save::Thumbnail t = ThumbnailOfFrame(f);
    ASSERT_EQ(t.Width, save::kThumbnailWidth) << what;
    ASSERT_EQ(t.Height, save::kThumbnailHeight) << what;
    EXPECT_EQ(std::count(t.Pixels.begin(), t.Pixels.end(), save::ThumbnailPixel(255, 255, 255)),
              static_cast<long>(t.Pixels.size()))
        << what;
  }
  client::FramePixels cut = frame(64, 48, 0);
  cut.Rgb.pop_back();
  EXPECT_TRUE(ThumbnailOfFrame(cut).Empty());
  EXPECT_TRUE(ThumbnailOfFrame({}).Empty());
}

class program_Autosave : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::make_unique<test::TempDir>(testing::UnitTest::GetInstance()->current_test_info()->name());
    // The room the played game is in (room 102), with two cameras in its file's header: saves
    // are checked against the data tree.
    fs::create_directories(dir->path() / "data/Pl0/RDP");
    std::ofstream(dir->path() / "data/Pl0/RDP/ROOM1020.RDT", std::ios::binary) << std::string("\x00\x02\x00\x00", 4);
    data = fileio::DataTree{dir->path()};
  }
  GameSaves Open(bool autosave, const fs::path& folder) {
    app::ProgramOptions options;
    options.SaveDir = folder.string();
    options.NoAutosave = !autosave;
    GameSaves saves = GameSaves::Open(options, data, {});
    EXPECT_NE(saves.Slots(), nullptr) << saves.Problem();
    saves.Now = [] { return std::time_t{1'800'000'000}; };
    return saves;
  }
  // Counts the frames read.
  std::function<client::FramePixels()> Reader() {
    return [this] {
      ++reads;
      return frame(1024, 768, 0);
    };
  }

  std::unique_ptr<test::TempDir> dir;
  fileio::DataTree data;
  int reads = 0;
};

TEST_F(program_Autosave, TheRoomEntryIsSavedWithTheRoomsFirstPictureIntoTheAutosaveOnly) {
  GameSaves saves = Open(true, dir->path() / "saves");
  ASSERT_TRUE(saves.Slots()->Save(1, CaptureSaveGame(playedSession(), saves.Slots()->GameId(), 1, {})).ok());
  const fs::path slot1 = saves.Slots()->PathOf(1);
  const auto slot1Time = fs::last_write_time(slot1);

  GameSession session = playedSession();
  const save::SaveGame atEntry = CaptureSaveGame(session, saves.Slots()->GameId(), 1'800'000'000, {});
  saves.NoteRoomEntry(session);
  // The room's scripts run before the first frame; the autosave is of the game as it entered.
  session.ScriptValues.SetVariable(26, 40);
  saves.AfterGameFrame(false, Reader());
  EXPECT_EQ(reads, 1);
  auto autosave = saves.Slots()->Load(save::kAutoSlot);
  ASSERT_TRUE(autosave.ok()) << autosave.error().Describe();
  EXPECT_EQ(autosave->Variables, atEntry.Variables);
  EXPECT_EQ(autosave->Picture, picture(save::ThumbnailPixel(255, 255, 255)));
  autosave->Picture = {};
  EXPECT_EQ(*autosave, atEntry);
  EXPECT_EQ(fs::last_write_time(slot1), slot1Time);

  // Later frames read nothing; leaving the game keeps its last picture for a save from the menus.
  saves.AfterGameFrame(false, Reader());
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(saves.LastPicture().Empty());
  saves.AfterGameFrame(true, Reader());
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(saves.LastPicture(), picture(save::ThumbnailPixel(255, 255, 255)));
  EXPECT_FALSE(fs::exists(base::BackupPathFor(saves.Slots()->PathOf(save::kAutoSlot)))) << "written once";
}

TEST_F(program_Autosave, OffItWritesNothing) {
  GameSaves saves = Open(false, dir->path() / "saves");
  saves.NoteRoomEntry(playedSession());
  saves.AfterGameFrame(false, Reader());
  EXPECT_EQ(reads, 0);
  EXPECT_FALSE(fs::exists(dir->path() / "saves"));
}

TEST_F(program_Autosave, AFailedWriteSaysSoAndTheGameGoesOn) {
  std::ofstream(dir->path() / "blocked") << "";
  GameSaves saves = Open(true, dir->path() / "blocked");
  saves.NoteRoomEntry(playedSession());
  testing::internal::CaptureStderr();
  saves.AfterGameFrame(false, Reader());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Could not write the autosave: "), std::string::npos) << err;
  EXPECT_NE(err.find("cannot create the save folder"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_regular_file(dir->path() / "blocked"));
}

TEST_F(program_Autosave, WithoutASaveFolderLoadingSaysWhyAndTheAutosaveWarnsOnce) {
  app::ProgramOptions options;
  GameSaves saves = GameSaves::Open(options, data, {});  // neither XDG_DATA_HOME nor HOME
  EXPECT_EQ(saves.Slots(), nullptr);
  auto loaded = saves.LoadSlot(3);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message.rfind("Cannot load the save in slot 3: neither XDG_DATA_HOME nor HOME", 0), 0u)
      << loaded.error().message;
  testing::internal::CaptureStderr();
  saves.NoteRoomEntry(playedSession());
  saves.NoteRoomEntry(playedSession());
  saves.AfterGameFrame(false, Reader());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("No autosave: "), err.rfind("No autosave: ")) << err;
  EXPECT_NE(err.find("No autosave: neither XDG_DATA_HOME nor HOME"), std::string::npos) << err;
  EXPECT_EQ(reads, 0);
}

}  // namespace
}  // namespace dh::program
