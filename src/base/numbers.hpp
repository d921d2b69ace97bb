#pragma once
// Decimal numbers read from text in the one way std::from_chars reads them: an optional minus
// sign, digits with an optional point and exponent (or inf/nan), nothing before or after, the
// nearest value, whatever the locale. A seam: the browser build's standard library has no
// std::from_chars for floating point (numbers_web.cpp reads the same texts another way).
#include <optional>
#include <string_view>

namespace dh::base {

// The value when the whole text is one number (a value too large for the type is none).
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

}  // namespace dh::base
