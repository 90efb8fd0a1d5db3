// What kelvor-report prints and how: the three formats, standard output
// gathered in large pieces, and the texts every verb shows the same way
// (names, subscription stamps, columns of a table).
#ifndef KELVOR_REPORT_REPORT_OUTPUT_H_
#define KELVOR_REPORT_REPORT_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/decimal.h"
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
  explicit Output(Sink sink) : sink_(std::move(sink)) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(std::string_view text) {
    pending_.append(text);
    if (pending_.size() >= kFlushBytes) Flush();
  }
  void Put(char ch) { pending_.push_back(ch); }
  // Writes what is pending. False once any write failed.
  bool Flush();

 private:
  static constexpr size_t kFlushBytes = 64 * 1024;
  Sink sink_;
  std::string pending_;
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
