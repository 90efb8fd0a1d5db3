// The line standard error gets when a night ends with status 1, one for
// each way a night fails, noted through Env::ReportError where the failure
// is known. A file is named by its host path as the failed call resolved
// it, or else by the name the program gave it.
#ifndef KELVOR_MAINTENANCE_NIGHT_REPORT_H_
#define KELVOR_MAINTENANCE_NIGHT_REPORT_H_

#include <string>

#include "host/env.h"

namespace kelvor {

// "PATH: REASON", the user file not opened.
void ReportUserFileOpen(Env& env, const IoStatus& s);
// "PATH: read failed at user #N: REASON" (or "write failed").
void ReportUserFileFailed(Env& env, const IoStatus& s, const char* failed,
                          long user);
// "PATH: close failed: REASON".
void ReportUserFileClose(Env& env, const IoStatus& s);

// "change log PATH: REASON (set its path with kelvor CONFIG)".
void ReportLogOpen(Env& env, const IoStatus& s, const std::string& log_path);

// Where a failed write to the log stood.
enum class LogPiece { kHeader, kUser, kTrailer };
// "change log PATH: write failed after user #N was lowered: REASON", or
// "at the header" / "at the trailer"; a failed close as "close failed".
void ReportLogWrite(Env& env, const IoStatus& s, const std::string& log_path,
                    LogPiece piece, long user);

}  // namespace kelvor

#endif  // KELVOR_MAINTENANCE_NIGHT_REPORT_H_
