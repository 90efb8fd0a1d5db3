// The single instances of a run: where the program's outside world is, the
// reason for standard error, the clock reading taken at start, the settings and
// the one user record buffer. They are made once, here at the top, and each
// mode is handed the ones it uses.
#ifndef KELVOR_CONTROL_PROGRAM_H_
#define KELVOR_CONTROL_PROGRAM_H_

#include <string>

#include "console/console.h"
#include "host/clock.h"
#include "host/diagnostics.h"
#include "host/env.h"
#include "host/exit_status.h"
#include "settings/settings.h"
#include "userfile/user_record.h"

namespace kelvor {

struct Program {
  Env* env = nullptr;
  // The reason standard error gets when the run ends with status 1.
  Diagnostics diag;
  Console* console = nullptr;
  StartTime start;  // Today, NowTime and TodayText
  SettingsRecord settings;
  UserRecord record;
  // This program's own file, for --help to find the installed manuals.
  std::string program_path;
  // What the mode that ended well did, for the line standard error gets
  // where its final screen could not be written ("the night was done all
  // the same"); "" when no mode ran.
  std::string done_all_the_same;
};

}  // namespace kelvor

#endif  // KELVOR_CONTROL_PROGRAM_H_
