/*
 * Replaces a file by writing a temporary one beside it, flushing it, renaming it over the target
 * and flushing the folder. The order matters: the data must be on the disk before the rename makes
 * it visible under the real name. TempFile cleans up on the returns before the rename.
 */
#include "app/atomicfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

namespace dh::app {

namespace {

base::Error failure(const std::filesystem::path& file, std::string_view what, int err) {
  return base::Error(fmt::format("{}: cannot {}: {}", file.string(), what, std::strerror(err)));
}

// Closes the descriptor and removes the temporary file unless the rename took it.
struct TempFile {
  std::string path;
  int fd = -1;
  // Set once the rename succeeds, when the temporary name no longer exists.
  bool renamed = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!renamed && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

base::Status ReplaceFileAtomically(const std::filesystem::path& file, std::string_view contents) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  TempFile temp;
  temp.path = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkstemp fills in the X's in place and opens the file with mode 0600, hence the fchmod below.
  temp.fd = ::mkstemp(temp.path.data());
  if (temp.fd < 0) {
    const int err = errno;
    temp.path.clear();
    return failure(file, "create a temporary file beside it", err);
  }

  struct stat old {};
  mode_t mode = 0;
  if (::stat(file.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is put straight back. With 077, 0644 becomes
    // 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0644 & ~mask;
  }
  if (::fchmod(temp.fd, mode) != 0) return failure(file, "set the permissions of its temporary file", errno);

  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = ::write(temp.fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(file, "write its temporary file", errno);
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(temp.fd) != 0) return failure(file, "flush its temporary file", errno);
  const int fd = temp.fd;
  // Cleared before closing so that the destructor does not close the descriptor again.
  temp.fd = -1;
  if (::close(fd) != 0) return failure(file, "close its temporary file", errno);

  if (::rename(temp.path.c_str(), file.c_str()) != 0) return failure(file, "replace it", errno);
  temp.renamed = true;

  // The rename is kept only once the folder that records it is on the disk.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return failure(file, "open its folder to flush it", errno);
  const int synced = ::fsync(dir);
  // Kept because close may overwrite errno.
  const int err = errno;
  ::close(dir);
  if (synced != 0) return failure(file, "flush its folder", err);
  return base::Status::Ok();
}

}  // namespace dh::app
