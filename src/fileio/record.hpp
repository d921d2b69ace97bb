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
//
// The same list gives the fields their names (RecordFieldNames, VisitNamedFields), so text and
// JSON views, the script trace and the script assembler never spell a field name themselves.
// Records made only of integers and arrays of integers also have a byte layout table
// (RecordFields) for code that handles many record types through one path.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#define DH_RECORD_FIELDS(...)                                                                   \
  static constexpr std::string_view DhFieldNames_ = #__VA_ARGS__;                               \
  template <class DhVisitor_>                                                                   \
  constexpr void VisitFields(DhVisitor_&& dhVisitor_) {                                         \
    dhVisitor_(__VA_ARGS__);                                                                    \
  }                                                                                             \
  template <class DhVisitor_>                                                                   \
  constexpr void VisitFields(DhVisitor_&& dhVisitor_) const {                                   \
    dhVisitor_(__VA_ARGS__);                                                                    \
  }                                                                                             \
  /* Compiled with the finished record, so a member missing from the list, listed twice or out \
     of order stops the build instead of shifting every later field in the file. */            \
  void DhCheckFieldList_() const {                                                              \
    static_assert(::dh::fileio::detail::FieldListMatchesMembers<std::remove_cvref_t<decltype(*this)>>(), \
                  "DH_RECORD_FIELDS must name every member of the record once, in declaration order"); \
  }

