/*
 * Keeps saves as one file per slot in a single folder, and turns slots into text for a list. A
 * SaveSlots is tied at Open to a folder, a game id and that game's limits. Load, LoadBackup,
 * Summary and Save all read through loadFile, which decodes the file and compares its id with the
 * SaveSlots' own. Save first proves that its bytes can be loaded, then deals with what the slot
 * already holds, and only then writes. The free functions work out the id, the folder and the
 * limits that a SaveSlots needs.
 */
#include "save/saveslots.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include "fileio/datatree.hpp"
#include "save/saveformat.hpp"

namespace dh::save {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveExtension = ".dhsave";

bool validSlot(int slot) { return slot >= kAutoSlot && slot <= kPlayerSlotCount; }

// Reads a whole file; `missing` tells an absent file from one that cannot be read.
base::Result<std::vector<uint8_t>> readFile(const fs::path& path, bool& missing) {
  missing = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Taken before exists() below can change errno. A file counts as missing only when exists()
    // answers without an error; otherwise a file that cannot be reached would be shown as an empty
    // slot.
    const int err = errno;
    std::error_code ec;
    missing = !fs::exists(path, ec) && !ec;
    return base::Error(missing ? "no save" : "cannot read: " + base::SystemErrorText(err)).In(path.string());
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return base::Error("cannot read").In(path.string());
  return bytes;
}

// True when `inner` is `outer` or lies below it, comparing resolved paths.
bool isWithin(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(fs::absolute(inner), ec);
  if (ec) return false;
  const fs::path b = fs::weakly_canonical(fs::absolute(outer), ec);
  if (ec) return false;
  // Whole path parts are compared, not text, so /g/data2 does not lie within /g/data. `inner` may
  // go on after `outer` has run out, but not the other way round.
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;  // the trailing "" of a path ending in a separator
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

std::string utcStamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace

base::Result<int> ParseSlotName(std::string_view name) {
  if (name == "auto") return kAutoSlot;
  int n = 0;
  // from_chars takes no leading space or plus sign and stops at the first character that does not
  // fit, so `end` must reach the end of the name: "01" is slot 1, "1x" is refused.
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  if (ec == std::errc() && end == name.data() + name.size() && !name.empty() && n >= 1 && n <= kPlayerSlotCount) {
    return n;
  }
  return base::Error("unknown save slot \"" + std::string(name) + "\" (auto or 1 to " +
                     std::to_string(kPlayerSlotCount) + ")");
}

std::string SlotFileName(int slot) {
  if (slot == kAutoSlot) return std::string("auto") + kSaveExtension;
  char buf[16];
  std::snprintf(buf, sizeof buf, "slot%02d", slot);
  return buf + std::string(kSaveExtension);
}

// Hashes the paths and sizes of the files under data/, not their contents. Paths are relative to
// the root with forward slashes, so moving the tree keeps the id. Saves carry this id, so a change
// to the recipe would make existing ones count as another game's.
base::Result<std::string> DataTreeIdentity(const fs::path& dataRoot) {
  const fs::path root = dataRoot.empty() ? fs::path(".") : dataRoot;
  const fs::path data = root / "data";
  std::error_code ec;
  if (!fs::is_directory(data, ec)) return base::Error("no data/ folder").In(root.string());
  std::vector<std::pair<std::string, uintmax_t>> files;
  // Linked folders are not followed: a link cycle would never end.
  fs::recursive_directory_iterator it(data, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    const uintmax_t size = it->file_size(fileEc);
    if (fileEc) return base::Error("cannot read size: " + fileEc.message()).In(it->path().string());
    files.emplace_back(it->path().lexically_relative(root).generic_string(), size);
  }
  if (ec) return base::Error("cannot list the data tree: " + ec.message()).In(data.string());
  // A directory lists its files in no fixed order; unsorted, the same tree could give different
  // ids.
  std::sort(files.begin(), files.end());

  // 64-bit FNV-1a: xor each byte in, then multiply. The zero byte and the newline keep the fields
  // apart, so a file "a1" of size 2 does not hash like a file "a" of size 12. The id is the first
  // 12 of the 16 hex digits, the upper 48 bits.
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](std::string_view bytes) {
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 0x100000001b3ull;
    }
  };
  for (const auto& [name, size] : files) {
    mix(name);
    mix(std::string_view("\0", 1));
    mix(std::to_string(size));
    mix("\n");
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return std::string(buf, 12);
}

SaveFolderEnv SaveFolderEnvFromProcess() {
  SaveFolderEnv env;
  if (const char* v = std::getenv("XDG_DATA_HOME")) env.XdgDataHome = v;
  if (const char* v = std::getenv("HOME")) env.Home = v;
  return env;
}

base::Result<fs::path> ResolveSaveFolder(const std::string& saveDirOption, std::string_view gameId,
                                         const SaveFolderEnv& env) {
  if (!saveDirOption.empty()) return fs::path(saveDirOption);
  const fs::path tail = fs::path("duskhaven") / "saves" / std::string(gameId);
  // A relative XDG_DATA_HOME is passed over, as the XDG base directory rules ask, and HOME is
  // tried next.
  if (env.XdgDataHome && fs::path(*env.XdgDataHome).is_absolute()) return fs::path(*env.XdgDataHome) / tail;
  if (env.Home && !env.Home->empty()) return fs::path(*env.Home) / ".local" / "share" / tail;
  return base::Error("neither XDG_DATA_HOME nor HOME is set; choose a folder with --save-dir");
}

GameLimits GameLimitsOfDataTree(const fs::path& dataRoot) {
  GameLimits limits;
  // The callback holds its own DataTree, so the limits do not depend on the caller's objects. It
  // opens the room file anew on each call.
  limits.RoomCameras = [data = fileio::DataTree{dataRoot}](int64_t stage, int64_t room) -> std::optional<int64_t> {
    std::ifstream in(data.Path(fileio::datatree::RoomFile(stage, room)), std::ios::binary);
    // The header's second byte counts the room's cameras.
    char header[2];
    if (!in.read(header, sizeof header)) return std::nullopt;
    // Through uint8_t because char may be signed: 200 cameras would otherwise come out as -56.
    return static_cast<int64_t>(static_cast<uint8_t>(header[1]));
  };
  return limits;
}

base::Result<SaveSlots> SaveSlots::Open(fs::path folder, const fs::path& dataRoot, std::string gameId,
                                        GameLimits limits) {
  const fs::path data = (dataRoot.empty() ? fs::path(".") : dataRoot) / "data";
  if (isWithin(folder, data)) {
    return base::Error("saves cannot be kept inside the game's data folder " + data.string()).In(folder.string());
  }
  return SaveSlots(std::move(folder), std::move(gameId), std::move(limits));
}

fs::path SaveSlots::PathOf(int slot) const { return folder_ / SlotFileName(slot); }

// `state` may be null when the caller wants only the game or the error. When given, it is set on
// every path out, so Summary can tell an empty slot from one that cannot be loaded.
base::Result<SaveGame> SaveSlots::loadFile(const fs::path& path, SlotState* state) const {
  bool missing = false;
  auto bytes = readFile(path, missing);
  if (!bytes) {
    if (state) *state = missing ? SlotState::Empty : SlotState::Damaged;
    return bytes.error();
  }
  DecodeResult r = DecodeSaveGameDetailed(*bytes, limits_);
  if (r.Problem != SaveProblem::None) {
    if (state) *state = r.Problem == SaveProblem::Newer ? SlotState::Newer : SlotState::Damaged;
    return r.Error.In(path.string());
  }
  if (r.Game.DataTreeId != gameId_) {
    if (state) *state = SlotState::OtherGame;
    return base::Error("saved for another game (" + r.Game.DataTreeId + ", this one is " + gameId_ + ")")
        .In(path.string());
  }
  if (state) *state = SlotState::Ok;
  return std::move(r.Game);
}

SlotSummary SaveSlots::Summary(int slot) const {
  SlotSummary s;
  s.Slot = slot;
  std::error_code ec;
  // Asked whatever state the slot is in: an empty or damaged one may still have a backup that
  // LoadBackup can read.
  s.HasBackup = fs::exists(base::BackupPathFor(PathOf(slot)), ec);
  if (!validSlot(slot)) {
    s.State = SlotState::Damaged;
    s.Problem = "no such slot";
    return s;
  }
  auto game = loadFile(PathOf(slot), &s.State);
  if (!game) {
    // The screen has room for the reason itself, not the folder it is in.
    if (s.State != SlotState::Empty) s.Problem = game.error().message;
    return s;
  }
  s.StageId = game->StageId;
  s.RoomId = game->RoomId;
  s.RoomLabel = game->RoomLabel;
  s.PlayTimeSeconds = game->PlayTimeSeconds;
  s.SavedAtUnixSeconds = game->SavedAtUnixSeconds;
  s.Picture = std::move(game->Picture);
  return s;
}

std::vector<SlotSummary> SaveSlots::List(bool withAutosave) const {
  std::vector<SlotSummary> out;
  for (int slot = withAutosave ? kAutoSlot : 1; slot <= kPlayerSlotCount; ++slot) out.push_back(Summary(slot));
  return out;
}

base::Result<SaveGame> SaveSlots::Load(int slot) const {
  if (!validSlot(slot)) return base::Error("no save slot " + std::to_string(slot));
  return loadFile(PathOf(slot), nullptr);
}

base::Result<SaveGame> SaveSlots::LoadBackup(int slot) const {
  if (!validSlot(slot)) return base::Error("no save slot " + std::to_string(slot));
  return loadFile(base::BackupPathFor(PathOf(slot)), nullptr);
}

// The order matters: until the new bytes have passed the check, nothing in the folder is touched.
// A failure after that and before the write leaves the slot's old file whole, though perhaps under
// its set-aside name.
base::Status SaveSlots::Save(int slot, const SaveGame& game, IfUnreadable ifUnreadable, base::FileOps* ops) const {
  if (!validSlot(slot)) return base::Error("no save slot " + std::to_string(slot));
  const fs::path path = PathOf(slot);
  if (game.DataTreeId != gameId_) {
    return base::Error("the game to save belongs to another game (" + game.DataTreeId + ")").In(path.string());
  }
  // The angle is written as the game holds it: 370 is stored as 370 and becomes 10 on loading,
  // because the check below adjusts only its own decoded copy.
  const std::vector<uint8_t> bytes = EncodeSaveGame(game);
  // Never write what could not be loaded again (a position that is not a number, a picture of the
  // wrong size): the player would only find out when it is too late.
  if (auto check = DecodeSaveGame(bytes, limits_); !check) {
    return base::Error("the game cannot be saved: " + check.error().Describe()).In(path.string());
  }

  SlotState state = SlotState::Empty;
  (void)loadFile(path, &state);
  // Saves of another game or of a newer version come here too, not just damaged ones.
  if (state != SlotState::Ok && state != SlotState::Empty) {
    if (ifUnreadable == IfUnreadable::Refuse) {
      return base::Error("holds a save that cannot be loaded; not overwritten").In(path.string());
    }
    // Kept under a name no later save uses, so the file is never lost.
    const std::string stamp = utcStamp(std::time(nullptr));
    fs::path aside = fs::path(path.string() + ".unreadable-" + stamp);
    std::error_code ec;
    // Files set aside within the same second get -2, -3 and so on; rename would otherwise replace
    // the earlier one.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = fs::path(path.string() + ".unreadable-" + stamp + "-" + std::to_string(n));
    fs::rename(path, aside, ec);
    if (ec) return base::Error("cannot set the unreadable save aside: " + ec.message()).In(path.string());
  }

  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return base::Error("cannot create the save folder: " + ec.message()).In(folder_.string());
  // Temporary files left by a write that never finished (the game was killed mid-save).
  const std::string stale = SlotFileName(slot) + ".tmp-";
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    // Only names starting with this slot's own file name match, so the other slots' files are left
    // alone.
    if (entry.path().filename().string().rfind(stale, 0) == 0) fs::remove(entry.path(), ec);
  }
  return base::WriteFileAtomically(path, bytes, {.KeepBackup = true, .Ops = ops});
}

