/*
 * Gives diag.Report one line for a failed open, read, write or close of the user file.
 */
#include "userfile/user_file_stderr.h"

#include <cstdio>
#include <string>

#include "host/failure_text.h"
#include "userfile/user_file.h"

namespace kelvor {

void ReportUserFileOpen(Diagnostics& diag, const IoStatus& s) {
  diag.Report(FailureText(s, kUserFileName));
}

void ReportUserFileFailed(Diagnostics& diag, const IoStatus& s,
                          const char* failed, long user) {
  // The longest text is 10 characters plus 20 for a 64-bit long, 31 bytes with its zero.
  char at[32];
  std::snprintf(at, sizeof at, " at user #%ld", user);
  diag.Report(FailureText(s, kUserFileName, failed + std::string(at)));
}

void ReportUserFileClose(Diagnostics& diag, const IoStatus& s) {
  diag.Report(FailureText(s, kUserFileName, "close failed"));
}

}  // namespace kelvor
