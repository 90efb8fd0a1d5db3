// The verbs of kelvor-report, each reading what it needs through the
// context's Env and writing its rows through the FormatWriter.
#ifndef KELVOR_REPORT_REPORT_VERBS_H_
#define KELVOR_REPORT_REPORT_VERBS_H_

#include <memory>

#include "cli/format_writer.h"
#include "report/report.h"
#include "settings/settings.h"

namespace kelvor {

// The settings as the night would find them: KELVOR.DAT, or the defaults
// when it is not there (found false).
struct ReportSettings {
  SettingsRecord record;
  bool found = false;
};

int PreviewReport(const ReportRequest& r, const ReportSettings& settings,
                  const ClockReading& night, FormatWriter& writer,
                  VerbContext& ctx);
int LevelsReport(FormatWriter& writer, VerbContext& ctx);
int CheckReport(FormatWriter& writer, VerbContext& ctx);
int LogReport(const ReportRequest& r, const ReportSettings& settings,
              FormatWriter& writer, VerbContext& ctx);

// Opens SFUSERS.DAT for reading only; on failure notes why.
bool OpenUsersReadOnly(VerbContext& ctx, std::unique_ptr<File>* file);

}  // namespace kelvor

#endif  // KELVOR_REPORT_REPORT_VERBS_H_
