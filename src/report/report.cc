#include "report/report.h"

#include "report/report_verbs.h"
#include "userfile/user_file.h"

namespace kelvor {
namespace {

// KELVOR.DAT, or the defaults where it is not there; false when it could
// not be read.
bool ReadReportSettings(const FormatWriter& writer, VerbContext& ctx,
                        ReportSettings* settings) {
  const IoStatus read =
      ReadSettings(*ctx.env, &settings->record, &settings->found);
  if (!read.ok()) {
    ctx.diag->Report(read.ToString());
    return false;
  }
  // The table and JSON say so in their output; TSV has no room for it.
  if (!settings->found && !writer.HasSummary()) {
    ctx.notice =
        std::string(kSettingsFileName) + " is not there: the defaults are used";
  }
  return true;
}

}  // namespace

bool OpenUsersReadOnly(VerbContext& ctx, std::unique_ptr<File>* file) {
  const IoStatus opened = ctx.env->Open(kUserFileName, OpenMode::kRead, file);
  if (opened.ok()) return true;
  ctx.diag->Report(opened.ToString());
  return false;
}

int RunReport(const ReportRequest& request, VerbContext& ctx) {
  FormatWriter writer(request.format, *ctx.out);
  ReportSettings settings;
  switch (request.verb) {
    case Verb::kPreview: {
      if (!ReadReportSettings(writer, ctx, &settings)) return kVerbFailed;
      const ClockReading night =
          request.has_as_of ? request.as_of : ctx.env->Now();
      return PreviewReport(request, settings, night, writer, ctx);
    }
    case Verb::kLevels:
      return LevelsReport(writer, ctx);
    case Verb::kLog:
      // The log needs the settings only for its path.
      if (!request.has_log_file &&
          !ReadReportSettings(writer, ctx, &settings)) {
        return kVerbFailed;
      }
      return LogReport(request, settings, writer, ctx);
    case Verb::kCheck:
      return CheckReport(writer, ctx);
  }
  // Not a verb: the command line gives none such.
  return kVerbBadUsage;
}

}  // namespace kelvor
