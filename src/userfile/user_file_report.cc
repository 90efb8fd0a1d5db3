/*
 * Turns a failed open, read, write or close of the user file into one line for env.ReportError.
 */
#include "userfile/user_file_report.h"

#include <cstdio>
#include <string>

#include "host/failure_text.h"
#include "userfile/user_file.h"

namespace kelvor {

void ReportUserFileOpen(Env& env, const IoStatus& s) {
  env.ReportError(FailureText(s, kUserFileName));
}

void ReportUserFileFailed(Env& env, const IoStatus& s, const char* failed,
                          long user) {
  // Large enough: 10 characters of text, at most 20 for a 64-bit long and the zero make 31.
  char at[32];
  std::snprintf(at, sizeof at, " at user #%ld", user);
  env.ReportError(FailureText(s, kUserFileName, failed + std::string(at)));
}

void ReportUserFileClose(Env& env, const IoStatus& s) {
  env.ReportError(FailureText(s, kUserFileName, "close failed"));
}

}  // namespace kelvor
