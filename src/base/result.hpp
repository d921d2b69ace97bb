#pragma once
// Value-or-error results for everything that reads outside data.
//
//   Result<TIMOutput> r = LoadTIMStream(w, n);
//   if (!r) return r.error();          // propagate
//   TIMOutput tim = std::move(*r);
//
// Error carries a human-readable text; that text is what messages print after their prefix
// (e.g. "Error loading player model: " + err.message). Readers also say where it happened: the
// file, the chunk or entry, and the byte where the read failed. The bare text stays what the
// game's own messages print; Describe() gives the whole story for tools and checks.
//
// Readers never end the program. An error's kind tells the caller what it is looking at: a read
// error it words itself ("Error loading player model: " + message), or one whose message is
// already the whole line the program ends with (a missing file, data no caller can go on with).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace dh::base {

// The two texts every short read reports: nothing left at all, or a record cut short.
inline constexpr const char* kEOF = "EOF";
inline constexpr const char* kUnexpectedEOF = "unexpected EOF";

enum class ErrorKind : uint8_t {
  Read,     // the data ended early or does not read as its format says; the caller words it
  Missing,  // the file is not there or cannot be opened; the message says so in full
  Fatal,    // data the program cannot go on with; the message is complete as it stands
};

struct Error {
  std::string message;
  std::string context;  // where, outermost first: "ROOM1010.RDT: SCA chunk"
  int64_t offset = -1;  // byte of the source where the failed read started; -1 when not known
  ErrorKind kind = ErrorKind::Read;

  Error() = default;
  explicit Error(std::string m, ErrorKind k = ErrorKind::Read) : message(std::move(m)), kind(k) {}
  const std::string& what() const { return message; }

  // Whether the message is the whole text to print, with no words of the caller in front.
  bool Complete() const { return kind != ErrorKind::Read; }

  // The same failure as one no caller goes on from: a complete error stays as it is (the first
  // reader to give up has the last word), a read error gets `prefix` in front of its message.
  Error Ending(std::string_view prefix = {}) const {
    if (Complete()) return *this;
    Error e = *this;
    e.message = std::string(prefix) + message;
    e.kind = ErrorKind::Fatal;
    return e;
  }

  // The same error seen from one level further out (a chunk, then the file holding it).
  Error In(std::string_view where) const {
    Error e = *this;
    e.context = context.empty() ? std::string(where) : std::string(where) + ": " + context;
    return e;
  }
  // The same error with the byte where the read failed, unless an inner reader named it already.
  Error At(int64_t byte) const {
    Error e = *this;
    if (e.offset < 0) e.offset = byte;
    return e;
  }
  // "ROOM1010.RDT: SCA chunk: unexpected end of data at byte 4132"
  std::string Describe() const {
    std::string text = message == kEOF ? "end of data" : message == kUnexpectedEOF ? "unexpected end of data" : message;
    if (!context.empty()) text = context + ": " + text;
    if (offset >= 0) text += " at byte " + std::to_string(offset);
    return text;
  }
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// An error no caller goes on from; `message` is the whole line the program ends with.
inline Error Unrecoverable(std::string message) { return Error(std::move(message), ErrorKind::Fatal); }
// A file that is not there or cannot be opened; `message` is the whole line.
inline Error MissingFile(std::string message) { return Error(std::move(message), ErrorKind::Missing); }

// Result of an operation with no value: success, or an error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : err_(std::move(error)), failed_(true) {}
  static Status Ok() { return {}; }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return err_; }

 private:
  Error err_;
  bool failed_ = false;
};

// The result of a read done inside `where` (a chunk, an entry, a file): a failure says so.
template <class R>
R Within(std::string_view where, R r) {
  if (!r.ok()) return R(r.error().In(where));
  return r;
}

}  // namespace dh::base

// Propagate the error of a Status/Result expression from the enclosing function.
#define DH_TRY(expr)                                        \
  do {                                                      \
    auto&& dh_try_result_ = (expr);                         \
    if (!dh_try_result_.ok()) return dh_try_result_.error(); \
  } while (0)

#define DH_CONCAT_INNER_(a, b) a##b
#define DH_CONCAT_(a, b) DH_CONCAT_INNER_(a, b)
// DH_ASSIGN_OR_RETURN(auto x, expr): bind the value or propagate the error.
#define DH_ASSIGN_OR_RETURN(lhs, expr) DH_ASSIGN_OR_RETURN_IMPL_(DH_CONCAT_(dh_r_, __LINE__), lhs, expr)
#define DH_ASSIGN_OR_RETURN_IMPL_(tmp, lhs, expr) \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return tmp.error();              \
  lhs = std::move(*tmp)
