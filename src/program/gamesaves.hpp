#pragma once
// The run's saved games: this data tree's save slots, turning the game in progress into a save and
// a save back into the game in progress, and the autosave written on every room entry.
//
//   Program start:   saves = GameSaves::Open(options, data, SaveFolderEnvFromProcess());
//   --load SLOT:     auto game = saves.LoadSlot(slot);  ApplySaveGame(*game, session);
//   room entry:      saves.NoteRoomEntry(session)   (the main game's EnteringRoom hook)
//   after a frame the main game drew:
//                    saves.AfterGameFrame(leftTheGame, readPixels)  (the picture; the autosave)
//   save screen:     saves.SaveToSlot(slot, session, ...)
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/options.hpp"
#include "base/result.hpp"
#include "client/screenshot.hpp"
#include "fileio/datatree.hpp"
#include "program/gamesession.hpp"
#include "save/saveslots.hpp"

namespace dh::program {

// The game in progress as a save: where the player is, the scripts' values, the inventory, the
// play time, `savedAt` and the picture. The save is a plain value that shares nothing with the
// session.
save::SaveGame CaptureSaveGame(const GameSession& session, const std::string& dataTreeId, std::time_t savedAt,
                               save::Thumbnail picture);

// The game a save holds, as a session that enters its room the way a door does: the scripts'
// values, the inventory and the play time as saved, the saved room loaded on the main game's next
// frame (its initialisation script sees the restored values), and the player placed at the saved
// position, angle and camera after that script has run.
GameSession SessionFromSave(const save::SaveGame& game);
// Replaces the game in progress with the saved one (SessionFromSave). The session object stays
// where it is (the interpreter and the inventory page refer to it); nothing of the game that was
// running stays in it.
void ApplySaveGame(const save::SaveGame& game, GameSession& session);

// The frame the window shows, cut to its 4:3 middle (full screen adds bars at the sides), shrunk
// to the save's picture.
save::Thumbnail ThumbnailOfFrame(const client::FramePixels& frame);

class GameSaves {
 public:
  // Finds this game's save folder (--save-dir, else under the user's data folder, named after the
  // data tree). When that fails (no home folder, a folder inside the data tree) nothing is ever
  // saved or loaded and Problem() says why.
  static GameSaves Open(const app::ProgramOptions& options, const fileio::DataTree& data,
                        const save::SaveFolderEnv& env);

  // Null when the run has no usable save folder.
  const save::SaveSlots* Slots() const { return slots_ ? &*slots_ : nullptr; }
  const std::string& Problem() const { return problem_; }
  bool AutosaveOn() const { return autosave_; }
  // The options screen's switch (--no-autosave is not given when it shows it).
  void SetAutosave(bool on) { autosave_ = on; }

  // The save in the slot, or an error naming the slot and saying why it cannot be loaded.
  base::Result<save::SaveGame> LoadSlot(int slot) const;
  // Writes the game in progress into a player slot with the picture of the last frame the game
  // showed. An error says why nothing was written; the slot's old save is then untouched.
  base::Status SaveToSlot(int slot, const GameSession& session, save::IfUnreadable ifUnreadable) const;

  // The main game is entering a room: the autosave is taken of the game as it stands now, before
  // the room's scripts run, and written once the room's first frame has been drawn (its picture).
  void NoteRoomEntry(const GameSession& session);
  // After a frame the main game drew. `leftTheGame`: the game gave way to another screen this
  // frame, whose picture a save made there will carry. Reads the frame only when it is needed.
  void AfterGameFrame(bool leftTheGame, const std::function<client::FramePixels()>& readFrame);

  // The game is being quit while it is played: the autosave takes the game as it stands, with
  // `picture`, so that loading it goes on from there (unless autosaving is off). A failed write
  // only warns.
  void SaveOnQuit(const GameSession& session, save::Thumbnail picture);

  // The picture a save from the menus carries: the game's last frame before it left for them.
  const save::Thumbnail& LastPicture() const { return lastPicture_; }
  void SetLastPicture(save::Thumbnail picture) { lastPicture_ = std::move(picture); }

  // When a save is taken; the clock by default (tests set their own).
  std::function<std::time_t()> Now = [] { return std::time(nullptr); };

 private:
  void writeAutosave(save::SaveGame game);

  std::optional<save::SaveSlots> slots_;
  std::string gameId_;
  std::string problem_;
  bool autosave_ = true;
  bool problemReported_ = false;
  std::optional<save::SaveGame> pendingAutosave_;
  save::Thumbnail lastPicture_;
};

}  // namespace dh::program
