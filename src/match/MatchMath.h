// Small arithmetic the match's money and points rely on: banker's rounding of the configured
// reward and additions that saturate instead of wrapping on a tampered save.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace rb::match {

// Nearest whole number, a value exactly halfway going to the even neighbour (2.5 -> 2, 51.5 -> 52),
// clamped into 32 bits; NaN gives 0.
inline std::int32_t RoundHalfToEven(double value) {
  if (std::isnan(value)) return 0;
  double floor = std::floor(value);
  double diff = value - floor;
  double rounded = floor;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (rounded <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (rounded >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

inline std::int32_t ClampToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

inline std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  return ClampToInt32(static_cast<std::int64_t>(a) + b);
}

// Truncates toward zero into 32 bits; NaN gives 0.
inline std::int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace rb::match
