// What a night started here would meet before it changes anyone, learned
// without opening anything for writing: the settings, the lock, the
// change log and the user file, in the order the night meets them.
// kelvor-report's check shows every line; preview says the first one that
// would stop the night.
#ifndef KELVOR_REPORT_NIGHT_CHECK_H_
#define KELVOR_REPORT_NIGHT_CHECK_H_

#include <string>
#include <vector>

#include "report/report.h"

namespace kelvor {

struct CheckLine {
  std::string check;   // what was looked at: "settings", "change log", ...
  bool ok = true;      // false: a night would change nobody for this
  std::string detail;  // what was found, and where not ok what to do
};

struct NightCheck {
  std::vector<CheckLine> lines;
  // The night's own reason for changing nobody (the line it would write
  // on standard error), or "" where it would run.
  std::string blocked_by;
};

NightCheck CheckNight(VerbContext& ctx);

}  // namespace kelvor

#endif  // KELVOR_REPORT_NIGHT_CHECK_H_
