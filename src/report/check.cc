// check: everything a night needs, a line each, with what to do where a
// night would not run.
#include "report/night_check.h"
#include "report/report_verbs.h"

namespace kelvor {
namespace {

// A check's line as a row; in the table a long detail goes on in rows of
// its own under the first.
struct CheckRow {
  const CheckLine& line;
  std::string_view detail;
  bool first;
};

constexpr auto kCheckColumns = MakeColumns<CheckRow>(
    Column{"CHECK", "check", 12,
           [](const CheckRow& r) {
             return Text{r.first ? std::string_view(r.line.check) : ""};
           }},
    Column{"RESULT", nullptr, 6,
           [](const CheckRow& r) {
             return Text{!r.first ? "" : r.line.ok ? "ok" : "FAIL"};
           }},
    Column{nullptr, "ok", 0, [](const CheckRow& r) { return Flag{r.line.ok}; }},
    Column{"DETAIL", "detail", kLastColumn,
           [](const CheckRow& r) { return Text{r.detail}; }});

// The columns the table's detail has of the terminal's 80: it begins in
// the 23rd ("undo journal", the longest check, is 12 wide).
constexpr int kDetailColumns = 80 - 22;

// `detail` in pieces of at most kDetailColumns columns, broken at blanks
// (a word longer than that stays whole).
std::vector<std::string_view> Wrapped(std::string_view detail) {
  std::vector<std::string_view> pieces;
  while (ScreenColumns(detail) > kDetailColumns) {
    size_t cut = std::string_view::npos;
    int columns = 0;
    for (size_t i = 0; i < detail.size(); ++i) {
      if ((static_cast<unsigned char>(detail[i]) & 0xC0) != 0x80 &&
          ++columns > kDetailColumns) {
        break;
      }
      if (detail[i] == ' ') cut = i;
    }
    if (cut == std::string_view::npos || cut == 0) break;
    pieces.push_back(detail.substr(0, cut));
    detail.remove_prefix(cut + 1);
  }
  pieces.push_back(detail);
  return pieces;
}

int CheckReport(const ReportRequest&, FormatWriter& writer, VerbContext& ctx) {
  const NightCheck night = CheckNight(ctx);
  writer.Begin(kCheckColumns);
  long long failed = 0;
  for (const CheckLine& line : night.lines) {
    if (writer.ForTheTerminal()) {
      bool first = true;
      for (std::string_view piece : Wrapped(line.detail)) {
        writer.WriteRow(kCheckColumns, CheckRow{line, piece, first});
        first = false;
      }
    } else {
      writer.WriteRow(kCheckColumns, CheckRow{line, line.detail, true});
    }
    failed += line.ok ? 0 : 1;
  }
  const bool runs = night.blocked_by.empty();
  writer.End(Summary().Fact(
      {"failed", failed},
      runs ? "A night would run here.\n"
           : "A night would change nobody here: " + night.blocked_by + ".\n"));
  if (!runs) {
    ctx.diag->Report("a night would change nobody here: " + night.blocked_by);
  }
  return runs ? kVerbOk : kVerbFailed;
}

}  // namespace

// What a night's screens would use is part of what it tells.
const ReportVerb kCheckVerb = {
    .name = "check",
    .usage = "",
    .help = "whether a night would run here, and what to do where not",
    .own_option = nullptr,
    .asks_terminal = true,
    .words = NoWords,
    .run = CheckReport,
};

}  // namespace kelvor
