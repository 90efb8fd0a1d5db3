#include "text/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvor {
namespace {

TEST(DecimalTest, WritesWhatPrintfWritesAtEveryLengthAndBothEnds) {
  std::vector<long> values = {0, LONG_MIN, LONG_MAX, UINT32_MAX,
                              long{UINT32_MAX} + 1};
  // Each power of ten and its neighbours, either sign: every digit count,
  // an odd and an even one in each division by 100.
  for (long p = 1; p <= LONG_MAX / 10; p *= 10) {
    for (const long v : {p - 1, p, p + 1, 10 * p - 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (const long v : values) {
    char want[32];
    std::snprintf(want, sizeof want, "%ld", v);
    char buf[kMaxDecimalLength];
    char* const end = buf + sizeof buf;
    const char* first = FormatDecimal(v, end);
    EXPECT_GE(first, buf);
    EXPECT_EQ(std::string(first, static_cast<size_t>(end - first)), want);
    EXPECT_EQ(DecimalLength(v), static_cast<int>(std::string(want).size()));
  }
}

}  // namespace
}  // namespace kelvor
