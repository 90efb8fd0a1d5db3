// What kelvor-report and kelvor-undo print with: standard output gathered in
// large pieces, and the pieces their rows are made of, written in place
// (names, subscription stamps, numbers, padded cells, JSON strings).
#ifndef KELVOR_CLI_OUTPUT_H_
#define KELVOR_CLI_OUTPUT_H_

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

// How a verb's rows are written: aligned columns for a person, or
// tab-separated fields or a JSON document for a script.
enum class Format { kTable, kTsv, kJson };

// Standard output, or a test's string: written once 64 KiB are pending
// and at the end, so that a million rows cost a handful of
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

// A text of the host's own, such as a path given on the command line: kept
// as it is where it is UTF-8 already (the shell's text, most often), but
// for a byte below 32 or 127 shown as "?"; a text that is not UTF-8, or
// that holds a C1 control character (a terminal's CSI among them), is
// taken as code page 437, as ShownText takes the files' texts.
std::string ShownHostText(std::string_view text);

// "%lld" of `value`.
std::string Decimal(long long value);

// The pieces below are written in place (see Output::Room), each at `at`,
// and return the end of what they wrote.

// The two blanks between the columns of a table.
inline char* PutGap(char* at) {
  at[0] = ' ';
  at[1] = ' ';
  return at + 2;
}

// `bytes` as they are.
inline char* PutBytes(char* at, std::string_view bytes) {
  std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// `n` blanks; none for n <= 0.
inline char* PutBlanks(char* at, int n) {
  if (n <= 0) return at;
  std::memset(at, ' ', static_cast<size_t>(n));
  return at + n;
}

// "%lld" of `value`: at most kMaxDecimalLength bytes.
char* PutDecimal(char* at, long long value);

// `value` set to the right of `width` columns ("%*lld"). The usual case is
// inline, so that the width is a constant where a row is made.
char* PutRightAnyWidth(char* at, long long value, int width);
inline char* PutRight(char* at, long long value, int width) {
  static constexpr long long kTenTo[] = {
      1,           10,           100,          1000,      10000,
      100000,      1000000,      10000000,     100000000, 1000000000,
      10000000000, 100000000000, 1000000000000};
  if (width < 1 || width > 12 || value <= -kTenTo[width - 1] ||
      value >= kTenTo[width]) {
    return PutRightAnyWidth(at, value, width);
  }
  // The column blanked and the digits made into it.
  std::memset(at, ' ', static_cast<size_t>(width));
  FormatDecimal(static_cast<long>(value), at + width);
  return at + width;
}

// The columns UTF-8 text takes: one for each code point.
inline int ScreenColumns(std::string_view utf8) {
  int n = 0;
  for (const char ch : utf8) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// UTF-8 `text` padded with blanks to `width` columns: text.size() + width
// bytes at most.
inline char* PutText(char* at, std::string_view utf8, int width) {
  at = PutBytes(at, utf8);
  return width <= 0 ? at : PutBlanks(at, width - ScreenColumns(utf8));
}

// The record's name as ShownText shows it (as many bytes as its length
// byte says, up to its first zero byte), padded to `width` columns (at
// most kMaxNameLength; 0 for none). May write scratch bytes behind what it
// returns, up to kShownNameRoom in all.
char* PutShownName(char* at, const UserRecord& r, int width);
constexpr size_t kShownNameRoom = kMaxNameLength * 3 + 8;

// The shown text at `at`..`end` of more than `width` columns cut to
// width - 1 and "…"; any other padded to `width`.
char* CutOrPad(char* at, char* end, int width);

// The same in a table's column of `width` (1 or more): a name of more
// columns is cut to width - 1 of them and "…", so that a row stays within
// the terminal; shorter ones are padded. Room as PutShownName's. Inline,
// so that the column's width is a constant where a row is made.
inline char* PutShownNameCut(char* at, const UserRecord& r, int width) {
  char* const end = PutShownName(at, r, width);
  if (end - at <= width) return end;
  // Wider than its column in bytes. Where the bytes before the cut are
  // ASCII (nearly every such name), each is a column: cut after them.
  unsigned char high = 0;
  for (int i = 0; i < width - 1; ++i) {
    high |= static_cast<unsigned char>(at[i]);
  }
  if (high < 0x80) return PutBytes(at + width - 1, "\xE2\x80\xA6");
  return CutOrPad(at, end, width);
}

// UTF-8 `text` of more than `width` columns cut to width - 1 of them and
// "…" (at most text.size() + 3 bytes); any other padded to `width`.
char* PutTextCut(char* at, std::string_view utf8, int width);

// The stamp as "YYYY-MM-DD hh:mm:ss", each field as stored (a month 13
// stays 13; the seconds are the stored half-seconds doubled); nothing for
// a stamp without a date.
constexpr size_t kStampTextSize = 19;
char* PutStamp(char* at, DateStamp stamp);
// The same without the seconds, "YYYY-MM-DD hh:mm", for a table: nobody
// reads a subscription's seconds, and the row must fit 80 columns. Writes
// kStampTextSize bytes of which it keeps kStampMinutesSize.
constexpr size_t kStampMinutesSize = 16;
inline char* PutStampMinutes(char* at, DateStamp stamp) {
  char* const end = PutStamp(at, stamp);
  return end == at ? at : at + kStampMinutesSize;
}

// The end of a table row that began at `start`: trailing blanks taken off
// and the line end put.
inline char* EndTableRow(const char* start, char* at) {
  while (at != start && at[-1] == ' ') --at;
  *at = '\n';
  return at + 1;
}

// `utf8` as a JSON string, quotes included: '"' and '\\' escaped, bytes
// below 0x20 as \u00XX, everything else (UTF-8 included) as it is. The
// texts are valid UTF-8 already, so a JSON library's writer, which sets up
// for each text it writes, is not needed (it was measured at twice the
// time of a whole preview of 60,000 rows); the tests read the output back
// with two independent parsers.
char* PutJsonString(char* at, std::string_view utf8);
constexpr size_t JsonStringRoom(size_t utf8_size) { return 2 + 6 * utf8_size; }

}  // namespace kelvor

#endif  // KELVOR_CLI_OUTPUT_H_
