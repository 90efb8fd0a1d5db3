// preview: the users tonight's run would lower, found by the night's own
// walk and rule over a file opened for reading only.
#include "maintenance/lapse_rule.h"
#include "report/report_verbs.h"
#include "report/user_scan.h"

namespace kelvor {
namespace {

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
  std::string would_go;  // the same for every row
  Output& out;
  int64_t users = 0;
  int64_t at_level = 0;
  int64_t lowered = 0;

  void Record(int64_t index, const UserRecord& record) {
    ++users;
    const LapseTest t = TestLapse(rule, record);
    if (!t.at_level) return;
    ++at_level;
    if (t.lapsed) Row(index + 1, record, t.age);
  }

  // Made in the same room row after row: a preview may list a million.
  std::string name;
  TableLine table;
  TsvLine tsv;

  void Row(int64_t user, const UserRecord& record, int16_t age) {
    ShownName(record, &name);
    char stamp[kStampTextSize];
    const std::string_view date = StampText(GetStamp(record), stamp);
    const char* action = restamp ? "restamp" : "clear";
    switch (r.format) {
      case Format::kTable:
        table.Clear();
        out.Put(table.Right(user, 8)
                    .Left(name, 35)
                    .Right(SecurityLevel(record), 6)
                    .Left(date.empty() ? "none" : date, 19)
                    .Right(age, 6)
                    .Last(would_go)
                    .Finish());
        break;
      case Format::kTsv:
        tsv.Clear();
        out.Put(tsv.Field(user)
                    .Field(name)
                    .Field(SecurityLevel(record))
                    .Field(date)
                    .Field(age)
                    .Field(r.to_level)
                    .Field(action)
                    .Finish());
        break;
      case Format::kJson:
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
        break;
    }
    ++lowered;
  }
};

std::string IsoDate(const ClockReading& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

}  // namespace

int PreviewReport(const ReportRequest& r, const ReportSettings& settings,
                  const ClockReading& night, ReportContext& ctx) {
  std::unique_ptr<File> users;
  if (!OpenUsersReadOnly(ctx, &users)) return kReportFailed;
  Output& out = *ctx.out;
  const bool restamp = settings.record.replace_stamp != 0;
  const std::string settings_source =
      settings.found ? kSettingsFileName : "defaults";

  if (r.format == Format::kTable) {
    out.Put(TableLine()
                .Right("USER", 8)
                .Left("NAME", 35)
                .Right("LEVEL", 6)
                .Left("DATE", 19)
                .Right("AGE", 6)
                .Last("WOULD GO")
                .Done());
  } else if (r.format == Format::kTsv) {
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
    out.Put(",\"rows\":[");
  }

  Preview preview(r, night, restamp, out);
  if (!ScanUsers(*users, ctx, [&](int64_t index, const UserRecord& record) {
        preview.Record(index, record);
      })) {
    return kReportFailed;
  }

  if (r.format == Format::kTable) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "\n%lld users in the file, %lld at level %d, %lld would be "
                  "lowered (night of %s).\n",
                  static_cast<long long>(preview.users),
                  static_cast<long long>(preview.at_level), r.from_level,
                  static_cast<long long>(preview.lowered),
                  IsoDate(night).c_str());
    out.Put(line);
    out.Put(
        settings.found
            ? "Settings: KELVOR.DAT.\n"
            : "Settings: KELVOR.DAT is not there; the defaults are used.\n");
  } else if (r.format == Format::kJson) {
    out.Put(preview.lowered == 0 ? "]" : "\n]");
    out.Put(",\"summary\":");
    out.Put(JsonRow()
                .Number("users_in_file", preview.users)
                .Number("at_from_level", preview.at_level)
                .Number("would_be_lowered", preview.lowered)
                .Done());
    out.Put("}\n");
  }
  return kReportOk;
}

}  // namespace kelvor
