#pragma once
// Random-access byte sources and the bounded window every reader reads through.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace dh::fileio {

// Something that can hand out bytes at an offset: a whole file in memory, an open file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to n bytes starting at offset into dst; returns how many were copied
  // (fewer at the end of the source, 0 at or past it).
  virtual size_t ReadAt(uint8_t* dst, size_t n, int64_t offset) const = 0;
  virtual int64_t Size() const = 0;
};

// Bytes held in memory.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t ReadAt(uint8_t* dst, size_t n, int64_t offset) const override;
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// An open file, read with positional reads; closed when the last window on it goes away.
// Readers fetch records a few bytes at a time, so small reads are served from a read-ahead
// buffer of the bytes around them instead of one system call each. Not for use by several
// threads at once.
class FileSource final : public ByteSource {
 public:
  // Opens the file read-only; returns the system's error text on failure.
  static base::Result<std::shared_ptr<FileSource>> Open(const std::string& path);
  ~FileSource() override;
  size_t ReadAt(uint8_t* dst, size_t n, int64_t offset) const override;
  int64_t Size() const override { return size_; }

 private:
  static constexpr size_t kReadAhead = 64 * 1024;

  FileSource(int fd, int64_t size) : fd_(fd), size_(size) {}
  size_t readFromFile(uint8_t* dst, size_t n, int64_t offset) const;

  int fd_;
  int64_t size_;
  mutable std::vector<uint8_t> buffer_;  // the file's bytes from bufferStart_ on
  mutable int64_t bufferStart_ = 0;
};

// Reads a whole file into memory. The error text is the system's ("open X: No such file or
// directory").
base::Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path);

// A view of [base, base + length) of a source with its own read position. Positions are relative
// to the base. Copies are independent windows over the same bytes. Creating one reads nothing.
class Window {
 public:
  static constexpr int64_t kUnbounded = INT64_MAX;

  Window() = default;
  // A length whose end would overflow a signed 64-bit offset makes the window unbounded.
  Window(std::shared_ptr<const ByteSource> source, int64_t base, int64_t length);
  // Convenience: a window over bytes held in memory, from 0 over all of them.
  static Window FromBytes(std::vector<uint8_t> bytes);

  // A new window over [offset, offset + length) of this one (offset relative to this base),
  // clipped to this window's limit, with its position at 0.
  Window Sub(int64_t offset, int64_t length) const;

  // Reads up to n bytes from the position, never past the limit; advances the position.
  size_t Read(uint8_t* dst, size_t n);
  // Reads exactly n bytes: "EOF" when nothing was left, "unexpected EOF" when cut short; the
  // error names the byte of the source where the read started.
  base::Status ReadFull(uint8_t* dst, size_t n);
  // The error that reading `count` records of `size` bytes one by one from the position would end
  // with, or none when the window holds them all. Lets a reader check a count taken from the file
  // before allocating anything for it.
  base::Status CheckRoom(uint64_t count, uint64_t size) const;

  int64_t Position() const { return pos_; }
  void SetPosition(int64_t pos) { if (pos >= 0) pos_ = pos; }
  // Bytes between the base and the limit that the source really holds.
  int64_t Length() const;
  int64_t Remaining() const { int64_t l = Length(); return pos_ >= l ? 0 : l - pos_; }
  int64_t Base() const { return base_; }
  const std::shared_ptr<const ByteSource>& Source() const { return source_; }

 private:
  // The position as an offset into the source (a position far past the end stops at the limit of
  // offsets), which is where errors say a read failed.
  int64_t sourceOffset() const;

  std::shared_ptr<const ByteSource> source_;
  int64_t base_ = 0;
  int64_t limit_ = 0;  // absolute end offset (exclusive) in the source
  int64_t pos_ = 0;
};

}  // namespace dh::fileio
