// Given to every file of the browser build before anything else: what this emscripten's standard
// library lacks and the compiler has.
#pragma once
#ifdef __cplusplus
#include <bit>
#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif
