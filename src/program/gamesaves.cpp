/*
 * Turns the running session into a save and back, and decides when an autosave reaches the disk.
 * CaptureSaveGame and SessionFromSave mirror each other, so a value added to one needs its
 * counterpart in the other. An autosave on room entry takes two steps: NoteRoomEntry captures the
 * values and parks them in pendingAutosave_, then AfterGameFrame adds the picture and writes them.
 * Slots exist only when Open got through its steps; otherwise problem_ holds the reason, and the
 * methods that load or save test for that first.
 */
#include "program/gamesaves.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/log.hpp"
#include "game/player.hpp"
#include "save/thumbnail.hpp"
#include "world/gameworld.hpp"

namespace dh::program {

// A save holds what a slot can: a count the game stops at is one a save accepts.
static_assert(save::kMaxItemCount == game::kMaxItemCount);

save::SaveGame CaptureSaveGame(const GameSession& session, const std::string& dataTreeId, std::time_t savedAt,
                               save::Thumbnail picture) {
  const game::GameDef& gameDef = session.Game;
  save::SaveGame s;
  s.StageId = gameDef.StageId;
  s.RoomId = gameDef.RoomId;
  s.CameraId = gameDef.CameraId;
  // Without a player, the position, angle and floor keep the defaults of SaveGame.
  if (gameDef.Player) {
    const game::Player& player = *gameDef.Player;
    s.PositionX = player.Position.x;
    s.PositionY = player.Position.y;
    s.PositionZ = player.Position.z;
    s.Angle = player.RotationAngle;
    // The floor is the height in units of kUpperFloorY, rounded to the nearest whole number: 0.4
    // of that height gives 0 and 0.6 gives 1. SessionFromSave does not read it back; the height
    // itself comes from PositionY.
    s.Floor = static_cast<int64_t>(std::lround(player.Position.y / game::kUpperFloorY));
  }
  s.BitArrays = session.ScriptValues.BitArrays;
  s.Variables = session.ScriptValues.Variables();
  for (size_t i = 0; i < save::kInventorySlots; ++i) {
    const game::InventoryItem& item = session.Inventory.Slot(i);
    s.Inventory[i] = {item.Id, item.Num, item.Size};
  }
  s.PlayTimeSeconds = session.PlayTimeSeconds;
  s.SavedAtUnixSeconds = static_cast<int64_t>(savedAt);
  s.DataTreeId = dataTreeId;
  s.RoomLabel = save::RoomLabelFor(s.StageId, s.RoomId);
  s.Picture = std::move(picture);
  return s;
}

GameSession SessionFromSave(const save::SaveGame& saved) {
  GameSession session;
  session.ScriptValues.BitArrays = saved.BitArrays;
  for (const auto& [id, value] : saved.Variables) session.ScriptValues.SetVariable(id, value);
  std::array<game::InventoryItem, game::kInventorySlots> slots{};
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = {saved.Inventory[i].Id, saved.Inventory[i].Num, saved.Inventory[i].Size};
  session.Inventory = game::Inventory(slots);
  session.PlayTimeSeconds = saved.PlayTimeSeconds;

  game::GameDef& gameDef = session.Game;
  // Replaces the whole GameDef, so it has to come before the saved stage, room and camera are
  // filled in.
  gameDef = game::NewGame();
  gameDef.StageId = saved.StageId;
  gameDef.RoomId = saved.RoomId;
  gameDef.CameraId = saved.CameraId;
  gameDef.StateStatus = game::RoomLoadStep::LoadRoom;
  gameDef.GameWorld = world::NewGameWorld();
  const glm::vec3 position{saved.PositionX, saved.PositionY, saved.PositionZ};
  gameDef.Player = std::make_shared<game::Player>(game::NewPlayer(position));
  gameDef.Player->RotationAngle = saved.Angle;

  // Left at its default of true, this would make the room load clear two of the script values
  // restored above.
  session.NewGame = false;
  session.PlaceAfterRoomLoad = PlayerPlacement{position, saved.Angle, saved.CameraId};
  return session;
}

// The temporary is moved in, so its world and player are taken over without the deep copy that
// copy assignment makes.
void ApplySaveGame(const save::SaveGame& game, GameSession& session) { session = SessionFromSave(game); }

save::Thumbnail ThumbnailOfFrame(const client::FramePixels& frame) {
  const int w = frame.Width, h = frame.Height;
  // The buffer must hold exactly three bytes per pixel, or the row offsets below would be wrong.
  // The casts come before the multiplication so that it is done in size_t and not in int.
  if (w <= 0 || h <= 0 || frame.Rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 3) return {};
  // Cuts whichever side is too long for 4:3. A 1920 x 1080 frame gives 1440 x 1080 starting at x0
  // = 240; an 800 x 800 frame gives 800 x 600 starting at y0 = 100.
  const int cw = std::min(w, h * 4 / 3), ch = std::min(h, w * 3 / 4);
  const int x0 = (w - cw) / 2, y0 = (h - ch) / 2;
  std::vector<uint8_t> rgba(static_cast<size_t>(cw) * static_cast<size_t>(ch) * 4);
  for (int y = 0; y < ch; ++y) {
    // Skips the rows above the cut and the pixels to its left; in the 1920 x 1080 case the first
    // row starts at byte 240 * 3 = 720.
    const uint8_t* src = &frame.Rgb[(static_cast<size_t>(y0 + y) * static_cast<size_t>(w) + static_cast<size_t>(x0)) * 3];
    uint8_t* dst = &rgba[static_cast<size_t>(y) * static_cast<size_t>(cw) * 4];
    for (int x = 0; x < cw; ++x) {
      dst[4 * x] = src[3 * x];
      dst[4 * x + 1] = src[3 * x + 1];
      dst[4 * x + 2] = src[3 * x + 2];
      dst[4 * x + 3] = 255;
    }
  }
  return save::ThumbnailFromRGBA(rgba, cw, ch, save::RowOrder::TopDown);
}

GameSaves GameSaves::Open(const app::ProgramOptions& options, const fileio::DataTree& data,
                          const save::SaveFolderEnv& env) {
  GameSaves saves;
  // --no-autosave, or autosave = off in the settings file.
  saves.autosave_ = options.Autosave && !options.NoAutosave;
  // The identity is needed to resolve the folder, and both are needed to open the slots. The first
  // step that fails leaves its reason in problem_ and returns with slots_ empty.
  auto id = save::DataTreeIdentity(data.Root);
  if (!id) {
    saves.problem_ = "cannot tell which game this is: " + id.error().Describe();
    return saves;
  }
  saves.gameId_ = *id;
  auto folder = save::ResolveSaveFolder(options.SaveDir, *id, env);
  if (!folder) {
    saves.problem_ = folder.error().Describe();
    return saves;
  }
  auto slots = save::SaveSlots::Open(*folder, data.Root, *id, save::GameLimitsOfDataTree(data.Root));
  if (!slots) {
    saves.problem_ = slots.error().Describe();
    return saves;
  }
  saves.slots_ = std::move(*slots);
  return saves;
}

base::Result<save::SaveGame> GameSaves::LoadSlot(int slot) const {
  const std::string name = slot == save::kAutoSlot ? "the autosave" : fmt::format("the save in slot {}", slot);
  if (!slots_) return base::Error(fmt::format("Cannot load {}: {}", name, problem_));
  auto game = slots_->Load(slot);
  if (!game) return base::Error(fmt::format("Cannot load {}: {}", name, game.error().Describe()));
  return game;
}

base::Status GameSaves::SaveToSlot(int slot, const GameSession& session, save::IfUnreadable ifUnreadable) const {
  if (!slots_) return base::Error(problem_);
  // lastPicture_ is copied, not moved, so several saves made from the same menu visit carry the
  // same picture.
  return slots_->Save(slot, CaptureSaveGame(session, gameId_, Now(), lastPicture_), ifUnreadable);
}

void GameSaves::NoteRoomEntry(const GameSession& session) {
  if (!autosave_) return;
  if (!slots_) {
    // Once a run: every room entry would say the same.
    if (!problemReported_) base::Logf(base::Channel::Save, base::Level::Warn, "No autosave: {}", problem_);
    problemReported_ = true;
    return;
  }
  // A second room entry before a frame is drawn replaces the pending save. Its picture stays empty
  // until AfterGameFrame.
  pendingAutosave_ = CaptureSaveGame(session, gameId_, Now(), {});
}

void GameSaves::AfterGameFrame(bool leftTheGame, const std::function<client::FramePixels()>& readFrame) {
  if (!leftTheGame && !pendingAutosave_) return;
  // One read of the frame serves both the autosave and lastPicture_.
  save::Thumbnail picture = ThumbnailOfFrame(readFrame());
  if (pendingAutosave_) {
    save::SaveGame game = std::move(*pendingAutosave_);
    // A moved-from optional still counts as filled; without the reset the next frame would write
    // an autosave again.
    pendingAutosave_.reset();
    game.Picture = picture;
    writeAutosave(std::move(game));
  }
  if (leftTheGame) lastPicture_ = std::move(picture);
}

void GameSaves::SaveOnQuit(const GameSession& session, save::Thumbnail picture) {
  if (!autosave_ || !slots_) return;
  // The state captured below is newer than a room entry still waiting for its picture, so that one
  // is dropped.
  pendingAutosave_.reset();
  save::SaveGame game = CaptureSaveGame(session, gameId_, Now(), std::move(picture));
  writeAutosave(std::move(game));
}

// Needs slots_ to be set. SaveOnQuit checks it, and AfterGameFrame gets here only with a pending
// save, which NoteRoomEntry makes only when there are slots.
void GameSaves::writeAutosave(save::SaveGame game) {
  if (auto written = slots_->Autosave(game); !written) {
    // The game goes on; the last good autosave stays where it was.
    base::Logf(base::Channel::Save, base::Level::Error, "Could not write the autosave: {}", written.error().Describe());
  }
}

}  // namespace dh::program
