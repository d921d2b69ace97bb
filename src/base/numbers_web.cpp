// The C library's strtod and strtof read a superset of what std::from_chars reads, correctly
// rounded; in the browser the locale is always "C". What they accept beyond it (white space
// first, a plus sign, hexadecimal) is turned away here first.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/numbers.hpp"

namespace dh::base {

namespace {

bool fromCharsShape(std::string_view text) {
  if (text.empty()) return false;
  std::string_view rest = text.front() == '-' ? text.substr(1) : text;
  if (rest.empty()) return false;
  const char c = rest.front();
  if (!(c >= '0' && c <= '9') && c != '.' && c != 'i' && c != 'I' && c != 'n' && c != 'N') return false;
  if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) return false;
  return true;
}

template <class T, class Parse>
std::optional<T> parse(std::string_view text, Parse strto) {
  if (!fromCharsShape(text)) return std::nullopt;
  const std::string terminated(text);
  char* end = nullptr;
  errno = 0;
  const T value = strto(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size()) return std::nullopt;
  // Too large for the type; std::from_chars says so rather than giving infinity.
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseDouble(std::string_view text) { return parse<double>(text, std::strtod); }
std::optional<float> ParseFloat(std::string_view text) { return parse<float>(text, std::strtof); }

}  // namespace dh::base
