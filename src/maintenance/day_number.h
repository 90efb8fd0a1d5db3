// Day arithmetic of the maintenance run, worked in the widths the DOS
// program used, so that stamps out of the usual range (months 13 to 15, dates
// a century ahead) age exactly as they always have.
#ifndef KELVOR_MAINTENANCE_DAY_NUMBER_H_
#define KELVOR_MAINTENANCE_DAY_NUMBER_H_

#include <cstdint>

#include "userfile/user_record.h"

namespace kelvor {

// Days in the proleptic Gregorian calendar, 1 January of year 1 being day 1.
// Months 13 to 15 are not rejected; the formula runs on them as they are.
int32_t DayNumber(int year, int month, int day);

// Days from the stamp's date to `today` (a DayNumber): the low 16 bits of
// the two day numbers subtracted as 16-bit values, so a stamp 32769 days or
// more ahead wraps round to a positive age. A stamp without a date is 0 days
// old.
int16_t SubscriptionAge(int32_t today, DateStamp stamp);

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_DAY_NUMBER_H_
