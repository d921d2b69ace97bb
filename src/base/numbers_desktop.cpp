/*
 * Parses float and double texts through one shared template over std::from_chars.
 */
#include <charconv>

#include "base/numbers.hpp"

namespace dh::base {

namespace {

template <class T>
std::optional<T> parse(std::string_view text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Comparing ptr with end turns away trailing text: "1.5x" yields 1.5 but stops at the x.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseDouble(std::string_view text) { return parse<double>(text); }
std::optional<float> ParseFloat(std::string_view text) { return parse<float>(text); }

}  // namespace dh::base
