#pragma once
// The text form of a record in log messages: its field values in decimal inside braces,
// separated by single spaces ({17 8 44 0 480 16 1}). Arrays and nested records print nested.
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "fileio/record.hpp"

namespace dh::fileio {

namespace detail {
template <class T>
void appendFieldText(std::string& out, const T& v);

struct TextVisitor {
  std::string* out;
  template <class... Ts>
  void operator()(const Ts&... fs) {
    bool first = true;
    auto one = [&](const auto& f) {
      if (!first) out->push_back(' ');
      first = false;
      appendFieldText(*out, f);
    };
    (one(fs), ...);
  }
};

template <class T>
void appendFieldText(std::string& out, const T& v) {
  if constexpr (std::is_enum_v<T>) {
    out += fmt::format("{}", static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>) {
    out += fmt::format("{}", static_cast<int>(v));
  } else if constexpr (kScalar<T>) {
    out += fmt::format("{}", v);
  } else if constexpr (IsStdArray<T>::value) {
    out.push_back('[');
    bool first = true;
    for (const auto& e : v) {
      if (!first) out.push_back(' ');
      first = false;
      appendFieldText(out, e);
    }
    out.push_back(']');
  } else {
    out.push_back('{');
    TextVisitor t{&out};
    v.VisitFields(t);
    out.push_back('}');
  }
}
}  // namespace detail

template <class T>
std::string RecordText(const T& record) {
  std::string out;
  detail::appendFieldText(out, record);
  return out;
}

}  // namespace dh::fileio
