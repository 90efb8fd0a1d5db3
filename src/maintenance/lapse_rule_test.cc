/*
 * Checks TestLapse against rules made for level 20 and the night of 31 March 1993, with ages
 * under, at and past the wanted number of days.
 */
#include "maintenance/lapse_rule.h"

#include <gtest/gtest.h>

#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

TEST(LapseRuleTest, LevelThenAgeAgainstDaysSigned) {
  const ClockReading night{1993, 3, 31, 22, 15, 42};
  struct Case {
    int16_t level;
    uint16_t date;
    int16_t days;
    bool at_level;
    int16_t age;
    bool lapsed;
  } cases[] = {
      {20, PackDate(1993, 3, 1), 30, true, 30, true},
      {20, PackDate(1993, 3, 2), 30, true, 29, false},
      {21, PackDate(1980, 1, 1), 30, false, 0, false},  // other level: no age
      {20, 0, 30, true, 0, false},                      // no date: 0 days old
      {20, 0, 0, true, 0, true},
      {20, PackDate(1993, 4, 1), 0, true, -1, false},  // ahead: negative
      {20, PackDate(1993, 4, 1), -1, true, -1, true},
      {20, PackDate(2100, 1, 1), 30, true, 26544, true},  // wraps round
  };
  // 1 April is one day ahead, so its age of -1 fails days 0 but meets days -1. 1 January 2100 is
  // 38992 days ahead, and 65536 - 38992 = 26544 counts as old.
  for (const Case& c : cases) {
    const LapseRule rule = MakeLapseRule(20, c.days, night);
    const LapseTest t = TestLapse(rule, MakeUser("U", c.level, c.date));
    EXPECT_EQ(t.at_level, c.at_level) << c.date;
    EXPECT_EQ(t.age, c.age) << c.date;
    EXPECT_EQ(t.lapsed, c.lapsed) << c.date;
  }
}

}  // namespace
}  // namespace kelvor
