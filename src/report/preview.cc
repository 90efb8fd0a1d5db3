// preview: the users tonight's run would lower, found by the night's own
// walk and rule over a file opened for reading only.
#include <cstring>

#include "maintenance/lapse_rule.h"
#include "report/report_verbs.h"
#include "report/user_scan.h"

namespace kelvor {
namespace {

// State of one preview while the file is being scanned: the rule to test with, where rows go and
// the two counts for the summary. The request and the output are held by reference, so both must
// outlive it. AtLevel counts a user and passes a lapsed one to Row, which picks the layout.
struct Preview {
  Preview(const ReportRequest& r, const ClockReading& night, bool restamp,
          Output& out)
      : r(r),
        rule(MakeLapseRule(r.from_level, r.days, night)),
        restamp(restamp),
        would_go("to " + Decimal(r.to_level) +
                 (restamp ? ", restamped" : ", cleared")),
        out(out) {}

  const ReportRequest& r;
  LapseRule rule;
  bool restamp;
  // Used by table rows; a to_level of 10 without restamping gives "to 10, cleared".
  std::string would_go;  // the same for every row
  Output& out;
  // Counts users at from_level whether lapsed or not, so lowered can never exceed it.
  int64_t at_level = 0;
  int64_t lowered = 0;

  // A user at the level: out of the walk's own loop, which tests a million
  // users for a few of them.
  void AtLevel(int64_t index, const UserRecord& record, LapseTest t) {
    ++at_level;
    // The scan counts records from 0 and users are numbered from 1: index 0 is shown as user 1.
    if (t.lapsed) Row(index + 1, record, t.age);
  }

  void Row(int64_t user, const UserRecord& record, int16_t age) {
    if (r.format == Format::kTable) {
      TableRow(user, record, age);
    } else {
      DataRow(user, record, age);
    }
    // Raised after the row is written, because DataRow takes a count of 0 to mean that it writes
    // the first JSON row.
    ++lowered;
  }

  // The header's columns, the row written in place: a preview may list a
  // million.
  void TableRow(int64_t user, const UserRecord& record, int16_t age) {
    // The row is written through this pointer with no further length test, so the room asked for
    // must cover the longest row. The last column is added separately because its length depends
    // on to_level.
    char* const start = out.Room(kTableRowRoom + would_go.size());
    char* at = PutGap(PutRight(start, user, 8));
    at = PutGap(PutShownName(at, record, 35));
    at = PutGap(PutRight(at, SecurityLevel(record), 6));
    const DateStamp stamp = GetStamp(record);
    // "none" is padded to the width of a full stamp, so that the AGE column stays in line.
    at = PutGap(stamp.HasDate() ? PutStamp(at, stamp)
                                : PutLeft(at, "none", kStampTextSize));
    at = PutGap(PutRight(at, age, 6));
    std::memcpy(at, would_go.data(), would_go.size());
    out.Commit(EndRow(start, at + would_go.size()));
  }
  // Three numbers of at most 20 bytes and the name, the date, the gaps
  // between the six columns and the line end.
  static constexpr size_t kTableRowRoom =
      3 * kMaxDecimalLength + kShownNameRoom + kStampTextSize + 5 * 2 + 1;

  // Made in the same room row after row.
  std::string name;
  TsvLine tsv;

