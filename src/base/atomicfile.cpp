#include "base/atomicfile.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "base/persist.hpp"

namespace dh::base {

namespace fs = std::filesystem;

std::string SystemErrorText(int errorNumber) { return std::generic_category().message(errorNumber); }

namespace {

Error systemError(const std::string& what, int errorNumber) { return Error(what + ": " + SystemErrorText(errorNumber)); }

class PosixFileOps final : public FileOps {
 public:
  Status CreateUnique(const fs::path& prefix, fs::path& path, int& handle) override {
    std::string pattern = prefix.string() + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return systemError("create " + pattern, errno);
    path = fs::path(buffer.data());
    handle = fd;
    return {};
  }

  Status Write(int handle, std::span<const uint8_t> bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return systemError("write", errno);
      }
      done += static_cast<size_t>(n);
    }
    return {};
  }

  Status SyncFile(int handle) override {
    if (::fsync(handle) != 0) return systemError("flush to disk", errno);
    return {};
  }

  Status Close(int handle) override {
    // After a failed close the descriptor is gone all the same; the data may not be.
    if (::close(handle) != 0) return systemError("close", errno);
    return {};
  }

  Status Link(const fs::path& existing, const fs::path& newName) override {
    if (::link(existing.c_str(), newName.c_str()) != 0) return systemError("link " + newName.string(), errno);
    return {};
  }

  Status Rename(const fs::path& from, const fs::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return systemError("rename to " + to.string(), errno);
    return {};
  }

  Status SyncFolder(const fs::path& folder) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return systemError("open folder " + folder.string(), errno);
    int result = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot flush a folder at all; there is nothing more to do on them.
    if (result != 0 && err != EINVAL && err != ENOTSUP) return systemError("flush folder " + folder.string(), err);
    PersistFolder(folder);
    return {};
  }

  Status Remove(const fs::path& path) override {
    if (::unlink(path.c_str()) != 0) return systemError("remove " + path.string(), errno);
    return {};
  }

  bool Exists(const fs::path& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  Result<std::string> ReadAll(const fs::path& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return systemError("open " + path.string(), errno);
    std::string out;
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        return systemError("read " + path.string(), err);
      }
      if (n == 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
  }
};

// The error of one step, said from the target's side: "slot01.dhsave: writing the new file: ...".
Error stepError(const fs::path& target, const char* doing, const Error& cause) {
  return Error(std::string(doing) + ": " + cause.message).In(target.string());
}

// Makes `backupTemp` a complete copy of `target`: a hard link where the file system has them,
// else a flushed copy. Returns the name made (to remove on a later failure).
Status makeBackupTemp(FileOps& ops, const fs::path& target, const fs::path& linkName, fs::path& made) {
  if (ops.Link(target, linkName).ok()) {
    made = linkName;
    return {};
  }
  DH_ASSIGN_OR_RETURN(std::string old, ops.ReadAll(target));
  fs::path copy;
  int fd = -1;
  DH_TRY(ops.CreateUnique(linkName.string() + "-", copy, fd));
  made = copy;
  const auto* data = reinterpret_cast<const uint8_t*>(old.data());
  Status s = ops.Write(fd, std::span<const uint8_t>(data, old.size()));
  if (s.ok()) s = ops.SyncFile(fd);
  const Status closed = ops.Close(fd);
  if (!s.ok()) return s;
  return closed;
}

}  // namespace

FileOps& RealFileOps() {
  static PosixFileOps ops;
  return ops;
}

fs::path BackupPathFor(const fs::path& target) { return fs::path(target.string() + ".bak"); }

Status WriteFileAtomically(const fs::path& target, std::span<const uint8_t> bytes, const AtomicWriteOptions& options) {
  FileOps& ops = options.Ops ? *options.Ops : RealFileOps();
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  fs::path temp;
  int fd = -1;
  if (Status s = ops.CreateUnique(target.string() + ".tmp-", temp, fd); !s.ok()) {
    return stepError(target, "creating the new file", s.error());
  }
  // Until the rename, the target is untouched: a failure only has to remove what this write made.
  Status s = ops.Write(fd, bytes);
  const char* doing = "writing the new file";
  if (s.ok()) {
    s = ops.SyncFile(fd);
    doing = "flushing the new file to disk";
  }
  if (!s.ok()) {
    (void)ops.Close(fd);
    (void)ops.Remove(temp);
    return stepError(target, doing, s.error());
  }
  if (Status c = ops.Close(fd); !c.ok()) {
    (void)ops.Remove(temp);
    return stepError(target, "closing the new file", c.error());
  }

  if (options.KeepBackup && ops.Exists(target)) {
    fs::path backupTemp;
    if (Status b = makeBackupTemp(ops, target, fs::path(temp.string() + ".bak"), backupTemp); !b.ok()) {
      if (!backupTemp.empty()) (void)ops.Remove(backupTemp);
      (void)ops.Remove(temp);
      return stepError(target, "keeping a backup of the old file", b.error());
    }
    if (Status r = ops.Rename(backupTemp, BackupPathFor(target)); !r.ok()) {
      (void)ops.Remove(backupTemp);
      (void)ops.Remove(temp);
      return stepError(target, "keeping a backup of the old file", r.error());
    }
    // When the backup already was a link to the target (an earlier write stopped after making
    // it), the rename of one name of a file over another does nothing and leaves both names.
    if (ops.Exists(backupTemp)) (void)ops.Remove(backupTemp);
  }

  if (Status r = ops.Rename(temp, target); !r.ok()) {
    (void)ops.Remove(temp);
    return stepError(target, "replacing the old file", r.error());
  }
  if (Status f = ops.SyncFolder(folder); !f.ok()) {
    return stepError(target, "written, but the folder could not be flushed and may not survive a crash", f.error());
  }
  return {};
}

}  // namespace dh::base
