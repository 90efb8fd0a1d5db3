#include "report/report.h"

#include "report/report_verbs.h"
#include "userfile/user_file.h"

namespace kelvor {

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

bool OpenUsersReadOnly(VerbContext& ctx, std::unique_ptr<File>* file) {
  const IoStatus opened = ctx.env->Open(kUserFileName, OpenMode::kRead, file);
  if (opened.ok()) return true;
  ctx.diag->Report(opened.ToString());
  return false;
}

int RunReport(const ReportRequest& request, VerbContext& ctx) {
  // Not a verb: the command line gives none such.
  if (request.verb == nullptr) return kVerbBadUsage;
  FormatWriter writer(request.format, *ctx.out);
  return request.verb->run(request, writer, ctx);
}

}  // namespace kelvor
