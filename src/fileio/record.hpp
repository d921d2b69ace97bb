#pragma once
// Packed little-endian records.
//
// A record lists its fields once, in file order:
//
//   struct TIMHeader {
//     uint32_t Magic;
//     uint32_t Flags;
//     DH_RECORD_FIELDS(Magic, Flags)
//   };
//
// and can then be read whole (StreamReader::ReadData, DecodeRecord) and written back
// (EncodeRecord). Fields are read one by one, little-endian, with no padding, so a record's size
// in the file is the plain sum of its field widths. Supported field kinds: integers, enums, float
// (IEEE bits), std::array of any supported kind, and nested records.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#define DH_RECORD_FIELDS(...)                                          \
  template <class DhVisitor_>                                          \
  void VisitFields(DhVisitor_&& dhVisitor_) {                          \
    dhVisitor_(__VA_ARGS__);                                           \
  }                                                                    \
  template <class DhVisitor_>                                          \
  void VisitFields(DhVisitor_&& dhVisitor_) const {                    \
    dhVisitor_(__VA_ARGS__);                                           \
  }

namespace dh::fileio {

template <class T>
concept RecordType = requires(T& t) { t.VisitFields([](auto&...) {}); };

namespace detail {

template <class T>
struct IsStdArray : std::false_type {};
template <class U, size_t N>
struct IsStdArray<std::array<U, N>> : std::true_type {};

template <class T>
constexpr bool kScalar = std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, float>;

template <class T>
size_t fieldSize(const T& v);

struct SizeVisitor {
  size_t n = 0;
  template <class... Ts>
  void operator()(const Ts&... fs) { ((n += fieldSize(fs)), ...); }
};

template <class T>
size_t fieldSize(const T& v) {
  if constexpr (kScalar<T>) {
    return sizeof(T);
  } else if constexpr (IsStdArray<T>::value) {
    size_t n = 0;
    for (const auto& e : v) n += fieldSize(e);
    return n;
  } else {
    static_assert(RecordType<T>, "unsupported record field type");
    SizeVisitor s;
    v.VisitFields(s);
    return s.n;
  }
}

template <class T>
void decodeField(const uint8_t*& p, T& v);

struct DecodeVisitor {
  const uint8_t* p;
  template <class... Ts>
  void operator()(Ts&... fs) { (decodeField(p, fs), ...); }
};

template <class T>
void decodeField(const uint8_t*& p, T& v) {
  if constexpr (std::is_same_v<T, float>) {
    uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    v = std::bit_cast<float>(bits);
    p += 4;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> u;
    decodeField(p, u);
    v = static_cast<T>(u);
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(U(p[i]) << (8 * i));
    v = static_cast<T>(u);
    p += sizeof(T);
  } else if constexpr (IsStdArray<T>::value) {
    for (auto& e : v) decodeField(p, e);
  } else {
    DecodeVisitor d{p};
    v.VisitFields(d);
    p = d.p;
  }
}

template <class T>
void encodeField(std::vector<uint8_t>& out, const T& v);

struct EncodeVisitor {
  std::vector<uint8_t>* out;
  template <class... Ts>
  void operator()(const Ts&... fs) { (encodeField(*out, fs), ...); }
};

template <class T>
void encodeField(std::vector<uint8_t>& out, const T& v) {
  if constexpr (std::is_same_v<T, float>) {
    encodeField(out, std::bit_cast<uint32_t>(v));
  } else if constexpr (std::is_enum_v<T>) {
    encodeField(out, static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
  } else if constexpr (IsStdArray<T>::value) {
    for (const auto& e : v) encodeField(out, e);
  } else {
    EncodeVisitor e{&out};
    v.VisitFields(e);
  }
}

}  // namespace detail

// Size of T in the file, in bytes.
template <class T>
size_t RecordSize() {
  static const size_t n = detail::fieldSize(T{});
  return n;
}

// Decodes one T from p (which must hold RecordSize<T>() bytes); returns the bytes used.
template <class T>
size_t DecodeRecord(const uint8_t* p, T& out) {
  const uint8_t* q = p;
  detail::decodeField(q, out);
  return static_cast<size_t>(q - p);
}

// Appends the file form of v to out.
template <class T>
void EncodeRecord(const T& v, std::vector<uint8_t>& out) {
  detail::encodeField(out, v);
}

template <class T>
std::vector<uint8_t> EncodeRecord(const T& v) {
  std::vector<uint8_t> out;
  detail::encodeField(out, v);
  return out;
}

}  // namespace dh::fileio
