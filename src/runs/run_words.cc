/*
 * Builds the messages the runs share and decides whether a failed folder lock must stop a run. The
 * text functions put fixed words around the caller's failure and check nothing in it.
 */
#include "runs/run_words.h"

#include <cerrno>

#include "host/stop_signal.h"
#include "settings/settings.h"

namespace kelvor {

bool TakeFolderLock(Env& env, std::unique_ptr<FileLock>* lock,
                    IoStatus* status) {
  *status = env.LockFile(kSettingsFileName, lock);
  // Only the lock step failing with EWOULDBLOCK or EAGAIN gives false; a failed open or another
  // lock error such as ENOLCK gives true.
  return status->ok() || status->op() != FileOp::kLock ||
         (status->error() != EWOULDBLOCK && status->error() != EAGAIN);
}

std::string AnotherKelvorRunning(std::string_view settings_path) {
  const size_t slash = settings_path.rfind('/');
  std::string text = "another kelvor is running ";
  if (slash == std::string_view::npos) {
    text += "here";
  } else {
    text += "in ";
    // "/sf/work/KELVOR.DAT" has its last slash at 8 and gives "/sf/work"; a slash at 0 would give
    // an empty name, hence "/".
    text += slash == 0 ? std::string_view("/") : settings_path.substr(0, slash);
  }
  text += " (KELVOR.DAT is locked)";
  return text;
}

std::string ChangeLogLine(std::string_view failure) {
  std::string text = "change log ";
  text += failure;
  return text;
}

std::string JournalLine(std::string_view failure) {
  std::string text = "undo journal ";
  text += failure;
  return text;
}

std::string LogOpenFailed(std::string_view failure) {
  return ChangeLogLine(failure) + " (set its path with kelvor CONFIG)";
}

void ReportNoKey(Diagnostics& diag) {
  diag.Report(StopSignalled() ? StopText() : "keyboard input ended");
}

}  // namespace kelvor
