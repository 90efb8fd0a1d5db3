#include "maintenance/night_report.h"

#include <cstdio>

#include "host/failure_text.h"

namespace kelvor {
namespace {

// "#N", the user's number as the screen and the log give it.
std::string UserNumber(long user) {
  char text[24];
  std::snprintf(text, sizeof text, "#%ld", user);
  return text;
}

}  // namespace

void ReportLogOpen(Env& env, const IoStatus& s, const std::string& log_path) {
  // The default path names a DOS folder: the sysop's first night meets
  // this line, and it says what to do.
  env.ReportError("change log " + FailureText(s, log_path) +
                  " (set its path with kelvor CONFIG)");
}

void ReportLogWrite(Env& env, const IoStatus& s, const std::string& log_path,
                    LogPiece piece, long user) {
  std::string what;
  if (s.op() == FileOp::kClose) {
    what = "close failed";
  } else if (piece == LogPiece::kHeader) {
    what = "write failed at the header";
  } else if (piece == LogPiece::kUser) {
    what = "write failed after user " + UserNumber(user) + " was lowered";
  } else {
    what = "write failed at the trailer";
  }
  env.ReportError("change log " + FailureText(s, log_path, what));
}

}  // namespace kelvor
