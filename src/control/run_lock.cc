#include "control/run_lock.h"

#include <cerrno>

#include "settings/settings.h"

namespace kelvor {

bool TakeRunLock(Env& env, Diagnostics& diag, Console& c,
                 std::unique_ptr<FileLock>* lock) {
  const IoStatus s = env.LockFile(kSettingsFileName, lock);
  if (s.ok() || s.op() != FileOp::kLock ||
      (s.error() != EWOULDBLOCK && s.error() != EAGAIN)) {
    return true;
  }
  ClearScreen(c);
  SetTextColor(c, 15);
  WriteText(c, "KELVOR Is Already Running; Try Again Later.\n\r");
  // The folder, so that a crontab running several boards shows which one.
  const std::string path = s.shown_path();
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "here"
                             : slash == 0               ? "in /"
                                          : "in " + path.substr(0, slash);
  diag.Report("another kelvor is running " + folder +
              " (KELVOR.DAT is locked)");
  return false;
}

}  // namespace kelvor
