#include "changelog/change_log_format.h"

#include <algorithm>
#include <cstring>

#include "text/decimal.h"

namespace kelvor {
namespace {

void AppendDecimal(std::string* out, long value) {
  char buf[kMaxDecimalLength];
  char* end = buf + sizeof buf;
  const char* p = FormatDecimal(value, end);
  out->append(p, static_cast<size_t>(end - p));
}

// A lowered user's lines are put together in place, straight into room
// made for them at once: an append for each of their dozen fields cost a
// heavy night more than all its journal's entries.
char* Put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}
char* PutDecimal(char* p, long value) {
  p += DecimalLength(value);
  FormatDecimal(value, p);
  return p;
}
char* PutSafeName(char* p, std::string_view name) {
  for (const char ch : name) {
    const unsigned char b = static_cast<unsigned char>(ch);
    *p++ = b < 32 || b == 127 ? '?' : ch;
  }
  return p;
}

// The most a lowered user's lines take beside the name and the date.
constexpr size_t kMostLoweredBytes =
    2 * kLogBullet.size() + kLogUserMark.size() + kMaxDecimalLength +
    kLogNameGap.size() + kLogNameWidth + kLogLoweredTo.size() +
    kMaxDecimalLength + kLogLoweredFrom.size() + kMaxDecimalLength +
    2 * kLogLineEnd.size() +
    std::max(kLogAddedHead.size() + kLogAddedTail.size(), kLogCleared.size());

}  // namespace

std::string LogSafeName(const char* name) {
  const std::string_view text(name);
  std::string out(text.size(), '\0');
  PutSafeName(out.data(), text);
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
  const std::string_view name_text(name);
  const std::string_view today(today_text);
  const size_t at = out->size();
  out->resize(at + kMostLoweredBytes + name_text.size() + today.size());
  char* const first = out->data();
  char* p = Put(first + at, kLogBullet);
  p = Put(p, kLogUserMark);
  p = PutDecimal(p, user_number);
  p = Put(p, kLogNameGap);
  p = PutSafeName(p, name_text);
  if (name_text.size() < kLogNameWidth) {
    const size_t pad = kLogNameWidth - name_text.size();
    std::memset(p, kLogNamePad, pad);
    p += pad;
  }
  p = Put(p, kLogLoweredTo);
  p = PutDecimal(p, to_level);
  p = Put(p, kLogLoweredFrom);
  p = PutDecimal(p, from_level);
  p = Put(p, kLogLineEnd);
  p = Put(p, kLogBullet);
  if (restamped) {
    p = Put(p, kLogAddedHead);
    p = Put(p, today);
    p = Put(p, kLogAddedTail);
  } else {
    p = Put(p, kLogCleared);
  }
  p = Put(p, kLogLineEnd);
  out->resize(static_cast<size_t>(p - first));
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
