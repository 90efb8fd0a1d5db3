#include "text/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Both forms against printf: every power of ten and its neighbours, the
// ends of the range, and random values of every size.
TEST(DecimalTest, LengthAndDigitsAreThoseOfPrintf) {
  std::vector<long> values = {
      0, LONG_MAX, LONG_MIN, LONG_MIN + 1, UINT32_MAX, long{UINT32_MAX} + 1};
  for (long p = 1; p <= LONG_MAX / 10; p *= 10) {
    for (long v : {p - 1, p, p + 1, 10 * p - 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  std::mt19937_64 rng(5);
  for (int i = 0; i < 2000; ++i) {
    values.push_back(static_cast<long>(rng() >> (rng() % 64)));
  }
  for (long v : values) {
    char want[32];
    std::snprintf(want, sizeof want, "%ld", v);
    char buf[kMaxDecimalLength];
    char* end = buf + sizeof buf;
    const char* first = FormatDecimal(v, end);
    EXPECT_GE(first, buf);
    EXPECT_EQ(std::string(first, static_cast<size_t>(end - first)), want);
    EXPECT_EQ(DecimalLength(v), static_cast<int>(std::string(want).size()))
        << v;
  }
}

}  // namespace
}  // namespace kelvor
