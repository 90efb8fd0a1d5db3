/*
 * Writes the log in pieces: each public method formats its text into one shared buffer, and
 * Write() appends that to the file and empties it. Open() comes first and Close() last. When no
 * log is asked for there is no file, and the same calls succeed while writing nothing. The first
 * failure is kept and stops further appends.
 */
#include "undo/restore_log.h"

#include "changelog/change_log_format.h"

namespace kelvor {

bool RestoreLog::Open(Env& env, const SettingsRecord& settings) {
  path_ = LogPathText(settings);
  if (path_.empty() || settings.log_changes == 0) return true;
  IoStatus s = env.Open(path_, OpenMode::kAppend, &file_);
  // The second mode is tried only when the first fails; if both fail, the first error is the one
  // kept.
  if (!s.ok() && !env.Open(path_, OpenMode::kAppendRead, &file_).ok()) {
    file_.reset();
    failure_ = s;
    return false;
  }
  return true;
}

bool RestoreLog::Write() {
  if (file_ != nullptr && !failed_) {
    if (IoStatus s = file_->Append(piece_.data(), piece_.size()); !s.ok()) {
      failed_ = true;
      failure_ = s;
    }
  }
  piece_.clear();
  return !failed_;
}

bool RestoreLog::Header(const char* today_text, const RestoredRun& run) {
  AppendRestoreHeader(&piece_, today_text, run);
  return Write();
}

bool RestoreLog::User(long user_number, const char* name,
                      int16_t restored_level, int16_t from_level,
                      DateStamp restored_stamp) {
  AppendRestoreUser(&piece_, user_number, name, restored_level, from_level,
                    restored_stamp);
  return Write();
}

bool RestoreLog::StoppedAt(long user_number) {
  AppendLogStoppedAt(&piece_, user_number);
  return Write();
}

bool RestoreLog::Trailer(long restored) {
  AppendRestoreTrailer(&piece_, restored);
  return Write();
}

bool RestoreLog::Close() {
  if (file_ == nullptr) return !failed_;
  // On the disk at the end, as the night's log is.
  IoStatus s = failed_ ? IoStatus::Ok() : file_->Sync();
  // Closed even after a failed write, whose error stays the one kept.
  const IoStatus closed = file_->Close();
  if (s.ok()) s = closed;
  file_.reset();
  if (!s.ok() && !failed_) {
    failed_ = true;
    failure_ = s;
  }
  return !failed_;
}

}  // namespace kelvor
