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
  diag.Report("another kelvor is running here (KELVOR.DAT is locked)");
  return false;
}

}  // namespace kelvor
