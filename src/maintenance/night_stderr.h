// The line standard error gets when a night's change log fails, noted
// through Diagnostics::Report where the failure is known (the user file's
// lines are userfile/user_file_stderr.h's). A file is named by its host path as
// the failed call resolved it, or else by the name the program gave it.
#ifndef KELVOR_MAINTENANCE_NIGHT_STDERR_H_
#define KELVOR_MAINTENANCE_NIGHT_STDERR_H_

#include <string>

#include "changelog/change_log_file.h"
#include "host/diagnostics.h"
#include "host/env.h"

namespace kelvor {

// "change log PATH: REASON (set its path with kelvor CONFIG)".
void ReportLogOpen(Diagnostics& diag, const IoStatus& s,
                   const std::string& log_path);

// "change log PATH: write failed after user #N was lowered: REASON", or
// "at the header" / "at the trailer"; a failed close as "close failed".
// `user` is kUser's.
void ReportLogWrite(Diagnostics& diag, const IoStatus& s,
                    const std::string& log_path, LogPiece piece, long user);

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_NIGHT_STDERR_H_
