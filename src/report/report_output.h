// What kelvor-report prints and how: the three formats, standard output
// gathered in large pieces, and the texts every verb shows the same way
// (names, subscription stamps, columns of a table).
#ifndef KELVOR_REPORT_REPORT_OUTPUT_H_
#define KELVOR_REPORT_REPORT_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/decimal.h"
#include "userfile/user_record.h"

namespace kelvor {

enum class Format { kTable, kTsv, kJson };

// Standard output, or a test's string: written once 64 KiB are pending
// and at the end, so that a report of a million rows costs a handful of
// system calls.
class Output {
 public:
  // Writes all of a piece, or returns false.
  using Sink = std::function<bool(const char* bytes, size_t n)>;
  explicit Output(Sink sink)
      : sink_(std::move(sink)), pending_(kFlushBytes + kRowRoom) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(std::string_view text) {
    char* at = Room(text.size());
    std::memcpy(at, text.data(), text.size());
    Commit(at + text.size());
  }
  void Put(char ch) {
    char* at = Room(1);
    *at = ch;
    Commit(at + 1);
  }
  // Room for `n` bytes behind what is pending, to be written in place and
  // handed to Commit: the rows that come by the thousand are made there,
  // not made elsewhere and copied.
  char* Room(size_t n) {
    if (pending_.size() - used_ < n) pending_.resize(used_ + n);
    return pending_.data() + used_;
  }
  // What was written in the Room up to `end` is pending.
  void Commit(const char* end) {
    used_ = static_cast<size_t>(end - pending_.data());
    if (used_ >= kFlushBytes) Flush();
  }
  // Writes what is pending. False once any write failed.
  bool Flush();

 private:
  static constexpr size_t kFlushBytes = 64 * 1024;
  // Enough for any row without growing.
  static constexpr size_t kRowRoom = 4 * 1024;
  Sink sink_;
  std::vector<char> pending_;
  size_t used_ = 0;
  bool failed_ = false;
};

// Code page 437 text as UTF-8, a byte below 32 or 127 as "?": no name can
// bring a control code, a tab or a line end into the output.
std::string ShownText(std::string_view cp437);
// The same appended to *out.
void AppendShownText(std::string_view cp437, std::string* out);
// The record's name so, into *out (its room kept from row to row).
void ShownName(const UserRecord& r, std::string* out);
std::string ShownName(const UserRecord& r);

// The stamp as "YYYY-MM-DD hh:mm:ss", each field as stored (a month 13
// stays 13; the seconds are the stored half-seconds doubled), or "" for a
// stamp without a date.
std::string StampText(DateStamp stamp);
// The same in `buf`, without a heap allocation.
constexpr size_t kStampTextSize = 19;
std::string_view StampText(DateStamp stamp, char (&buf)[kStampTextSize]);

// A table row in the making: each column padded to its width in screen
// columns (one per code point), numbers set to the right.
class TableLine {
 public:
  TableLine& Left(std::string_view text, int width);
  TableLine& Right(std::string_view text, int width);
  TableLine& Right(long long value, int width);
  // The last column: not padded.
  TableLine& Last(std::string_view text);
  // The line with trailing blanks taken off and its line end.
  std::string Done();
  // The same, left in the line's own buffer; Clear() then starts the next
  // line in the same room, for rows made by the million.
  std::string_view Finish();
  void Clear() { text_.clear(); }

