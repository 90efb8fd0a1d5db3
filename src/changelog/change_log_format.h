// The change log's line forms, held in one place for the nightly run that
// writes them and for kelvor-report, which reads them back: a DOS text file
// in code page 437, every line ended by CR LF (the host has no text mode, so
// the ends are written out). A run appends
//
//   <a line end, closing the last run's rule>
//   <TodayText> Maint Ran
//   <the rule: 79 '-'>
//   \xFE #<user> <name padded to 35> Security Lowered To <to> From <from>
//   \xFE Added <TodayText> To The Subscription Date Field         (restamped)
//   \xFE Changed The Subscription Date Field To NON-SUBSCRIBER    (cleared)
//   ... two such lines per lowered user ...
//   --- Error: Run Stopped At User #<user>                 (an early end)
//   --- <count> User(s) Changed
//   <the rule, with no line end>
//
// TodayText is host/clock.h's date. The last rule stays open: the next
// run's header begins with the line end that closes it.
#ifndef KELVOR_CHANGELOG_CHANGE_LOG_FORMAT_H_
#define KELVOR_CHANGELOG_CHANGE_LOG_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/decimal.h"
#include "userfile/user_record.h"

namespace kelvor {

inline constexpr std::string_view kLogLineEnd = "\r\n";
inline constexpr char kLogRuleChar = '-';
inline constexpr size_t kLogRuleLength = 79;
// A shorter name is padded with blanks to this width; a longer one is
// written whole, and the phrase after it moves right.
inline constexpr size_t kLogNameWidth = 35;

// The header: the date, then this.
inline constexpr std::string_view kLogHeaderTail = " Maint Ran";
// Each of a lowered user's two lines begins with the bullet.
inline constexpr std::string_view kLogBullet = "\xFE ";
inline constexpr std::string_view kLogUserMark = "#";
// Between the user's number and his name.
inline constexpr std::string_view kLogNameGap = " ";
// What pads a short name out to kLogNameWidth.
inline constexpr char kLogNamePad = ' ';
inline constexpr std::string_view kLogLoweredTo = " Security Lowered To ";
inline constexpr std::string_view kLogLoweredFrom = " From ";
// The second line of a restamped user: the date between these two.
inline constexpr std::string_view kLogAddedHead = "Added ";
inline constexpr std::string_view kLogAddedTail =
    " To The Subscription Date Field";
// The second line of a user made a non-subscriber, whole.
inline constexpr std::string_view kLogCleared =
    "Changed The Subscription Date Field To NON-SUBSCRIBER";
// The stopped line and the count both begin with this.
inline constexpr std::string_view kLogTotalsMark = "--- ";
inline constexpr std::string_view kLogStoppedAt =
    "Error: Run Stopped At User #";
inline constexpr std::string_view kLogChangedTail = " User(s) Changed";

// What the night's numbers can be, so that a line whose number it could
// not have written is not read as its own: a user number is the walk's
// 32-bit index plus one, the levels are 16-bit signed.
inline constexpr long kLogMaxUser = 0xFFFFFFFFL;
inline constexpr long kLogMinLevel = INT16_MIN;
inline constexpr long kLogMaxLevel = INT16_MAX;
// TodayText is "MM-DD-" and the year less 1900 as "%02d": two digits, or
// up to this many without a leading zero.
inline constexpr size_t kLogMaxYearDigits = 4;
inline constexpr long kLogYearBase = 1900;

// A name as the log writes it: a byte below 32, or 127, becomes "?", so that
// no name can break or forge a line.
std::string LogSafeName(const char* name);

// Each appends one piece, with its line ends, to `out`: what one write to
// the log holds.
void AppendLogHeader(std::string* out, const char* today_text);
// A lowered user's two lines, made for every user a night lowers: all but
// his number and name are the same for each (the levels, the second line
// that `restamped` picks, the date), and are put together once.
class LoweredLines {
 public:
  LoweredLines(int16_t to_level, int16_t from_level, bool restamped,
               std::string_view today_text);
  // Made with these.
  bool Same(int16_t to_level, int16_t from_level, bool restamped,
            std::string_view today_text) const;
  // The most bytes Put writes, whatever the user.
  size_t MostBytes() const {
    return kLogBullet.size() + kLogUserMark.size() + kMaxDecimalLength +
           kLogNameGap.size() + kMaxNameLength + tail_.size();
  }
  // Writes the lines of the user from `p` on and returns their end. A
  // name is at most kMaxNameLength bytes.
  char* Put(char* p, long user_number, std::string_view name) const;

 private:
  int16_t to_level_;
  int16_t from_level_;
  bool restamped_;
  std::string today_;
  std::string tail_;  // everything after the padded name
};

// The same as one piece.
void AppendLogLowered(std::string* out, long user_number, std::string_view name,
                      int16_t to_level, int16_t from_level, bool restamped,
                      std::string_view today_text);
void AppendLogStoppedAt(std::string* out, long user_number);
// The count and the closing rule.
void AppendLogTrailer(std::string* out, long changed);

}  // namespace kelvor

#endif  // KELVOR_CHANGELOG_CHANGE_LOG_FORMAT_H_
