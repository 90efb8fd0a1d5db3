#include "maintenance/day_number.h"

namespace kelvor {
namespace {

bool IsLeapYear(int32_t y) {
  return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
}

}  // namespace

int32_t DayNumber(int year, int month, int day) {
  // Days before the month, February counted as 30 and mended below; the
  // bracket is 16-bit unsigned.
  const uint16_t bracket =
      static_cast<uint16_t>(static_cast<uint16_t>(month * 3057) - 3007);
  int32_t n = day + bracket / 100;
  if (month > 2) n -= IsLeapYear(year) ? 1 : 2;
  const int32_t k = year - 1;
  return n + 365 * k + k / 4 - k / 100 + k / 400;
}

int16_t SubscriptionAge(int32_t today, DateStamp stamp) {
  if (!stamp.HasDate()) return 0;
  const uint16_t now = static_cast<uint16_t>(today);
  const uint16_t then = static_cast<uint16_t>(
      DayNumber(stamp.Year(), stamp.Month(), stamp.Day()));
  return static_cast<int16_t>(static_cast<uint16_t>(now - then));
}

}  // namespace kelvor
