/*
 * Reads a restore's line by putting the night's words in place of its own and parsing it again,
 * which leaves the checks on dates, numbers and names to ParseLogLine.
 */
#include "changelog/restore_log_lines.h"

#include <string>

#include "changelog/change_log_format.h"
#include "changelog/restore_log_format.h"

namespace kelvor {

LogLine ParseAnyLogLine(std::string_view s, bool* restore) {
  *restore = false;
  LogLine line = ParseLogLine(s);
  // The night's forms go first: rules and stopped lines are alike in both kinds of run, and return
  // with *restore false.
  if (line.kind != LogLineKind::kOther) return line;

  // Read as the night's line of the same part, its own words in place.
  std::string as_night;
  if (s.ends_with(kRestoreHeaderTail)) {
    as_night = std::string(s.substr(0, s.size() - kRestoreHeaderTail.size()));
    as_night += kLogHeaderTail;
  } else if (s.starts_with(kLogBullet)) {
    const std::string_view rest = s.substr(kLogBullet.size());
    if (rest.starts_with(kRestoredStampHead)) {
      const bool cleared =
          rest.substr(kRestoredStampHead.size()) == kRestoredNoStamp;
      line.kind = cleared ? LogLineKind::kCleared : LogLineKind::kRestamped;
      *restore = true;
      return line;
    }
    // The last match is the real one, since a name may hold the same phrase; the levels follow it.
    const size_t phrase = s.rfind(kRestoredTo);
    if (phrase == std::string_view::npos) return line;
    as_night = std::string(s.substr(0, phrase));
    as_night += kLogLoweredTo;
    as_night += s.substr(phrase + kRestoredTo.size());
  } else if (s.starts_with(kLogTotalsMark)) {
    const std::string_view rest = s.substr(kLogTotalsMark.size());
    if (rest.starts_with(kRestoringHead) ||
        rest.starts_with(kRestoringUnnumberedHead)) {
      line.kind = LogLineKind::kBlank;
      *restore = true;
      return line;
    }
    if (!rest.ends_with(kRestoredTail)) return line;
    as_night = std::string(s.substr(0, s.size() - kRestoredTail.size()));
    as_night += kLogChangedTail;
  } else {
    return line;
  }
  const LogLine night = ParseLogLine(as_night);
  // Words that fit around a bad date or number still fail here, so the line stays kOther and
  // *restore stays false.
  if (night.kind == LogLineKind::kOther) return line;
  *restore = true;
  return night;
}

}  // namespace kelvor
