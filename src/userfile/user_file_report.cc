/*
 * Joins path, failed step and reason into one string for each failure and hands it to
 * Env::ReportError in a single call.
 */
#include "userfile/user_file_report.h"

#include <cstdio>
#include <string>

#include "userfile/user_file.h"

namespace kelvor {
namespace {

std::string PathOf(const IoStatus& s) {
  std::string path = s.shown_path();
  return path.empty() ? std::string(kUserFileName) : path;
}

}  // namespace

void ReportUserFileOpen(Env& env, const IoStatus& s) {
  env.ReportError(PathOf(s) + ": " + s.reason());
}

void ReportUserFileFailed(Env& env, const IoStatus& s, const char* failed,
                          long user) {
  // A 19-digit user number just fits: 10 characters before it, 2 after and the closing zero.
  char at[32];
  std::snprintf(at, sizeof at, " at user #%ld: ", user);
  env.ReportError(PathOf(s) + ": " + failed + at + s.reason());
}

void ReportUserFileClose(Env& env, const IoStatus& s) {
  env.ReportError(PathOf(s) + ": close failed: " + s.reason());
}

}  // namespace kelvor
