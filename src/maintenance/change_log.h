// The change log: a DOS text file at the settings' log path to which every
// maintenance run appends a header, two lines per lowered user and a
// trailer. Lines end in CR LF, written out here since the host has no text
// mode. Each piece is written as soon as it is made, a user's two lines in
// one write, so that a run killed at any moment has logged every user whose
// lines were due before the one in hand.
#ifndef KELVOR_MAINTENANCE_CHANGE_LOG_H_
#define KELVOR_MAINTENANCE_CHANGE_LOG_H_

#include <cstdint>
#include <memory>
#include <string>

#include "host/env.h"
#include "settings/settings.h"

namespace kelvor {

class ChangeLog {
 public:
  // Opens the log for appending (creating it if missing) whenever the log
  // path is set, even with logging off; then nothing is written to it.
  void Open(Env& env, const SettingsRecord& settings);

  // Logging is on and the path is set: every change must be logged.
  bool asked() const { return asked_; }
  // Asked for, and both ways of opening it failed.
  bool open_failed() const { return asked_ && not_open_; }
  // Logging is on, the log is open and no write to it has failed.
  bool writing() const { return asked_ && file_ != nullptr && !failed_; }
  // An open, write or close that was asked of the log failed.
  bool failed() const { return asked_ && (not_open_ || failed_); }
  // The first failure of the log, Ok for none.
  const IoStatus& failure() const { return failure_; }

  // Each writes its piece at once and returns false when the write failed
  // now or before: after a failed write nothing more is written, since a
  // log with a hole in it would read as complete. Each returns true when
  // nothing was asked of the log.
  bool Header(const char* today_text);
  // The two lines of one lowered user; called only once the user's record
  // has been written, so that the log never tells of a change not made.
  bool Lowered(long user_number, const char* name, int16_t to_level,
               int16_t from_level, bool replace_stamp, const char* today_text);
  // The walk ended early at this user (the one that failed or the first one
  // not handled).
  bool StoppedAt(long user_number);
  bool Trailer(long changed);

  // Closes the log. False when logging was asked for and the log could not
  // be opened, written or closed.
  bool Close();

 private:
  void Put(const char* text, size_t n);
  void Put(const char* text);
  void PutDecimal(long value);
  bool Write();

  std::unique_ptr<File> file_;
  bool asked_ = false;
  bool not_open_ = false;  // both ways of opening it failed
  bool failed_ = false;    // a write or the close failed
  IoStatus failure_;
  std::string piece_;  // the piece being made, kept for its capacity
};

// A name as the log writes it: a byte below 32, or 127, becomes "?", so that
// no name can break or forge a line.
std::string LogSafeName(const char* name);

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_CHANGE_LOG_H_
