#pragma once
// Replacing a file so that a crash, a full disk or a missing permission never leaves it half
// written: for every file a player would miss (saves, settings).
//
//   base::Status s = base::WriteFileAtomically(dir / "slot01.dhsave", bytes, {.KeepBackup = true});
//   if (!s) Warn(s.error().Describe());   // "could not write ...: No space left on device"
//
// The steps, in order:
//   1. create a temporary file beside the target ("NAME.tmp-XXXXXX", unique), write the bytes,
//      flush them to the disk, close it;
//   2. with KeepBackup and an existing target: hard-link the target as "NAME.bak.tmp-XXXXXX" and
//      rename that over "NAME.bak" (a copy when the file system has no hard links);
//   3. rename the temporary file over the target;
//   4. flush the folder, so that the renames themselves survive a power cut.
// The target is only ever touched by the rename in step 3, which is atomic: at every moment the
// target's name holds either the whole old file or the whole new one, and "NAME.bak" holds either
// the backup before this write or the old target. A failed step removes what this write created
// (never the target or the backup) and returns an error naming the file and the system's reason.
// When step 4 fails the new file is in place and the old one is in the backup; the error says the
// write may not survive a crash.
//
// The file operations go through FileOps so that a test can fail any step (or stop dead at it, as
// a crash would) and check what is left on the disk.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/result.hpp"

namespace dh::base {

// The steps a write goes through, in the order they happen (for tests and messages).
enum class AtomicStep {
  CreateTemp,
  Write,
  SyncFile,
  Close,
  BackupLink,    // hard link (or copy) of the old target to a temporary backup name
  BackupRename,  // that over NAME.bak
  Rename,        // the new file over the target
  SyncFolder,
};

// The file system as the atomic write uses it. Every call returns an error carrying the system's
// reason; the default (RealFileOps) is POSIX.
class FileOps {
 public:
  virtual ~FileOps() = default;
  // Creates and opens a new file of a unique name starting with `prefix` (the rest is filled in);
  // sets `path` to its name and `handle` to the open file.
  virtual Status CreateUnique(const std::filesystem::path& prefix, std::filesystem::path& path, int& handle) = 0;
  // Writes all of `bytes` at the end of the open file.
  virtual Status Write(int handle, std::span<const uint8_t> bytes) = 0;
  virtual Status SyncFile(int handle) = 0;
  virtual Status Close(int handle) = 0;
  // A second name for an existing file; fails when the file system has no hard links.
  virtual Status Link(const std::filesystem::path& existing, const std::filesystem::path& newName) = 0;
  virtual Status Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual Status SyncFolder(const std::filesystem::path& folder) = 0;
  virtual Status Remove(const std::filesystem::path& path) = 0;
  virtual bool Exists(const std::filesystem::path& path) = 0;
  // Reads a whole file (used for the backup copy where hard links are missing).
  virtual Result<std::string> ReadAll(const std::filesystem::path& path) = 0;
};

// The real file system.
FileOps& RealFileOps();

struct AtomicWriteOptions {
  bool KeepBackup = false;  // keep the replaced file as NAME.bak
  FileOps* Ops = nullptr;   // nullptr: RealFileOps()
};

// The name of the backup WriteFileAtomically keeps for `target`: "NAME.bak" beside it.
std::filesystem::path BackupPathFor(const std::filesystem::path& target);

// Replaces (or creates) `target` with `bytes` as described above. The folder must exist.
Status WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                           const AtomicWriteOptions& options = {});

// "Permission denied" for EACCES, and so on: the text of a system error number.
std::string SystemErrorText(int errorNumber);

}  // namespace dh::base
