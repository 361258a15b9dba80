/*
 * Pins the numeric edges of the match arithmetic with literal inputs. Rounding picks the nearest
 * integer and settles exact halves by evenness, while additions and conversions stop at the int32
 * limits. No fixture or engine is involved.
 */
#include <gtest/gtest.h>

#include <limits>

#include "match/MatchMath.h"

namespace rb::match {
namespace {

TEST(MatchMath, RoundHalfToEvenGoesToTheEvenNeighbourOnlyAtExactHalves) {
  struct Case {
    double value;
    std::int32_t rounded;
  };
  // 50.5 lies midway between 50 and 51 and goes to 50, while 51.5 goes to 52. Values outside int32
  // clamp to the nearer limit, and NaN gives 0.
  const Case cases[] = {{0.5, 0},
                        {1.5, 2},
                        {2.5, 2},
                        {50.5, 50},
                        {51.5, 52},
                        {-1.5, -2},
                        {-2.5, -2},
                        {-0.5, 0},
                        {0.49, 0},
                        {0.51, 1},
                        {-0.51, -1},
                        {100.0, 100},
                        {1e12, std::numeric_limits<std::int32_t>::max()},
                        {-1e12, std::numeric_limits<std::int32_t>::min()},
                        {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfToEven(c.value), c.rounded) << c.value;
}

TEST(MatchMath, AdditionsSaturateInsteadOfWrapping) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  // The true sum is kMax + 499, which int32 can't hold.
  EXPECT_EQ(SaturatingAdd(kMax - 1, 500), kMax);
  EXPECT_EQ(SaturatingAdd(kMin + 1, -500), kMin);
  EXPECT_EQ(SaturatingAdd(200, 100), 300);
  EXPECT_EQ(TruncateToInt32(7.9), 7);
  EXPECT_EQ(TruncateToInt32(-7.9), -7);
  EXPECT_EQ(TruncateToInt32(1e20), kMax);
}

}  // namespace
}  // namespace rb::match