  void DataRow(int64_t user, const UserRecord& record, int16_t age) {
    ShownName(record, &name);
    char stamp[kStampTextSize];
    const std::string_view date = StampText(GetStamp(record), stamp);
    const char* action = restamp ? "restamp" : "clear";
    if (r.format == Format::kTsv) {
      // The line object is kept between rows, so the last row's fields have to go first.
      tsv.Clear();
      out.Put(tsv.Field(user)
                  .Field(name)
                  .Field(SecurityLevel(record))
                  .Field(date)
                  .Field(age)
                  .Field(r.to_level)
                  .Field(action)
                  .Finish());
      return;
    }
    // The separator goes before a row, not after it, so the array never ends in a comma: two rows
    // give "[\n{...},\n{...}".
    out.Put(lowered == 0 ? "\n" : ",\n");
    out.Put(JsonRow()
                .Number("user", user)
                .Text("name", name)
                .Number("level", SecurityLevel(record))
                .TextOrNull("date", date)
                .Number("age", age)
                .Number("to_level", r.to_level)
                .Text("action", action)
                .Done());
  }
};

// Uses the date alone, padded with zeros: year 1993, month 3, day 31 gives "1993-03-31".
std::string IsoDate(const ClockReading& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

}  // namespace

int PreviewReport(const ReportRequest& r, const ReportSettings& settings,
                  const ClockReading& night, ReportContext& ctx) {
  std::unique_ptr<File> users;
  // The helper has already reported the reason, and nothing has been put out yet, so the status is
  // all that is left to return.
  if (!OpenUsersReadOnly(ctx, &users)) return kReportFailed;
  Output& out = *ctx.out;
  const bool restamp = settings.record.replace_stamp != 0;
  const std::string settings_source =
      settings.found ? kSettingsFileName : "defaults";

  if (r.format == Format::kTable) {
    // These widths must match those in TableRow, or the headings drift away from their columns.
    out.Put(TableLine()
                .Right("USER", 8)
                .Left("NAME", 35)
                .Right("LEVEL", 6)
                .Left("DATE", 19)
                .Right("AGE", 6)
                .Last("WOULD GO")
                .Done());
  } else if (r.format == Format::kTsv) {
    // Seven names in the order in which DataRow chains its fields; a change to one needs the same
    // change in the other.
    out.Put("user\tname\tlevel\tdate\tage\tto_level\taction\n");
  } else {
    std::string text = JsonRow()
                           .Text("night", IsoDate(night))
                           .Number("from_level", r.from_level)
                           .Number("to_level", r.to_level)
                           .Number("days", r.days)
                           .Text("settings", settings_source)
                           .Done();
    text.pop_back();  // the closing brace: the rows and summary follow
    out.Put(text);
    // Continues the object opened above, which ends up as
    // {"night":...,"rows":[...],"summary":{...}}.
    out.Put(",\"rows\":[");
  }

  Preview preview(r, night, restamp, out);
  int64_t in_file = 0;
  if (!ScanUsers(*users, ctx, &in_file,
                 [&preview, rule = preview.rule](int64_t index,
                                                 const UserRecord& record) {
                   // The rule copied in, to stay in registers.
                   const LapseTest t = TestLapse(rule, record);
                   // Rows go out during the scan and are not collected first, so memory does not
                   // grow with the number of lapsed users.
                   if (t.at_level) preview.AtLevel(index, record, t);
                 })) {
    return kReportFailed;
  }

  // TSV matches neither branch and gets no summary: its output is the header and the rows.
  if (r.format == Format::kTable) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "\n%lld users in the file, %lld at level %d, %lld would be "
                  "lowered (night of %s).\n",
                  static_cast<long long>(in_file),
                  static_cast<long long>(preview.at_level), r.from_level,
                  static_cast<long long>(preview.lowered),
                  IsoDate(night).c_str());
    out.Put(line);
    out.Put(
        settings.found
            ? "Settings: KELVOR.DAT.\n"
            : "Settings: KELVOR.DAT is not there; the defaults are used.\n");
  } else if (r.format == Format::kJson) {
    // With no rows the array closes on the same line as "[]"; otherwise the bracket gets a line of
    // its own.
    out.Put(preview.lowered == 0 ? "]" : "\n]");
    out.Put(",\"summary\":");
    out.Put(JsonRow()
                .Number("users_in_file", in_file)
                .Number("at_from_level", preview.at_level)
                .Number("would_be_lowered", preview.lowered)
                .Done());
    // Stands in for the brace that was popped off the header object.
    out.Put("}\n");
  }
  return kReportOk;
}

}  // namespace kelvor
