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

void ReportUserFileOpen(Diagnostics& diag, const IoStatus& s) {
  diag.Report(PathOf(s) + ": " + s.reason());
}

void ReportUserFileFailed(Diagnostics& diag, const IoStatus& s,
                          const char* failed, long user) {
  char at[32];
  std::snprintf(at, sizeof at, " at user #%ld: ", user);
  diag.Report(PathOf(s) + ": " + failed + at + s.reason());
}

void ReportUserFileClose(Diagnostics& diag, const IoStatus& s) {
  diag.Report(PathOf(s) + ": close failed: " + s.reason());
}

}  // namespace kelvor
