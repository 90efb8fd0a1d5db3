/*
 * Turns each event of a nightly run or a restore into one append to the log file and latches the
 * first failure. Open comes first and sets the state that will_write() and has_failed() judge by.
 * A piece method then checks will_write(), has its text formatted into a reused buffer and passes
 * it to WriteBytes, the one place that appends. Close gives the final verdict on the whole log.
 */
#include "changelog/change_log_file.h"

#include "changelog/change_log_format.h"

namespace kelvor {

void ChangeLog::Open(Env& env, const SettingsRecord& settings) {
  path_ = LogPathText(settings);
  // With no path wanted_ stays false, so every later call returns true and writes nothing.
  if (path_.empty()) return;
  wanted_ = settings.log_changes != 0;
  IoStatus s = env.Open(path_, OpenMode::kAppend, &file_);
  if (!s.ok() && !env.Open(path_, OpenMode::kAppendRead, &file_).ok()) {
    file_.reset();
    could_not_open_ = true;
    // The first way is the one meant; its reason is the one to give.
    failure_ = s;
  }
}

bool ChangeLog::WriteBytes(const char* bytes, size_t n, LogPiece piece,
                           long user_number) {
  // A failed write makes will_write() false, so a later piece can't overwrite the first failure's
  // details.
  if (will_write()) {
    IoStatus s = file_->Append(bytes, n);
    if (!s.ok()) {
      write_failed_ = true;
      failure_ = s;
      failed_piece_ = piece;
      failed_user_ = user_number;
    }
  }
  // Answers for the log so far, not just this append: true with logging off, false for good after
  // a failure.
  return !has_failed();
}

bool ChangeLog::Write(LogPiece piece, long user_number) {
  const bool ok = WriteBytes(piece_.data(), piece_.size(), piece, user_number);
  // Cleared after a failed write too, as the formatters append to whatever piece_ holds.
  piece_.clear();
  return ok;
}

bool ChangeLog::Header(const char* today_text) {
  if (!will_write()) return !has_failed();
  AppendLogHeader(&piece_, today_text);
  return Write(LogPiece::kHeader, 0);
}

bool ChangeLog::Lowered(long user_number, std::string_view name,
                        int16_t to_level, int16_t from_level,
                        bool replace_stamp, std::string_view today_text) {
  if (!will_write()) return !has_failed();
  // The text behind the name is rebuilt only when a level, the stamp choice or the date differs
  // from the last user's. The buffer is resized with it, since MostBytes() counts that text.
  if (!lowered_ ||
      !lowered_->Same(to_level, from_level, replace_stamp, today_text)) {
    lowered_.emplace(to_level, from_level, replace_stamp, today_text);
    lowered_piece_.resize(lowered_->MostBytes());
  }
  char* const first = lowered_piece_.data();
  const char* end = lowered_->Put(first, user_number, name);
  // The buffer stays at its largest size; only the bytes up to Put's end are written.
  return WriteBytes(first, static_cast<size_t>(end - first), LogPiece::kUser,
                    user_number);
}

bool ChangeLog::StoppedAt(long user_number) {
  if (!will_write()) return !has_failed();
  AppendLogStoppedAt(&piece_, user_number);
  // The user stands in the line's text only; failed_user_ is kept for kUser pieces.
  return Write(LogPiece::kTrailer, 0);
}

bool ChangeLog::Trailer(long changed) {
  if (!will_write()) return !has_failed();
  AppendLogTrailer(&piece_, changed);
  return Write(LogPiece::kTrailer, 0);
}

bool ChangeLog::RestoreHeader(const char* today_text, const RestoredRun& run) {
  if (!will_write()) return !has_failed();
  AppendRestoreHeader(&piece_, today_text, run);
  return Write(LogPiece::kHeader, 0);
}

bool ChangeLog::Restored(long user_number, const char* name,
                         int16_t restored_level, int16_t from_level,
                         DateStamp restored_stamp) {
  if (!will_write()) return !has_failed();
  AppendRestoreUser(&piece_, user_number, name, restored_level, from_level,
                    restored_stamp);
  return Write(LogPiece::kUser, user_number);
}

bool ChangeLog::RestoreTrailer(long restored) {
  if (!will_write()) return !has_failed();
  AppendRestoreTrailer(&piece_, restored);
  return Write(LogPiece::kTrailer, 0);
}

bool ChangeLog::Close() {
  if (file_ != nullptr) {
    // On the disk at the end, so that a power cut after the night cannot
    // take the lines of users whose records it kept. A failed sync is a
    // failed close: the lines may be lost.
    IoStatus s = write_failed_ ? IoStatus::Ok() : file_->Sync();
    const IoStatus closed = file_->Close();
    // A sync error outranks a close error, but the file is closed either way.
    if (s.ok()) s = closed;
    if (!s.ok() && !write_failed_) {
      write_failed_ = true;
      failure_ = s;
      failed_piece_ = LogPiece::kClose;
      failed_user_ = 0;
    }
    // A second Close finds no file and just repeats the verdict.
    file_.reset();
  }
  return !has_failed();
}

}  // namespace kelvor
