/*
 * Turns a failed change log call into one line for Diagnostics::Report: FailureText builds the
 * core from the status and path, plus the failed step for a write or close, and LogOpenFailed or
 * ChangeLogLine words the whole.
 */
#include "maintenance/night_stderr.h"

#include <cstdio>

#include "host/failure_text.h"
#include "runs/run_words.h"

namespace kelvor {
namespace {

// "#N", the user's number as the screen and the log give it.
std::string UserNumber(long user) {
  // The longest 64-bit value, "#-9223372036854775808", takes 21 characters and the ending zero, so
  // 24 bytes hold it.
  char text[24];
  std::snprintf(text, sizeof text, "#%ld", user);
  return text;
}

}  // namespace

void ReportLogOpen(Diagnostics& diag, const IoStatus& s,
                   const std::string& log_path) {
  diag.Report(LogOpenFailed(FailureText(s, log_path)));
}

void ReportLogWrite(Diagnostics& diag, const IoStatus& s,
                    const std::string& log_path, LogPiece piece, long user) {
  std::string what;
  // No default: a LogPiece added without a case here would leave `what` empty.
  switch (piece) {
    case LogPiece::kHeader:
      what = "write failed at the header";
      break;
    case LogPiece::kUser:
      what = "write failed after user " + UserNumber(user) + " was lowered";
      break;
    case LogPiece::kTrailer:
      what = "write failed at the trailer";
      break;
    case LogPiece::kClose:
      what = "close failed";
      break;
  }
  diag.Report(ChangeLogLine(FailureText(s, log_path, what)));
}

}  // namespace kelvor
