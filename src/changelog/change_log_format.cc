#include "changelog/change_log_format.h"

#include "text/decimal.h"

namespace kelvor {
namespace {

void AppendDecimal(std::string* out, long value) {
  char buf[kMaxDecimalLength];
  char* end = buf + sizeof buf;
  const char* p = FormatDecimal(value, end);
  out->append(p, static_cast<size_t>(end - p));
}

}  // namespace

std::string LogSafeName(const char* name) {
  std::string out(name);
  for (char& ch : out) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 32 || b == 127) ch = '?';
  }
  return out;
}

void AppendLogHeader(std::string* out, const char* today_text) {
  out->append(kLogLineEnd);
  out->append(today_text);
  out->append(kLogHeaderTail);
  out->append(kLogLineEnd);
  out->append(kLogRuleLength, kLogRuleChar);
  out->append(kLogLineEnd);
}

void AppendLogLowered(std::string* out, long user_number, const char* name,
                      int16_t to_level, int16_t from_level, bool restamped,
                      const char* today_text) {
  out->append(kLogBullet);
  out->append(kLogUserMark);
  AppendDecimal(out, user_number);
  out->append(kLogNameGap);
  const std::string safe = LogSafeName(name);
  out->append(safe);
  if (safe.size() < kLogNameWidth) {
    out->append(kLogNameWidth - safe.size(), kLogNamePad);
  }
  out->append(kLogLoweredTo);
  AppendDecimal(out, to_level);
  out->append(kLogLoweredFrom);
  AppendDecimal(out, from_level);
  out->append(kLogLineEnd);
  out->append(kLogBullet);
  if (restamped) {
    out->append(kLogAddedHead);
    out->append(today_text);
    out->append(kLogAddedTail);
  } else {
    out->append(kLogCleared);
  }
  out->append(kLogLineEnd);
}

void AppendLogStoppedAt(std::string* out, long user_number) {
  out->append(kLogTotalsMark);
  out->append(kLogStoppedAt);
  AppendDecimal(out, user_number);
  out->append(kLogLineEnd);
}

void AppendLogTrailer(std::string* out, long changed) {
  out->append(kLogTotalsMark);
  AppendDecimal(out, changed);
  out->append(kLogChangedTail);
  out->append(kLogLineEnd);
  out->append(kLogRuleLength, kLogRuleChar);
}

}  // namespace kelvor
