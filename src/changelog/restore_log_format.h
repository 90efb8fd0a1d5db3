// The change log's lines for a restore (kelvor-undo restore), in the log's
// own style beside the night's (change_log_format.h):
//
//   <a line end, closing the last run's rule>
//   <TodayText> Undo Ran
//   <the rule>
//   --- Restoring Run <number>, The Night Of <date> <time> (kelvor <from>
//       <to> <days>) (or "The Utility Of <date> <time> (Level <level>)",
//       or "The Undo Of <date> <time>"), the run's number as kelvor-undo
//       list shows it; logs written before runs kept their numbers have
//       "--- Restoring The Night Of ..."
//   \xFE #<user> <name padded to 35> Security Restored To <old> From <new>
//   \xFE Restored The Subscription Date Field To <date> <time>
//   \xFE Restored The Subscription Date Field To NON-SUBSCRIBER
//   ... two such lines per restored user ...
//   --- Error: Run Stopped At User #<user>                 (an early end)
//   --- <count> User(s) Restored
//   <the rule, with no line end>
//
// Dates are written as TodayText writes them, times as hh:mm:ss.
#ifndef KELVOR_CHANGELOG_RESTORE_LOG_FORMAT_H_
#define KELVOR_CHANGELOG_RESTORE_LOG_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/env.h"
#include "userfile/user_record.h"

namespace kelvor {

inline constexpr std::string_view kRestoreHeaderTail = " Undo Ran";
inline constexpr std::string_view kRestoringHead = "Restoring Run ";
inline constexpr std::string_view kRestoringUnnumberedHead = "Restoring The ";
inline constexpr std::string_view kRestoredTo = " Security Restored To ";
inline constexpr std::string_view kRestoredFrom = " From ";
inline constexpr std::string_view kRestoredStampHead =
    "Restored The Subscription Date Field To ";
inline constexpr std::string_view kRestoredNoStamp = "NON-SUBSCRIBER";
inline constexpr std::string_view kRestoredTail = " User(s) Restored";

// What a restore takes back, for its "Restoring" line.
struct RestoredRun {
  uint32_t number = 0;  // the run's, in the journal
  enum Kind { kNight, kUtility, kUndo } kind = kNight;
  ClockReading started;
  int16_t from_level = 0;
  int16_t to_level = 0;
  int16_t days = 0;
  int16_t level = 0;
};

// The header and the line saying what is taken back.
void AppendRestoreHeader(std::string* out, const char* today_text,
                         const RestoredRun& run);
// A restored user's two lines: the level he has again and the one he had,
// and the stamp he has again.
void AppendRestoreUser(std::string* out, long user_number, const char* name,
                       int16_t restored_level, int16_t from_level,
                       DateStamp restored_stamp);
// The count and the closing rule.
void AppendRestoreTrailer(std::string* out, long restored);

}  // namespace kelvor

#endif  // KELVOR_CHANGELOG_RESTORE_LOG_FORMAT_H_