namespace dh::fileio {

namespace detail {
template <class T>
constexpr bool FieldListMatchesMembers();
}  // namespace detail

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

// ---- Field names ----

namespace detail {
constexpr size_t countFieldNames(std::string_view list) {
  if (list.empty()) return 0;
  size_t n = 1;
  for (char c : list) n += c == ',' ? 1 : 0;
  return n;
}

template <size_t N>
constexpr std::array<std::string_view, N> splitFieldNames(std::string_view list) {
  std::array<std::string_view, N> names{};
  for (size_t i = 0; i < N; ++i) {
    const size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names[i] = name;
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return names;
}
}  // namespace detail

// The names of T's fields in declaration order, as written in its DH_RECORD_FIELDS.
template <RecordType T>
inline constexpr auto kRecordFieldNames =
    detail::splitFieldNames<detail::countFieldNames(T::DhFieldNames_)>(T::DhFieldNames_);

// Calls fn(name, field) for each field of record in declaration order.
template <class T, class Fn>
  requires RecordType<std::remove_const_t<T>>
void VisitNamedFields(T& record, Fn&& fn) {
  const auto& names = kRecordFieldNames<std::remove_const_t<T>>;
  record.VisitFields([&](auto&... fields) {
    size_t i = 0;
    (fn(names[i++], fields), ...);
  });
}

// ---- Byte layout of records made of integers ----

// One field of such a record: where its bytes are and how to read them.
struct RecordField {
  std::string_view Name;
  size_t Offset = 0;  // from the start of the record
  size_t Width = 0;   // bytes per element
  bool Signed = false;
  size_t Count = 1;  // elements; more than one for an array
  constexpr size_t Size() const { return Width * Count; }
};

namespace detail {
template <class T>
struct FieldElement {
  using type = T;
  static constexpr size_t count = 1;
};
template <class U, size_t N>
struct FieldElement<std::array<U, N>> {
  using type = U;
  static constexpr size_t count = N;
};

template <class T>
constexpr auto recordFields() {
  const auto& names = kRecordFieldNames<T>;
  std::array<RecordField, kRecordFieldNames<T>.size()> fields{};
  size_t i = 0;
  size_t offset = 0;
  auto add = [&]<class F>(const F&) {
    using E = typename FieldElement<F>::type;
    static_assert(std::is_integral_v<E>, "a byte layout is only made for records of integers and their arrays");
    fields[i] = RecordField{names[i], offset, sizeof(E), std::is_signed_v<E>, FieldElement<F>::count};
    offset += fields[i].Size();
    ++i;
  };
  const T record{};
  record.VisitFields([&](const auto&... fs) { (add(fs), ...); });
  return fields;
}
}  // namespace detail

// T's fields with their offsets, widths and signedness, in declaration order.
template <RecordType T>
inline constexpr auto kRecordFields = detail::recordFields<T>();

// Element `element` of field f, read from bytes that hold the whole record, sign-extended when the
// field is signed.
constexpr int64_t RecordFieldValue(std::span<const uint8_t> record, const RecordField& f, size_t element = 0) {
  const size_t at = f.Offset + element * f.Width;
  uint64_t u = 0;
  for (size_t b = 0; b < f.Width; ++b) u |= uint64_t{record[at + b]} << (8 * b);
  if (f.Signed && f.Width < 8 && ((u >> (8 * f.Width - 1)) & 1) != 0) {
    return static_cast<int64_t>(u) - (int64_t{1} << (8 * f.Width));
  }
  return static_cast<int64_t>(u);
}

// ---- The field list against the record's members ----
//
// A record is an aggregate, so its members can be counted and told apart without naming them:
// brace-initialising it with N values works only up to its member count, and initialising member
// k with a value that holds k shows, through VisitFields, which member each listed field is.

namespace detail {

// Converts to any member type.
struct AnyMember {
  template <class U>
  constexpr operator U() const noexcept {
    return U{};
  }
};

template <class T, size_t... I>
constexpr bool initialisesWith(std::index_sequence<I...>) {
  return requires { T{(void(I), AnyMember{})...}; };
}

template <class T, size_t N = 0>
constexpr size_t memberCount() {
  if constexpr (!initialisesWith<T>(std::make_index_sequence<N + 1>{})) {
    return N;
  } else {
    return memberCount<T, N + 1>();
  }
}

// A value of U that holds k everywhere: every element of an array, every field of a record.
template <class U>
constexpr U markedWith(size_t k) {
  U u{};
  if constexpr (kScalar<U>) {
    u = static_cast<U>(k);
  } else if constexpr (IsStdArray<U>::value) {
    for (auto& e : u) e = markedWith<typename U::value_type>(k);
  } else {
    u.VisitFields([&](auto&... fs) { ((fs = markedWith<std::remove_cvref_t<decltype(fs)>>(k)), ...); });
  }
  return u;
}

template <class U>
constexpr bool holdsMark(const U& u, size_t k) {
  if constexpr (kScalar<U>) {
    return u == static_cast<U>(k);
  } else if constexpr (IsStdArray<U>::value) {
    for (const auto& e : u) {
      if (!holdsMark(e, k)) return false;
    }
    return true;
  } else {
    bool holds = true;
    u.VisitFields([&](const auto&... fs) { ((holds = holds && holdsMark(fs, k)), ...); });
    return holds;
  }
}

// Initialises member K with the mark K.
template <size_t K>
struct MemberMark {
  template <class U>
  constexpr operator U() const noexcept {
    return markedWith<U>(K);
  }
};

template <class T, size_t... K>
constexpr bool listedInMemberOrder(std::index_sequence<K...>) {
  const T record{MemberMark<K>{}...};
  bool inOrder = true;
  size_t listed = 0;
  record.VisitFields([&](const auto&... fs) { ((inOrder = inOrder && holdsMark(fs, listed++)), ...); });
  return inOrder;
}

// True when T's field list names each of its members once, in declaration order. Marks are
// small numbers, so a record of more than 127 members would need a wider mark.
template <class T>
constexpr bool FieldListMatchesMembers() {
  constexpr size_t listed = countFieldNames(T::DhFieldNames_);
  if constexpr (memberCount<T>() != listed) {
    return false;
  } else {
    return listedInMemberOrder<T>(std::make_index_sequence<listed>{});
  }
}

}  // namespace detail

}  // namespace dh::fileio
