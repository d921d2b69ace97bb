#pragma once
// File operations for testing base::WriteFileAtomically and what is built on it.
#include <cerrno>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/atomicfile.hpp"

namespace dh::test {

namespace fs = std::filesystem;

// The real file system, except that one step fails with a chosen system error. In crash mode
// every call from that step on fails too, as if the process had died there: nothing the write
// does afterwards (its clean-up included) reaches the disk.
class ScriptedOps final : public base::FileOps {
 public:
  ScriptedOps(base::AtomicStep failAt, int errorNumber, bool crash) : failAt_(failAt), errno_(errorNumber), crash_(crash) {}

  bool linkUnsupported = false;  // Link fails with EPERM (a file system without hard links)
  std::vector<base::AtomicStep> seen;  // the steps that were tried

  base::Status CreateUnique(const fs::path& prefix, fs::path& path, int& handle) override {
    const bool backup = prefix.string().find(".bak") != std::string::npos;
    DH_TRY(step(backup ? base::AtomicStep::BackupLink : base::AtomicStep::CreateTemp));
    DH_TRY(real().CreateUnique(prefix, path, handle));
    if (backup) backupHandle_ = handle;
    return {};
  }
  base::Status Write(int handle, std::span<const uint8_t> bytes) override {
    if (handle != backupHandle_ && failAt_ == base::AtomicStep::Write && !dead_) {
      // A full disk takes part of the data before it refuses the rest.
      (void)real().Write(handle, bytes.first(bytes.size() / 2));
    }
    DH_TRY(step(handle == backupHandle_ ? base::AtomicStep::BackupLink : base::AtomicStep::Write));
    return real().Write(handle, bytes);
  }
  base::Status SyncFile(int handle) override {
    DH_TRY(step(handle == backupHandle_ ? base::AtomicStep::BackupLink : base::AtomicStep::SyncFile));
    return real().SyncFile(handle);
  }
  base::Status Close(int handle) override {
    const base::Status s = step(handle == backupHandle_ ? base::AtomicStep::BackupLink : base::AtomicStep::Close);
    (void)real().Close(handle);  // the descriptor is gone either way
    return s;
  }
  base::Status Link(const fs::path& existing, const fs::path& newName) override {
    DH_TRY(step(base::AtomicStep::BackupLink));
    if (linkUnsupported) return base::Error("link: " + base::SystemErrorText(EPERM));
    return real().Link(existing, newName);
  }
  base::Status Rename(const fs::path& from, const fs::path& to) override {
    const bool backup = to.string().size() > 4 && to.string().ends_with(".bak");
    DH_TRY(step(backup ? base::AtomicStep::BackupRename : base::AtomicStep::Rename));
    return real().Rename(from, to);
  }
  base::Status SyncFolder(const fs::path& folder) override {
    DH_TRY(step(base::AtomicStep::SyncFolder));
    return real().SyncFolder(folder);
  }
  base::Status Remove(const fs::path& path) override {
    if (dead_) return base::Error("dead");
    return real().Remove(path);
  }
  bool Exists(const fs::path& path) override { return !dead_ && real().Exists(path); }
  base::Result<std::string> ReadAll(const fs::path& path) override {
    if (dead_) return base::Error("dead");
    return real().ReadAll(path);
  }

 private:
  static base::FileOps& real() { return base::RealFileOps(); }
  base::Status step(base::AtomicStep s) {
    seen.push_back(s);
    if (dead_) return base::Error("dead");
    if (s != failAt_) return {};
    if (crash_) dead_ = true;
    return base::Error(base::SystemErrorText(errno_));
  }
  base::AtomicStep failAt_;
  int errno_;
  bool crash_;
  bool dead_ = false;
  int backupHandle_ = -1;
};

inline constexpr base::AtomicStep kEveryAtomicStep[] = {
    base::AtomicStep::CreateTemp, base::AtomicStep::Write,        base::AtomicStep::SyncFile,
    base::AtomicStep::Close,      base::AtomicStep::BackupLink,   base::AtomicStep::BackupRename,
    base::AtomicStep::Rename,     base::AtomicStep::SyncFolder};

}  // namespace dh::test
