/*
 * Serves bounded reads over bytes in memory or in an open file. A Window turns its relative
 * position into a source offset, cuts the request to its limit and asks its ByteSource; FileSource
 * answers small reads from a buffer and large ones straight from the file. Each window has its own
 * position, but windows on one FileSource share that buffer. A short read is just a smaller count
 * until ReadFull makes it an error.
 */
#include "fileio/source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dh::fileio {

size_t MemorySource::ReadAt(uint8_t* dst, size_t n, int64_t offset) const {
  if (offset < 0 || offset >= static_cast<int64_t>(bytes_.size())) return 0;
  size_t avail = bytes_.size() - static_cast<size_t>(offset);
  size_t k = std::min(n, avail);
  if (k) std::memcpy(dst, bytes_.data() + offset, k);
  return k;
}

base::Result<std::shared_ptr<FileSource>> FileSource::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::Error("open " + path + ": " + std::strerror(errno));
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    // Copied before close, which may overwrite errno.
    std::string e = std::strerror(errno);
    ::close(fd);
    return base::Error("stat " + path + ": " + e);
  }
  // Opening a directory read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return base::Error("read " + path + ": is a directory");
  }
  // The constructor is private, which rules out make_shared. From here on the destructor closes
  // the descriptor.
  return std::shared_ptr<FileSource>(new FileSource(fd, static_cast<int64_t>(st.st_size)));
}

FileSource::~FileSource() { ::close(fd_); }

size_t FileSource::ReadAt(uint8_t* dst, size_t n, int64_t offset) const {
  if (offset < 0 || offset >= size_ || n == 0) return 0;
  if (n >= kReadAhead) return readFromFile(dst, n, offset);
  const int64_t bufferEnd = bufferStart_ + static_cast<int64_t>(buffer_.size());
  // A hit needs the whole request in the buffer, unless the buffer already reaches the end of the
  // file. With bytes 0 to 65535 held, 8 bytes at 65532 cause a refill from 65532 if the file goes
  // on.
  const bool held = offset >= bufferStart_ && offset < bufferEnd &&
                    (offset + static_cast<int64_t>(n) <= bufferEnd || bufferEnd == size_);
  if (!held) {
    buffer_.resize(kReadAhead);
    // Shrunk to what arrived, so bufferEnd covers just bytes really read; a failed read leaves the
    // buffer empty.
    buffer_.resize(readFromFile(buffer_.data(), kReadAhead, offset));
    bufferStart_ = offset;
  }
  const size_t at = static_cast<size_t>(offset - bufferStart_);
  const size_t k = std::min(n, buffer_.size() - std::min(at, buffer_.size()));
  if (k) std::memcpy(dst, buffer_.data() + at, k);
  return k;
}

size_t FileSource::readFromFile(uint8_t* dst, size_t n, int64_t offset) const {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, dst + done, n - done, offset + static_cast<int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    // End of file and a read error both stop the loop, and the caller gets the count so far.
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

base::Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  auto f = FileSource::Open(path);
  if (!f) return f.error();
  std::vector<uint8_t> bytes(static_cast<size_t>((*f)->Size()));
  size_t got = (*f)->ReadAt(bytes.data(), bytes.size(), 0);
  bytes.resize(got);
  return bytes;
}

Window::Window(std::shared_ptr<const ByteSource> source, int64_t base, int64_t length)
    : source_(std::move(source)), base_(base) {
  if (length < 0) length = 0;
  // Compared by subtraction because base + length could overflow: base 100 with length kUnbounded
  // gives kUnbounded.
  limit_ = (base > kUnbounded - length) ? kUnbounded : base + length;
}

Window Window::FromBytes(std::vector<uint8_t> bytes) {
  auto src = std::make_shared<MemorySource>(std::move(bytes));
  int64_t n = src->Size();
  return Window(std::move(src), 0, n);
}

Window Window::Sub(int64_t offset, int64_t length) const {
  if (offset < 0) offset = 0;
  int64_t start = (base_ > kUnbounded - offset) ? kUnbounded : base_ + offset;
  if (start > limit_) start = limit_;
  Window w(source_, start, length);
  // A window over 100 to 150 asked for Sub(40, 30) starts at 140 and is cut from 170 to 150,
  // leaving 10 bytes.
  if (w.limit_ > limit_) w.limit_ = limit_;
  return w;
}

int64_t Window::sourceOffset() const { return pos_ > kUnbounded - base_ ? kUnbounded : base_ + pos_; }

int64_t Window::Length() const {
  int64_t end = limit_;
  if (source_) end = std::min(end, source_->Size());
  return end > base_ ? end - base_ : 0;
}

size_t Window::Read(uint8_t* dst, size_t n) {
  if (!source_ || n == 0) return 0;
  if (pos_ >= limit_ - base_) return 0;
  int64_t room = limit_ - base_ - pos_;
  size_t want = static_cast<uint64_t>(room) < n ? static_cast<size_t>(room) : n;
  size_t got = source_->ReadAt(dst, want, base_ + pos_);
  pos_ += static_cast<int64_t>(got);
  return got;
}

base::Status Window::ReadFull(uint8_t* dst, size_t n) {
  if (n == 0) return {};
  size_t got = Read(dst, n);
  if (got == n) return {};
  // Read has already advanced by got, so that is taken off to name the starting byte. The position
  // itself stays advanced.
  return base::Error(got == 0 ? base::kEOF : base::kUnexpectedEOF).At(sourceOffset() - static_cast<int64_t>(got));
}

base::Status Window::CheckRoom(uint64_t count, uint64_t size) const {
  const uint64_t remaining = static_cast<uint64_t>(Remaining());
  // Dividing avoids the overflow that count * size could hit with a huge count.
  if (count == 0 || size == 0 || count <= remaining / size) return {};
  // The first record that is not all there is where the read would fail.
  const int64_t failsAt = sourceOffset() + static_cast<int64_t>(remaining / size * size);
  // With 10 bytes left, three records of 4 fail 8 bytes on as kUnexpectedEOF; with 8 left the same
  // offset gives kEOF.
  return base::Error(remaining % size == 0 ? base::kEOF : base::kUnexpectedEOF).At(failsAt);
}

}  // namespace dh::fileio
