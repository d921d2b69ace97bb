#pragma once
// Records at explicit positions of a window.
#include <array>
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

class StreamReader {
 public:
  explicit StreamReader(Window window) : w_(std::move(window)) {}

  // Moves the read position (relative to the window's base). A negative offset changes nothing;
  // one past the end is accepted and the next read reports end of data.
  void SetPosition(int64_t offset) { w_.SetPosition(offset); }
  int64_t Position() const { return w_.Position(); }
  int64_t Remaining() const { return w_.Remaining(); }
  Window& GetWindow() { return w_; }

  // Reads one record (or scalar) whole. On a short read the target is left unchanged.
  template <class T>
  base::Status ReadData(T& target) {
    const size_t n = RecordSize<T>();
    uint8_t small[256];
    std::vector<uint8_t> big;
    uint8_t* buf = small;
    if (n > sizeof small) {
      big.resize(n);
      buf = big.data();
    }
    DH_TRY(w_.ReadFull(buf, n));
    DecodeRecord(buf, target);
    return {};
  }

  // Reads as many records as the list already holds, in a row.
  template <class T>
  base::Status ReadData(std::vector<T>& list) {
    for (auto& item : list) DH_TRY(ReadData(item));
    return {};
  }

  // Reads `count` records after checking that the window holds them, so a count taken from the
  // file never sizes an allocation beyond the data. A short list gives the error that reading its
  // records one by one would have given.
  template <class T>
  base::Status ReadList(std::vector<T>& out, uint64_t count) {
    out.clear();
    DH_TRY(CheckRoom(count, RecordSize<T>()));
    out.resize(count);
    return ReadData(out);
  }

  // See Window::CheckRoom: whether `count` records of `size` bytes are there, before reading them.
  base::Status CheckRoom(uint64_t count, uint64_t size) const { return w_.CheckRoom(count, size); }

  // Raw bytes, exactly n of them.
  base::Status ReadBytes(std::vector<uint8_t>& out, size_t n) {
    out.resize(n);
    return w_.ReadFull(out.data(), n);
  }

 private:
  Window w_;
};

inline StreamReader NewStreamReader(Window window) { return StreamReader(std::move(window)); }

}  // namespace dh::fileio