 private:
  void Gap();
  std::string text_;
};

// The cells of a table row written in place (see Output::Room), for the
// rows that come by the thousand: the same text as TableLine's, without a
// string to grow. Each returns the end of what it wrote.
inline char* PutGap(char* at) {
  at[0] = ' ';
  at[1] = ' ';
  return at + 2;
}
// "00" to "99", two bytes each.
extern const char kTwoDigits[201];
// The digits of `m` made backwards to end at `end`, two at a time; returns
// the first. In the unsigned type given: 32-bit division by 100 is the
// cheaper, and nearly every number fits it.
template <typename Unsigned>
char* DigitsBefore(char* end, Unsigned m) {
  while (m >= 100) {
    end -= 2;
    std::memcpy(end, kTwoDigits + 2 * (m % 100), 2);
    m /= 100;
  }
  if (m >= 10) {
    end -= 2;
    std::memcpy(end, kTwoDigits + 2 * m, 2);
  } else {
    *--end = static_cast<char>('0' + m);
  }
  return end;
}
// `value` set to the right of `width` columns: the usual case inline, so
// that the width is a constant where a row is made.
char* PutRightWide(char* at, long long value, int width);
inline char* PutRight(char* at, long long value, int width) {
  static constexpr long long kTenTo[] = {
      1,           10,           100,          1000,      10000,
      100000,      1000000,      10000000,     100000000, 1000000000,
      10000000000, 100000000000, 1000000000000};
  if (width < 1 || width > 12 || value <= -kTenTo[width - 1] ||
      value >= kTenTo[width]) {
    return PutRightWide(at, value, width);
  }
  // The column blanked and the digits made into it.
  std::memset(at, ' ', static_cast<size_t>(width));
  const unsigned long long m =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                : static_cast<unsigned long long>(value);
  char* first = m <= UINT32_MAX
                    ? DigitsBefore(at + width, static_cast<uint32_t>(m))
                    : DigitsBefore(at + width, m);
  if (value < 0) first[-1] = '-';
  return at + width;
}
// `text` of one byte per character (ASCII) padded to `width` columns.
char* PutLeft(char* at, std::string_view ascii, int width);
// The record's name as ShownName shows it, padded to `width` columns (at
// most kMaxNameLength). May write scratch bytes behind what it returns, up
// to kShownNameRoom in all.
char* PutShownName(char* at, const UserRecord& r, int width);
constexpr size_t kShownNameRoom = kMaxNameLength * 3 + 8;
// StampText's text; nothing for a stamp without a date.
char* PutStamp(char* at, DateStamp stamp);
// The end of a row that began at `start`: trailing blanks taken off and the
// line end put.
inline char* EndRow(const char* start, char* at) {
  while (at != start && at[-1] == ' ') --at;
  *at = '\n';
  return at + 1;
}

// Tab-separated fields; texts here never hold a tab or line end, as
// ShownText sees to.
class TsvLine {
 public:
  TsvLine& Field(std::string_view text);
  TsvLine& Field(long long value);
  std::string Done();
  // As TableLine's.
  std::string_view Finish();
  void Clear() {
    text_.clear();
    first_ = true;
  }

 private:
  std::string text_;
  bool first_ = true;
};

// One JSON object on one line, its members in the order given: every
// object a verb prints, made straight into text. A JSON library's writer
// was measured at twice the time of a whole preview of 60,000 rows (it sets
// up for each text it writes); texts here are valid UTF-8 already, and
// escaping them takes a few lines (see JsonString). The tests read the
// output back with two independent parsers.
class JsonRow {
 public:
  JsonRow& Number(const char* key, long long value);
  JsonRow& Text(const char* key, std::string_view utf8);
  // null for an empty text: a field with nothing to show.
  JsonRow& TextOrNull(const char* key, std::string_view utf8);
  JsonRow& Bool(const char* key, bool value);
  std::string Done();

 private:
  void Key(const char* key);
  std::string text_ = "{";
};

// `utf8` as a JSON string, quotes included: '"' and '\\' escaped, bytes
// below 0x20 as \u00XX, everything else (UTF-8 included) as it is.
std::string JsonString(std::string_view utf8);

std::string Decimal(long long value);
// The same in `buf`, without a heap allocation.
std::string_view Decimal(long long value, char (&buf)[kMaxDecimalLength]);

}  // namespace kelvor

#endif  // KELVOR_REPORT_REPORT_OUTPUT_H_
