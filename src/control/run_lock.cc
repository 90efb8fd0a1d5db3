#include "control/run_lock.h"

#include <cerrno>

#include "host/failure_text.h"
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
  diag.Report(AnotherKelvorRunning(s.shown_path()));
  return false;
}

}  // namespace kelvor
