/*
 * Builds the text of a restore's log entry by appending to the caller's string, leaving what it
 * already holds in place. The pieces belong in the order header, users, trailer; no state is kept
 * here between calls, so that order is the caller's to keep. The phrases are shared constants
 * which ParseAnyLogLine also matches on, so a changed constant alters writer and reader together.
 */
#include "changelog/restore_log_format.h"

#include <cstdio>

#include "changelog/change_log_format.h"
#include "host/clock.h"

namespace kelvor {
namespace {

void AppendNumber(std::string* out, long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  out->append(text);
}

// "<TodayText> hh:mm:ss" of a date and time.
void AppendWhen(std::string* out, const ClockReading& when) {
  char date[kTodayTextSize];
  MakeTodayText(when, date);
  char time[16];
  // The remainders bound the width of each field, so the text fits its 16 bytes whatever the
  // reading holds.
  std::snprintf(time, sizeof time, " %02d:%02d:%02d", when.hour % 100,
                when.minute % 100, when.second % 100);
  out->append(date);
  out->append(time);
}

}  // namespace

void AppendRestoreHeader(std::string* out, const char* today_text,
                         const RestoredRun& run) {
  out->append(kLogLineEnd);
  out->append(today_text);
  out->append(kRestoreHeaderTail);
  out->append(kLogLineEnd);
  out->append(kLogRuleLength, kLogRuleChar);
  out->append(kLogLineEnd);
  out->append(kLogTotalsMark);
  out->append(kRestoringHead);
  AppendNumber(out, static_cast<long>(run.number));
  out->append(", The ");
  switch (run.kind) {
    case RestoredRun::kNight:
      out->append("Night Of ");
      AppendWhen(out, run.started);
      out->append(" (kelvor ");
      AppendNumber(out, run.from_level);
      out->append(" ");
      AppendNumber(out, run.to_level);
      out->append(" ");
      AppendNumber(out, run.days);
      out->append(")");
      break;
    case RestoredRun::kUtility:
      out->append("Utility Of ");
      AppendWhen(out, run.started);
      out->append(" (Level ");
      AppendNumber(out, run.level);
      out->append(")");
      break;
    case RestoredRun::kUndo:
      out->append("Undo Of ");
      AppendWhen(out, run.started);
      break;
  }
  out->append(kLogLineEnd);
}

void AppendRestoreUser(std::string* out, long user_number, const char* name,
                       int16_t restored_level, int16_t from_level,
                       DateStamp restored_stamp) {
  out->append(kLogBullet);
  out->append(kLogUserMark);
  AppendNumber(out, user_number);
  out->append(kLogNameGap);
  const std::string safe = LogSafeName(name);
  out->append(safe);
  // Measured after LogSafeName, on the text really written: ALICE gets 30 pads to reach 35, while
  // a longer name goes in whole.
  if (safe.size() < kLogNameWidth) {
    out->append(kLogNameWidth - safe.size(), kLogNamePad);
  }
  out->append(kRestoredTo);
  AppendNumber(out, restored_level);
  out->append(kRestoredFrom);
  AppendNumber(out, from_level);
  out->append(kLogLineEnd);
  out->append(kLogBullet);
  out->append(kRestoredStampHead);
  if (restored_stamp.HasDate()) {
    ClockReading when;
    when.year = restored_stamp.Year();
    when.month = restored_stamp.Month();
    when.day = restored_stamp.Day();
    // The time is packed as hours, minutes and two-second units from the top bit down: 0xB81D
    // gives 23, 0 and 29 * 2 = 58, so odd seconds cannot appear.
    when.hour = restored_stamp.time >> 11;
    when.minute = (restored_stamp.time >> 5) & 0x3F;
    when.second = (restored_stamp.time & 0x1F) * 2;
    AppendWhen(out, when);
  } else {
    out->append(kRestoredNoStamp);
  }
  out->append(kLogLineEnd);
}

void AppendRestoreTrailer(std::string* out, long restored) {
  out->append(kLogTotalsMark);
  AppendNumber(out, restored);
  out->append(kRestoredTail);
  out->append(kLogLineEnd);
  // Left open because the next header begins with a line end; one added here would put a blank
  // line between runs.
  out->append(kLogRuleLength, kLogRuleChar);
}

}  // namespace kelvor
