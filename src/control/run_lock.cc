/*
 * Turns a refused folder lock into a screen message and a noted reason.
 */
#include "control/run_lock.h"

#include "runs/run_words.h"

namespace kelvor {

bool TakeRunLock(Env& env, Diagnostics& diag, Console& c,
                 std::unique_ptr<FileLock>* lock) {
  IoStatus s;
  if (TakeFolderLock(env, lock, &s)) return true;
  ClearScreen(c);
  SetTextColor(c, 15);
  WriteText(c, "KELVOR Is Already Running; Try Again Later.\n\r");
  // The refused lock left its path in s, which the reason names.
  diag.Report(AnotherKelvorRunning(s.shown_path()));
  return false;
}

}  // namespace kelvor
