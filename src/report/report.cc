#include "report/report.h"

#include "report/report_verbs.h"
#include "userfile/user_file.h"

namespace kelvor {

std::string ReadError(const IoStatus& status, const std::string& name,
                      const std::string& what) {
  const std::string path = status.shown_path();
  return (path.empty() ? ShownPath(name) : path) + ": " + what + ": " +
         status.reason();
}

bool OpenUsersReadOnly(ReportContext& ctx, std::unique_ptr<File>* file) {
  const IoStatus opened = ctx.env->Open(kUserFileName, OpenMode::kRead, file);
  if (opened.ok()) return true;
  ctx.diag->Report(opened.ToString());
  return false;
}

int RunReport(const ReportRequest& request, ReportContext& ctx) {
  if (request.verb == Verb::kLevels) return LevelsReport(request, ctx);
  ReportSettings settings;
  // The log needs the settings only for its path.
  if (request.verb == Verb::kPreview || !request.has_log_file) {
    const IoStatus read =
        ReadSettings(*ctx.env, &settings.record, &settings.found);
    if (!read.ok()) {
      ctx.diag->Report(read.ToString());
      return kReportFailed;
    }
    if (!settings.found && request.format == Format::kTsv) {
      ctx.notice = std::string(kSettingsFileName) +
                   " is not there: the defaults are used";
    }
  }
  if (request.verb == Verb::kLog) return LogReport(request, settings, ctx);
  const ClockReading night = request.has_as_of ? request.as_of : ctx.env->Now();
  return PreviewReport(request, settings, night, ctx);
}

}  // namespace kelvor