// The stage is in decimal and the room in two hex digits: stage 1, room 0 is "ROOM 100" and stage
// 2, room 10 is "ROOM 20a".
std::string RoomLabelFor(int64_t stageId, int64_t roomId) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "ROOM %lld%02llx", static_cast<long long>(stageId),
                static_cast<unsigned long long>(roomId) & 0xffu);
  return buf;
}

SlotText DescribeSlot(const SlotSummary& slot) {
  SlotText t;
  t.Name = slot.Slot == kAutoSlot ? "AUTO" : "SLOT " + std::to_string(slot.Slot);
  switch (slot.State) {
    case SlotState::Empty:
      t.Line = "empty";
      break;
    case SlotState::Ok:
      t.Line = (slot.RoomLabel.empty() ? RoomLabelFor(slot.StageId, slot.RoomId) : slot.RoomLabel) + "  " +
               FormatPlayTime(slot.PlayTimeSeconds) + "  " + FormatSavedAt(slot.SavedAtUnixSeconds);
      break;
    // All three share one line; Problem carries the reason that tells them apart.
    case SlotState::Damaged:
    case SlotState::Newer:
    case SlotState::OtherGame:
      t.Line = "damaged";
      t.Problem = slot.Problem;
      break;
  }
  return t;
}

// Cuts to whole seconds: 3725.9 gives 01:02:05. Negative, infinite and NaN times give 00:00:00.
// The hours grow past two digits when needed, up to 876600 at the limit.
std::string FormatPlayTime(double seconds) {
  // Limited before the conversion: a double past int64_t's range does not convert.
  const int64_t total =
      std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(std::min(seconds, kMaxPlayTimeSeconds)) : 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  return buf;
}

std::string FormatSavedAt(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // Local time, for the player to read; utcStamp uses UTC for file names, which a change of time
  // zone does not affect.
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

}  // namespace dh::save
