// The change log's file: a DOS text file at the settings' log path to which
// every nightly run and every restore appends its pieces, in
// change_log_format.h's and restore_log_format.h's forms. Each piece is
// written as soon as it is made, a user's two lines in one write, so that a
// run killed at any moment has logged every user whose lines were due
// before the one in hand; the log is synced at its close.
#ifndef KELVOR_CHANGELOG_CHANGE_LOG_FILE_H_
#define KELVOR_CHANGELOG_CHANGE_LOG_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "changelog/change_log_format.h"
#include "changelog/restore_log_format.h"
#include "host/env.h"
#include "settings/settings.h"

namespace kelvor {

// What the log's first failure came at: the piece a failed write was
// making (the stopped line counts as the trailer's), or the close.
enum class LogPiece { kHeader, kUser, kTrailer, kClose };

class ChangeLog {
 public:
  // Opens the log for appending (creating it if missing) whenever the log
  // path is set, even with logging off; then nothing is written to it.
  void Open(Env& env, const SettingsRecord& settings);

  // The log path the settings name, "" for none.
  const std::string& path() const { return path_; }
  // Logging is on, the path is set, and both ways of opening it failed.
  bool could_not_open() const { return wanted_ && could_not_open_; }
  // Logging is on, the log is open and no write to it has failed: the next
  // piece will be written.
  bool will_write() const {
    return wanted_ && file_ != nullptr && !write_failed_;
  }
  // Logging is on and its open, a write or the close failed.
  bool has_failed() const {
    return wanted_ && (could_not_open_ || write_failed_);
  }
  // The first failure of the log, Ok for none.
  const IoStatus& failure() const { return failure_; }
  // Once a write or the close has failed: where the first failure came, and
  // for kUser the user whose lines it held.
  LogPiece failed_piece() const { return failed_piece_; }
  long failed_user() const { return failed_user_; }

  // Each writes its piece at once and returns false when the write failed
  // now or before: after a failed write nothing more is written, since a
  // log with a hole in it would read as complete. Each returns true when
  // logging is off.
  bool Header(const char* today_text);
  // The two lines of one lowered user; called only once the user's record
  // has been written, so that the log never tells of a change not made.
  bool Lowered(long user_number, std::string_view name, int16_t to_level,
               int16_t from_level, bool replace_stamp,
               std::string_view today_text);
  // The walk ended early at this user (the one that failed or the first one
  // not handled).
  bool StoppedAt(long user_number);
  bool Trailer(long changed);

  // A restore's pieces, in the same way: its header with what it takes
  // back, each restored user's lines once his record is written, its count.
  bool RestoreHeader(const char* today_text, const RestoredRun& run);
  bool Restored(long user_number, const char* name, int16_t restored_level,
                int16_t from_level, DateStamp restored_stamp);
  bool RestoreTrailer(long restored);

  // Closes the log. False when logging was on and the log could not be
  // opened, written or closed.
  bool Close();

 private:
  bool Write(LogPiece piece, long user_number);
  bool WriteBytes(const char* bytes, size_t n, LogPiece piece,
                  long user_number);

  std::unique_ptr<File> file_;
  std::string path_;
  bool wanted_ = false;          // logging is on and the path is set
  bool could_not_open_ = false;  // both ways of opening it failed
  bool write_failed_ = false;    // a write or the close failed
  IoStatus failure_;
  LogPiece failed_piece_ = LogPiece::kHeader;
  long failed_user_ = 0;
  std::string piece_;  // the piece being made, kept for its capacity
  // The lowered users' lines of the night, and room for one user's.
  std::optional<LoweredLines> lowered_;
  std::string lowered_piece_;
};

}  // namespace kelvor

#endif  // KELVOR_CHANGELOG_CHANGE_LOG_FILE_H_
