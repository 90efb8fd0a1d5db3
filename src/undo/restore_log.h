// The change log of a restore: opened as the night opens it, and written
// as the night writes it, a piece at a time, each user's lines only once
// his record is written, and nothing more after a write failed.
#ifndef KELVOR_UNDO_RESTORE_LOG_H_
#define KELVOR_UNDO_RESTORE_LOG_H_

#include <memory>
#include <string>

#include "changelog/restore_log_format.h"
#include "host/env.h"
#include "settings/settings.h"

namespace kelvor {

class RestoreLog {
 public:
  // Opens the log where the settings ask for one (logging on, a path set);
  // false when it is asked for and cannot be opened (failure() says why).
  bool Open(Env& env, const SettingsRecord& settings);
  bool wanted() const { return file_ != nullptr; }
  const IoStatus& failure() const { return failure_; }
  const std::string& path() const { return path_; }

  // Each returns false once a write failed, now or before.
  bool Header(const char* today_text, const RestoredRun& run);
  bool User(long user_number, const char* name, int16_t restored_level,
            int16_t from_level, DateStamp restored_stamp);
  bool StoppedAt(long user_number);
  bool Trailer(long restored);
  bool Close();

 private:
  bool Write();

  std::unique_ptr<File> file_;
  std::string path_;
  bool failed_ = false;
  IoStatus failure_;
  std::string piece_;
};

}  // namespace kelvor

#endif  // KELVOR_UNDO_RESTORE_LOG_H_
