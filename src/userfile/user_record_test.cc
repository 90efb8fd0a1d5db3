#include "userfile/user_record.h"

#include <gtest/gtest.h>

#include <string>

#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

TEST(UserRecordTest, StampsPackAndUnpackBothWays) {
  struct Case {
    ClockReading now;
    uint16_t date, time;
    int year, month, day;
  };
  const Case cases[] = {
      {{1993, 3, 31, 22, 15, 42}, 0x1A7F, 0xB1F5, 1993, 3, 31},
      {{1980, 1, 1, 0, 0, 1}, 0x0021, 0x0000, 1980, 1, 1},  // odd second
      {{2107, 12, 31, 23, 59, 59}, 0xFF9F, 0xBF7D, 2107, 12, 31},
      {{2108, 1, 1, 0, 0, 0}, 0x0021, 0x0000, 1980, 1, 1},  // year wraps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now.year);
    const DateStamp s = PackStamp(c.now);
    EXPECT_EQ(s.date, c.date);
    EXPECT_EQ(s.time, c.time);
    EXPECT_EQ(s.Year(), c.year);
    EXPECT_EQ(s.Month(), c.month);
    EXPECT_EQ(s.Day(), c.day);
    EXPECT_TRUE(s.HasDate());
  }
  // Day 0 or month 0 is no date whatever the other bits hold.
  EXPECT_FALSE((DateStamp{0xFFFF, 0xFFE0}).HasDate());
  EXPECT_FALSE((DateStamp{0, 0xFE1F}).HasDate());
}

TEST(UserRecordTest, StampTodayAndClearTouchOnlyTheTwoWords) {
  const UserRecord before = MakeUser("ANN", 20, 0x1234, 0x5678, 9);
  UserRecord r = before;
  StampToday(&r, ClockReading{1993, 3, 31, 22, 15, 42});
  EXPECT_EQ(GetWord(r, kStampDateOffset), 0x1A7F);
  EXPECT_EQ(GetWord(r, kStampTimeOffset), 0xB1F5);
  StampClear(&r);
  EXPECT_EQ(GetWord(r, kStampDateOffset), 0);
  EXPECT_EQ(GetWord(r, kStampTimeOffset), 0);
  for (int i = 0; i < kUserRecordSize; ++i) {
    if (i >= kStampTimeOffset && i < kStampDateOffset + 2) continue;
    EXPECT_EQ(r.bytes[i], before.bytes[i]) << i;
  }
}

TEST(UserRecordTest, NameTextFollowsTheSignedLengthByte) {
  char text[kMaxNameLength + 1];
  UserRecord r = MakeUser("JOHN DOE", 10, 0);
  EXPECT_EQ(NameText(r, text), 8u);
  EXPECT_STREQ(text, "JOHN DOE");

  // 128-255 are negative: no name.
  r.bytes[kNameLengthOffset] = 200;
  EXPECT_EQ(NameText(r, text), 0u);
  EXPECT_STREQ(text, "");

  // 127 bytes run on over the level and beyond, as the length says.
  r.bytes[kNameLengthOffset] = 127;
  for (int i = 1; i <= 127; ++i) r.bytes[i] = 'A' + i % 26;
  EXPECT_EQ(NameText(r, text), 127u);
  EXPECT_EQ(std::string(text),
            std::string(reinterpret_cast<const char*>(&r.bytes[1]), 127));

  // The text ends at its first zero byte; the length reports that.
  r.bytes[1 + 40] = 0;
  EXPECT_EQ(NameText(r, text), 40u);
  EXPECT_EQ(NameTextLength(r), 40u);
  r.bytes[1 + 3] = 0;
  EXPECT_EQ(NameTextLength(r), 3u);
}

}  // namespace
}  // namespace kelvor
