// The change log: a DOS text file at the settings' log path to which every
// maintenance run appends a header, two lines per lowered user and a
// trailer. Lines end in CR LF, written out here since the host has no text
// mode. Output is gathered in memory and written in large pieces.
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

  // Logging is on and the log is open.
  bool writing() const { return file_ != nullptr && logging_; }

  void Header(const char* today_text);
  // The two lines of one lowered user; called only once the user's record
  // has been written, so that the log never tells of a change not made.
  void Lowered(long user_number, const char* name, int16_t to_level,
               int16_t from_level, bool replace_stamp, const char* today_text);
  // The walk ended early at this user (the one that failed or the first one
  // not handled).
  void StoppedAt(long user_number);
  void Trailer(long changed);

  // Writes what is pending and closes the log. False when logging was asked
  // for and the log could not be opened, written or closed.
  bool Close();

 private:
  void Put(const char* text, size_t n);
  void Put(const char* text);
  void PutDecimal(long value);
  void Flush();

  std::unique_ptr<File> file_;
  bool logging_ = false;  // logging on and a path set: asked for
  bool failed_ = false;
  std::string pending_;
};

// A name as the log writes it: a byte below 32, or 127, becomes "?", so that
// no name can break or forge a line.
std::string LogSafeName(const char* name);

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_CHANGE_LOG_H_
