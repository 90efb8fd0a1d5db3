#include "maintenance/day_number.h"

#include <gtest/gtest.h>

#include <chrono>

#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

TEST(DayNumberTest, CountsDaysAsTheCalendarDoes) {
  using namespace std::chrono;
  EXPECT_EQ(DayNumber(1, 1, 1), 1);
  EXPECT_EQ(DayNumber(1993, 1, 1), 727564);
  // 1 January 1970 is day 719163; every valid date from 1600 to 2400.
  const sys_days epoch = sys_days{year{1970} / January / 1};
  for (int y = 1600; y <= 2400; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      const unsigned days_in_month =
          static_cast<unsigned>((year{y} / month{m} / last).day());
      for (unsigned d = 1; d <= days_in_month; ++d) {
        const sys_days day = year{y} / month{m} / d;
        ASSERT_EQ(DayNumber(y, static_cast<int>(m), static_cast<int>(d)),
                  719163 + (day - epoch).count())
            << y << "-" << m << "-" << d;
      }
    }
  }
}

TEST(DayNumberTest, MonthsThirteenToFifteenRunOnAsTheFormulaGoes) {
  // Days before the month go on in steps of 30 or 31 from 336 (December).
  EXPECT_EQ(DayNumber(1993, 13, 1) - DayNumber(1993, 12, 1), 31);
  EXPECT_EQ(DayNumber(1993, 14, 1) - DayNumber(1993, 13, 1), 30);
  EXPECT_EQ(DayNumber(1993, 15, 1) - DayNumber(1993, 14, 1), 31);
  EXPECT_EQ(DayNumber(1993, 15, 31) - DayNumber(1993, 1, 1), 456);
  // Month 0 never comes from a stamp with a date, but the bracket wraps in
  // 16 bits: (0 - 3007) is 62529, so 625 days.
  EXPECT_EQ(DayNumber(1993, 0, 1) - DayNumber(1993, 1, 1), 625);
}

TEST(DayNumberTest, AgeIsTheLowSixteenBitsSubtracted) {
  const int32_t today = DayNumber(1993, 3, 31);
  struct Case {
    uint16_t date;
    int16_t age;
  };
  const Case cases[] = {
      {PackDate(1993, 3, 1), 30},
      {PackDate(1993, 3, 2), 29},
      {PackDate(1993, 2, 1), 58},
      {PackDate(1993, 4, 30), -30},   // ahead: negative
      {PackDate(2100, 1, 1), 26544},  // 39006 days ahead wraps round
      {0, 0},                         // cleared: no date
      {static_cast<uint16_t>(PackDate(1990, 5, 1) & ~0x1F), 0},   // day 0
      {static_cast<uint16_t>(PackDate(1990, 1, 5) & ~0x1E0), 0},  // month 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(SubscriptionAge(today, DateStamp{0xFFFF, c.date}), c.age);
  }
  EXPECT_EQ(SubscriptionAge(DayNumber(1993, 3, 1),
                            DateStamp{0, PackDate(1993, 1, 1)}),
            59);
}

}  // namespace
}  // namespace kelvor
