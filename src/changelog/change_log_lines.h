// The change log read back: each line of it recognised as one of the
// lines the nightly run or a restore writes (change_log_format.h and
// restore_log_format.h hold their forms), or as a line of some other form.
#ifndef KELVOR_CHANGELOG_CHANGE_LOG_LINES_H_
#define KELVOR_CHANGELOG_CHANGE_LOG_LINES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/env.h"

namespace kelvor {

enum class LogLineKind {
  kBlank,      // the line end a run's header begins with
  kHeader,     // the date the run was made on
  kRule,       // under the header, and closing the trailer
  kLowered,    // a lowered user's first line: number, name, levels
  kRestamped,  // his second, when he was given the run's date
  kCleared,    // his second, when he was made a non-subscriber
  kStopped,    // the walk ended early, at this user
  kTrailer,    // the count of users changed
  kOther,      // not the log's own form
};

struct LogLine {
  LogLineKind kind = LogLineKind::kOther;
  std::string run_date;  // kHeader: the date as YYYY-MM-DD
  long user = 0;         // kLowered, kStopped
  std::string name;      // kLowered: code page 437, padding taken off
  int to_level = 0;      // kLowered
  int from_level = 0;    // kLowered
  long changed = 0;      // kTrailer: the users the run changed
};

// `line` without its line end.
LogLine ParseLogLine(std::string_view line);

// ParseLogLine, and for a line of no night's form, a restore's
// (restore_log_format.h): each is given the kind of the night's line that
// plays its part, so that a reader of runs and users takes both alike. Its
// header is kHeader, a restored user's first line kLowered (to_level the
// level he has again, from_level the one he had), his second kRestamped or
// kCleared, its count kTrailer, and what it restores kBlank; *restore is set
// for any of them. `line` without its line end.
LogLine ParseAnyLogLine(std::string_view line, bool* restore);

// The log's lines in order, read in blocks: a line end is LF, with a CR
// before it taken off; the last line may have none. A line longer than
// kMaxLogLine is cut there (the rest of it skipped): no such line is ever
// written by the nightly run, and memory stays flat whatever the file
// holds.
class LogLineReader {
 public:
  static constexpr size_t kMaxLogLine = 64 * 1024;
  explicit LogLineReader(File* file) : file_(file) {}
  // False at the end or on a failed read (then `status` says why).
  bool Next(std::string* line);
  IoStatus status() const { return status_; }

 private:
  bool Fill();
  File* file_;
  std::vector<char> block_;
  size_t at_ = 0;
  size_t end_ = 0;
  uint64_t offset_ = 0;
  bool at_end_ = false;
  IoStatus status_;
};

}  // namespace kelvor

#endif  // KELVOR_CHANGELOG_CHANGE_LOG_LINES_H_
