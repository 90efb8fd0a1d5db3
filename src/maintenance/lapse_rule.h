// The nightly run's rule for one user: at the level being processed, and a
// subscription at least so many days old by the night's date. Whatever asks
// "would this user be lowered?" asks it here, so that a preview and the
// night can never disagree.
#ifndef KELVOR_MAINTENANCE_LAPSE_RULE_H_
#define KELVOR_MAINTENANCE_LAPSE_RULE_H_

#include <cstdint>
#include <string>

#include "host/env.h"
#include "maintenance/day_number.h"
#include "userfile/user_record.h"

namespace kelvor {

struct LapseRule {
  int16_t from_level = 0;
  int16_t days = 0;
  int32_t today = 0;  // DayNumber of the night's date
};

// The rule of a night run on `today`'s date with FromLevel and Days.
inline LapseRule MakeLapseRule(int16_t from_level, int16_t days,
                               const ClockReading& today) {
  return {from_level, days, DayNumber(today.year, today.month, today.day)};
}

struct LapseTest {
  bool at_level = false;  // meets the level clause
  int16_t age = 0;        // the subscription's age as the rule counts it
  bool lapsed = false;    // would be lowered
};

// The rule's first clause: a user at another level is passed by without a
// look at the subscription, and shown as skipped. A night shows a run of
// such users at once, so that this is all it asks of most of them.
inline bool PassesBy(const LapseRule& rule, const UserRecord& r) {
  return SecurityLevel(r) != rule.from_level;
}

inline LapseTest TestLapse(const LapseRule& rule, const UserRecord& r) {
  LapseTest t;
  t.at_level = !PassesBy(rule, r);
  if (!t.at_level) return t;
  t.age = SubscriptionAge(rule.today, GetStamp(r));
  // A signed comparison: a stamp ahead of today is negative days old.
  t.lapsed = t.age >= rule.days;
  return t;
}

// The users that meet the level clause (LapseTest::at_level), in the words
// a count of them is shown with: "at level 20". Said beside the clause so
// that the two change together.
inline std::string LevelClauseWords(const LapseRule& rule) {
  return "at level " + std::to_string(rule.from_level);
}

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_LAPSE_RULE_H_
