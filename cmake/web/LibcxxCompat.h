// Included first in every browser-build unit: the parts of C++20 that emscripten 3.1.6's libc++ lacks
// (std::bit_cast, floating-point to_chars/from_chars) and Linux's renameat2, in the forms the game uses.
#pragma once

#ifdef __cplusplus
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) To
    bit_cast(const From& from)
noexcept { return __builtin_bit_cast(To, from); }
}  // namespace std
#endif

#include <charconv>
#include <system_error>

namespace std {
namespace rb_compat {
// The shortest "%.*g" text that reads back as the same value, as to_chars promises.
template <class T>
to_chars_result ShortestChars(char* first, char* last, T value, int maxDigits) {
  char buffer[64];
  int n = 0;
  for (int digits = 1; digits <= maxDigits; ++digits) {
    n = snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (static_cast<T>(strtod(buffer, nullptr)) == value || value != value) break;
  }
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  memcpy(first, buffer, static_cast<size_t>(n));
  return {first + n, errc()};
}
template <class T>
from_chars_result ParseChars(const char* first, const char* last, T& value) {
  char buffer[128];
  size_t length = static_cast<size_t>(last - first);
  if (length == 0 || length >= sizeof buffer || *first == '+' || isspace(static_cast<unsigned char>(*first)))
    return {first, errc::invalid_argument};
  memcpy(buffer, first, length);
  buffer[length] = '\0';
  char* end = nullptr;
  errno = 0;
  double parsed = strtod(buffer, &end);
  if (end == buffer) return {first, errc::invalid_argument};
  const char* stop = first + (end - buffer);
  if (errno == ERANGE) return {stop, errc::result_out_of_range};
  value = static_cast<T>(parsed);
  return {stop, errc()};
}
}  // namespace rb_compat
inline to_chars_result to_chars(char* first, char* last, float value) {
  return rb_compat::ShortestChars(first, last, value, 9);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return rb_compat::ShortestChars(first, last, value, 17);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return rb_compat::ParseChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return rb_compat::ParseChars(first, last, value);
}
}  // namespace std
#endif

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
// No renameat2 here: callers fall back to a plain rename after checking the target.
inline int renameat2(int, const char*, int, const char*, unsigned int) {
  errno = ENOSYS;
  return -1;
}
#endif
