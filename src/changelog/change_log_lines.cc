#include "changelog/change_log_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "changelog/change_log_format.h"
#include "changelog/restore_log_format.h"

namespace kelvor {
namespace {

constexpr size_t kBlockBytes = 256 * 1024;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Digits (at most 18) at the front of *s, taken off it.
bool TakeNumber(std::string_view* s, long* value) {
  size_t n = 0;
  long v = 0;
  while (n < s->size() && IsDigit((*s)[n]) && n < 18) {
    v = v * 10 + ((*s)[n] - '0');
    ++n;
  }
  if (n == 0) return false;
  s->remove_prefix(n);
  *value = v;
  return true;
}

bool TakeSigned(std::string_view* s, long* value) {
  const bool negative = !s->empty() && s->front() == '-';
  if (negative) s->remove_prefix(1);
  if (!TakeNumber(s, value)) return false;
  if (negative) *value = -*value;
  return true;
}

bool TakePrefix(std::string_view* s, std::string_view prefix) {
  if (s->substr(0, prefix.size()) != prefix) return false;
  s->remove_prefix(prefix.size());
  return true;
}

bool IsLeapYear(long year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

// Whether day `day` of month `month` (1 to 12) is in the calendar.
bool IsDayOfMonth(long year, long month, long day) {
  static constexpr long kDays[] = {31, 28, 31, 30, 31, 30,
                                   31, 31, 30, 31, 30, 31};
  if (day >= 1 && day <= kDays[month - 1]) return true;
  return month == 2 && day == 29 && IsLeapYear(year);
}

// TodayText ("%02d-%02d-%02d" of month, day and year - 1900) at the front
// of *s, taken off it, as YYYY-MM-DD in *iso (unless that is nullptr):
// only a date the night's clock can give, in the digits the night writes it
// with. A month 13, a day 45 or a year part of five digits is some other
// line's. Read by place, as the form is fixed: a large log holds one date
// for every restamped user.
bool TakeLogDate(std::string_view* s, std::string* iso) {
  const std::string_view t = *s;
  const auto digit_at = [&](size_t i) { return i < t.size() && IsDigit(t[i]); };
  const auto two_digits = [&](size_t i) {
    return (t[i] - '0') * 10L + (t[i + 1] - '0');
  };
  constexpr size_t kYearAt = 6;  // behind "MM-DD-"
  if (!digit_at(0) || !digit_at(1) || t.size() < kYearAt || t[2] != '-' ||
      !digit_at(3) || !digit_at(4) || t[5] != '-') {
    return false;
  }
  size_t end = kYearAt;
  long year_part = 0;
  while (digit_at(end) && end <= kYearAt + kLogMaxYearDigits) {
    year_part = year_part * 10 + (t[end] - '0');
    ++end;
  }
  const size_t year_digits = end - kYearAt;
  if (year_digits < 2 || year_digits > kLogMaxYearDigits ||
      (year_digits > 2 && t[kYearAt] == '0')) {
    return false;
  }
  const long month = two_digits(0);
  const long day = two_digits(3);
  const long year = year_part + kLogYearBase;
  if (month < 1 || month > 12 || !IsDayOfMonth(year, month, day)) {
    return false;
  }
  s->remove_prefix(end);
  if (iso == nullptr) return true;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", year, month, day);
  *iso = buf;
  return true;
}

// A header: TodayText, then its tail (the night's or a restore's).
bool ParseHeader(std::string_view s, std::string_view tail, LogLine* out) {
  std::string iso;
  if (!TakeLogDate(&s, &iso) || s != tail) return false;
  out->kind = LogLineKind::kHeader;
  out->run_date = std::move(iso);
  return true;
}

// The user's number, his padded name and the two levels, behind the
// bullet, the levels after `to` and `from` (a lowered user's words or a
// restored one's). The name may hold anything, the phrase too: the levels
// are read from the line's end, at the last `to`.
bool ParseUserLine(std::string_view s, std::string_view to_phrase,
                   std::string_view from_phrase, LogLine* out) {
  long user = 0;
  if (!TakePrefix(&s, kLogUserMark) || !TakeNumber(&s, &user) ||
      user > kLogMaxUser || !TakePrefix(&s, kLogNameGap)) {
    return false;
  }
  const size_t phrase = s.rfind(to_phrase);
  if (phrase == std::string_view::npos) return false;
  std::string_view tail = s.substr(phrase + to_phrase.size());
  long to = 0, from = 0;
  if (!TakeSigned(&tail, &to) || !TakePrefix(&tail, from_phrase) ||
      !TakeSigned(&tail, &from) || !tail.empty()) {
    return false;
  }
  for (const long level : {to, from}) {
    if (level < kLogMinLevel || level > kLogMaxLevel) return false;
  }
  std::string_view name = s.substr(0, phrase);
  // Padding fills a shorter name out to its columns; a longer one stands as
  // it is. (A name's own trailing blanks cannot be told from padding.)
  if (name.size() <= kLogNameWidth) {
    while (!name.empty() && name.back() == kLogNamePad) name.remove_suffix(1);
  }
  out->kind = LogLineKind::kLowered;
  out->user = user;
  out->name = std::string(name);
  out->to_level = static_cast<int>(to);
  out->from_level = static_cast<int>(from);
  return true;
}

}  // namespace

LogLine ParseLogLine(std::string_view s) {
  LogLine line;
  if (s.empty()) {
    line.kind = LogLineKind::kBlank;
    return line;
  }
  if (s.size() == kLogRuleLength &&
      s.find_first_not_of(kLogRuleChar) == s.npos) {
    line.kind = LogLineKind::kRule;
    return line;
  }
  std::string_view rest = s;
  if (TakePrefix(&rest, kLogBullet)) {
    if (rest == kLogCleared) {
      line.kind = LogLineKind::kCleared;
    } else if (TakePrefix(&rest, kLogAddedHead) &&
               TakeLogDate(&rest, nullptr) && rest == kLogAddedTail) {
      line.kind = LogLineKind::kRestamped;
    } else {
      ParseUserLine(rest, kLogLoweredTo, kLogLoweredFrom, &line);
    }
    return line;
  }
  if (TakePrefix(&rest, kLogTotalsMark)) {
    long n = 0;
    if (TakePrefix(&rest, kLogStoppedAt)) {
      if (TakeNumber(&rest, &n) && rest.empty()) {
        line.kind = LogLineKind::kStopped;
        line.user = n;
      }
    } else if (TakeNumber(&rest, &n) && rest == kLogChangedTail) {
      line.kind = LogLineKind::kTrailer;
      line.changed = n;
    }
    return line;
  }
  ParseHeader(s, kLogHeaderTail, &line);
  return line;
}

LogLine ParseAnyLogLine(std::string_view s, bool* restore) {
  *restore = false;
  LogLine line = ParseLogLine(s);
  if (line.kind != LogLineKind::kOther) return line;

  std::string_view rest = s;
  if (s.ends_with(kRestoreHeaderTail)) {
    ParseHeader(s, kRestoreHeaderTail, &line);
  } else if (TakePrefix(&rest, kLogBullet)) {
    if (TakePrefix(&rest, kRestoredStampHead)) {
      line.kind = rest == kRestoredNoStamp ? LogLineKind::kCleared
                                           : LogLineKind::kRestamped;
    } else {
      ParseUserLine(rest, kRestoredTo, kRestoredFrom, &line);
    }
  } else if (TakePrefix(&rest, kLogTotalsMark)) {
    long n = 0;
    if (rest.starts_with(kRestoringHead) ||
        rest.starts_with(kRestoringUnnumberedHead)) {
      line.kind = LogLineKind::kBlank;
    } else if (TakeNumber(&rest, &n) && rest == kRestoredTail) {
      line.kind = LogLineKind::kTrailer;
      line.changed = n;
    }
  }
  *restore = line.kind != LogLineKind::kOther;
  return line;
}

bool LogLineReader::Fill() {
  if (at_end_) return false;
  if (block_.empty()) block_.resize(kBlockBytes);
  size_t got = 0;
  status_ = file_->ReadAt(offset_, block_.data(), block_.size(), &got);
  if (!status_.ok() || got == 0) {
    at_end_ = true;
    return false;
  }
  offset_ += got;
  at_ = 0;
  end_ = got;
  return true;
}

bool LogLineReader::Next(std::string* line) {
  line->clear();
  bool any = false;
  for (;;) {
    if (at_ == end_ && !Fill()) {
      if (!status_.ok()) return false;
      break;
    }
    any = true;
    const char* start = block_.data() + at_;
    const char* stop = block_.data() + end_;
    const char* lf = static_cast<const char*>(
        std::memchr(start, '\n', static_cast<size_t>(stop - start)));
    const char* piece_end = lf != nullptr ? lf : stop;
    const size_t room = kMaxLogLine - std::min(kMaxLogLine, line->size());
    line->append(start, std::min(room, static_cast<size_t>(piece_end - start)));
    at_ = static_cast<size_t>(piece_end - block_.data());
    if (lf != nullptr) {
      ++at_;
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
  }
  if (!any && line->empty()) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

}  // namespace kelvor
