// check: everything a night needs, a line each, with what to do where a
// night would not run.
#include "report/night_check.h"
#include "report/report_verbs.h"

namespace kelvor {
namespace {

constexpr auto kCheckColumns = MakeColumns<CheckLine>(
    Column{"CHECK", "check", 10,
           [](const CheckLine& l) { return Text{l.check}; }},
    Column{"RESULT", nullptr, 6,
           [](const CheckLine& l) { return Text{l.ok ? "ok" : "FAIL"}; }},
    Column{nullptr, "ok", 0, [](const CheckLine& l) { return Flag{l.ok}; }},
    Column{"DETAIL", "detail", kLastColumn,
           [](const CheckLine& l) { return Text{l.detail}; }});

}  // namespace

int CheckReport(ReportWriter& writer, ReportContext& ctx) {
  const NightCheck night = CheckNight(ctx);
  writer.Begin(kCheckColumns);
  long long failed = 0;
  for (const CheckLine& line : night.lines) {
    writer.WriteRow(kCheckColumns, line);
    failed += line.ok ? 0 : 1;
  }
  const bool runs = night.blocked_by.empty();
  writer.End({{"failed", failed}}, runs ? "A night would run here.\n"
                                        : "A night would change nobody here: " +
                                              night.blocked_by + ".\n");
  if (!runs)
    NoteFailure(ctx, "a night would change nobody here: " + night.blocked_by);
  return runs ? kReportOk : kReportFailed;
}

}  // namespace kelvor
