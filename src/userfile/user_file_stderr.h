// The line standard error gets when a walking mode fails on the user file,
// noted through Diagnostics::Report where the failure is known. The file is
// named by its host path as the failed call resolved it, or else by its
// DOS name.
#ifndef KELVOR_USERFILE_USER_FILE_STDERR_H_
#define KELVOR_USERFILE_USER_FILE_STDERR_H_

#include "host/diagnostics.h"
#include "host/env.h"

namespace kelvor {

// "PATH: REASON", the user file not opened.
void ReportUserFileOpen(Diagnostics& diag, const IoStatus& s);
// "PATH: read failed at user #N: REASON" (or "write failed").
void ReportUserFileFailed(Diagnostics& diag, const IoStatus& s,
                          const char* failed, long user);
// "PATH: close failed: REASON".
void ReportUserFileClose(Diagnostics& diag, const IoStatus& s);

}  // namespace kelvor

#endif  // KELVOR_USERFILE_USER_FILE_STDERR_H_
