#pragma once
// Where saves live and the slots in that folder.
//
//   // once at start, after the data root is known:
//   auto id = save::DataTreeIdentity(dataRoot);                       // "3f9c0a17be42"
//   auto folder = save::ResolveSaveFolder(options.SaveDir, *id, save::SaveFolderEnvFromProcess());
//   auto slots = save::SaveSlots::Open(*folder, dataRoot, *id);      // refuses a folder in data/
//
//   slots->List();                     // the save screen: auto + 1..10, each empty/ok/damaged
//   slots->Load(1);                    // --load 1, or Enter on a used slot
//   slots->Save(3, game);              // the save screen (after confirming an occupied slot)
//   slots->Autosave(game);             // every room entry, unless --no-autosave
//
// Files: auto.dhsave, slot01.dhsave .. slot10.dhsave; each write keeps the slot's previous file as
// NAME.bak (base::WriteFileAtomically). Listing and loading only read. Saving never writes a file
// that cannot be read back, and never replaces a file this version cannot read (damaged, newer,
// another game's) unless told to, and then that file is kept under NAME.unreadable-TIME.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomicfile.hpp"
#include "base/result.hpp"
#include "save/saveformat.hpp"
#include "save/savegame.hpp"

namespace dh::save {

inline constexpr int kAutoSlot = 0;
inline constexpr int kPlayerSlotCount = 10;  // player slots are 1..kPlayerSlotCount

// "auto" -> kAutoSlot, "1" .. "10" -> that slot; anything else is an error naming the choices.
base::Result<int> ParseSlotName(std::string_view name);
// "auto.dhsave", "slot01.dhsave", ...
std::string SlotFileName(int slot);

// Which game a data tree is: 12 hex digits of a 64-bit FNV-1a hash over the relative names and
// sizes of every file under DATAROOT/data/, in name order. Two games (or two releases of one whose
// files differ) get different folders, so their saves never mix. Reads only names and sizes.
base::Result<std::string> DataTreeIdentity(const std::filesystem::path& dataRoot);

// The environment the default folder comes from (passed in so tests need not change it).
struct SaveFolderEnv {
  std::optional<std::string> XdgDataHome;
  std::optional<std::string> Home;
};
SaveFolderEnv SaveFolderEnvFromProcess();

// The folder of this game's saves: `saveDirOption` when not empty (--save-dir, used as given),
// else $XDG_DATA_HOME/duskhaven/saves/GAME, else (unset, empty or relative, which the XDG rules
// say to ignore) $HOME/.local/share/duskhaven/saves/GAME. An error when neither variable helps.
base::Result<std::filesystem::path> ResolveSaveFolder(const std::string& saveDirOption, std::string_view gameId,
                                                      const SaveFolderEnv& env);

// This game as the data tree at `dataRoot` has it: a room is there when its room file is, and has
// the cameras its file's header counts. Each check reads the room file's first bytes.
GameLimits GameLimitsOfDataTree(const std::filesystem::path& dataRoot);

enum class SlotState {
  Empty,      // no file
  Ok,         // loads
  Damaged,    // unreadable: see Problem
  Newer,      // from a newer version of the engine: see Problem
  OtherGame,  // a save of another data tree
};

// What the save screen shows for one slot.
struct SlotSummary {
  int Slot = 0;
  SlotState State = SlotState::Empty;
  std::string Problem;  // for Damaged / Newer / OtherGame: why it cannot be loaded
  bool HasBackup = false;
  // For Ok:
  int64_t StageId = 0;
  int64_t RoomId = 0;
  std::string RoomLabel;
  double PlayTimeSeconds = 0.0;
  int64_t SavedAtUnixSeconds = 0;
  Thumbnail Picture;
};

// What Save does when the slot holds a file that cannot be loaded.
enum class IfUnreadable {
  Refuse,    // return an error; the file stays (the screen asks the player first)
  SetAside,  // rename it to NAME.unreadable-YYYYMMDD-HHMMSS, then save (autosave; a confirmed overwrite)
};

class SaveSlots {
 public:
  // Refuses a folder inside DATAROOT/data (the data tree is never written). The folder need not
  // exist yet: the first save creates it. Every save listed, loaded or written is checked against
  // `limits` (CheckSaveGame): one that fails is damaged, and is never written.
  static base::Result<SaveSlots> Open(std::filesystem::path folder, const std::filesystem::path& dataRoot,
                                      std::string gameId, GameLimits limits = {});

  const std::filesystem::path& Folder() const { return folder_; }
  const std::string& GameId() const { return gameId_; }
  std::filesystem::path PathOf(int slot) const;

  // The autosave slot first (when asked for), then 1 .. kPlayerSlotCount.
  std::vector<SlotSummary> List(bool withAutosave = true) const;
  SlotSummary Summary(int slot) const;

  // The slot's save; an error naming the file for an empty, damaged, newer or foreign one.
  base::Result<SaveGame> Load(int slot) const;
  // The slot's previous save (NAME.bak), for when the current one is damaged.
  base::Result<SaveGame> LoadBackup(int slot) const;

  // Writes the game into the slot atomically, keeping the slot's previous file as its backup.
  // `ops` replaces the file system (tests).
  base::Status Save(int slot, const SaveGame& game, IfUnreadable ifUnreadable = IfUnreadable::Refuse,
                    base::FileOps* ops = nullptr) const;
  // The autosave slot only; an unreadable autosave is set aside rather than blocking every
  // autosave after it.
  base::Status Autosave(const SaveGame& game, base::FileOps* ops = nullptr) const {
    return Save(kAutoSlot, game, IfUnreadable::SetAside, ops);
  }

 private:
  SaveSlots(std::filesystem::path folder, std::string gameId, GameLimits limits)
      : folder_(std::move(folder)), gameId_(std::move(gameId)), limits_(std::move(limits)) {}
  base::Result<SaveGame> loadFile(const std::filesystem::path& path, SlotState* state) const;

  std::filesystem::path folder_;
  std::string gameId_;
  GameLimits limits_;
};

// The slot list's default room text: "ROOM " + stage + room in two hex digits, as in the room's
// file name (stage 1, room 0x02 -> "ROOM 102").
std::string RoomLabelFor(int64_t stageId, int64_t roomId);

// One line of the slot list: the slot's name and what is in it.
struct SlotText {
  std::string Name;     // "AUTO", "SLOT 1" .. "SLOT 10"
  std::string Line;     // "ROOM 102  01:02:05  2026-12-11 14:40", or "empty", or "damaged"
  std::string Problem;  // why a damaged slot cannot be loaded (newer version, another game, ...)
};
SlotText DescribeSlot(const SlotSummary& slot);

// "12:05:09" for a play time (hours keep counting past 99; a time that is not one shows as
// 00:00:00, one past a century as a century), "2026-12-15 19:34" (local time) for a date:
// the slot list's texts.
std::string FormatPlayTime(double seconds);
std::string FormatSavedAt(int64_t unixSeconds);

}  // namespace dh::save
