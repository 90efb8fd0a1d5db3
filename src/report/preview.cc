// preview: the users tonight's run would lower, found by the night's own
// walk and rule over a file opened for reading only.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "maintenance/lapse_rule.h"
#include "report/night_check.h"
#include "report/report_verbs.h"
#include "report/user_scan.h"
#include "text/convert_number.h"

namespace kelvor {
namespace {

// What the night would do to every user it lowers.
struct Verdict {
  int16_t to_level;
  const char* action;    // "restamp" or "clear"
  std::string would_go;  // the table's words for both: "to 10, cleared"
};

struct PreviewRow {
  int64_t user;  // numbered from 1
  const UserRecord& record;
  int16_t age;  // in days, as the rule counts them
  const Verdict& verdict;
};

// The table says what the night would do in one column; TSV and JSON give
// the level and the action apart. The table fits the 80 columns of the
// terminal the night needs ("to 100, restamped" and all): a longer name is
// cut there, never in TSV or JSON.
constexpr int kPreviewNameColumns = 20;
constexpr auto kPreviewColumns = MakeColumns<PreviewRow>(
    Column{"USER", "user", 7,
           [](const PreviewRow& r) { return Number{r.user}; }},
    Column{"NAME", "name", kPreviewNameColumns,
           [](const PreviewRow& r) { return RecordName{&r.record}; }},
    Column{"LEVEL", "level", 5,
           [](const PreviewRow& r) { return Number{SecurityLevel(r.record)}; }},
    Column{"DATE", "date", 16,
           [](const PreviewRow& r) { return Stamp{GetStamp(r.record)}; },
           "none"},
    Column{"AGE", "age", 5, [](const PreviewRow& r) { return Number{r.age}; }},
    Column{"WOULD GO", nullptr, kLastColumn,
           [](const PreviewRow& r) { return Text{r.verdict.would_go}; }},
    Column{nullptr, "to_level", 0,
           [](const PreviewRow& r) { return Number{r.verdict.to_level}; }},
    Column{nullptr, "action", 0,
           [](const PreviewRow& r) { return Text{r.verdict.action}; }});

struct Preview {
  const Verdict& verdict;
  FormatWriter& writer;
  // Counts users at from_level whether lapsed or not, so lowered can never exceed it.
  int64_t at_level = 0;
  int64_t lowered = 0;

  // A user who meets the rule's level clause: out of the walk's own loop, which
  // tests a million users for a few of them.
  void AtLevel(int64_t index, const UserRecord& record, LapseTest t) {
    ++at_level;
    if (!t.lapsed) return;
    writer.WriteRow(kPreviewColumns,
                    PreviewRow{index + 1, record, t.age, verdict});
    ++lowered;
  }
};

// A word the night reads as it stands: a sign and digits whose value the
// low 16 bits keep.
bool PlainNumber(const std::string& word, int16_t read) {
  size_t i = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
  if (i == word.size() || word.size() - i > 6) return false;
  for (size_t j = i; j < word.size(); ++j) {
    if (word[j] < '0' || word[j] > '9') return false;
  }
  return std::stol(word) == read;
}

// "Read as the night reads them: FROM '0x1e' as 0, DAYS '3O' as 3.\n",
// or nothing where every word is a plain number.
std::string HowRead(const ReportRequest& r) {
  static constexpr const char* kNames[] = {"FROM", "TO", "DAYS"};
  const int16_t read[] = {r.from_level, r.to_level, r.days};
  std::string said;
  for (size_t i = 0; i < 3; ++i) {
    if (PlainNumber(r.words[i], read[i])) continue;
    said += said.empty() ? "Read as the night reads them: " : ", ";
    said += std::string(kNames[i]) + " '" + EscapedWord(r.words[i]) + "' as " +
            Decimal(read[i]);
  }
  return said.empty() ? said : said + ".\n";
}

// What the night does to the users it takes, in the summary's words: a
// move up is no lowering.
std::string WouldGo(const ReportRequest& r) {
  if (r.to_level < r.from_level) return "would be lowered";
  if (r.to_level > r.from_level) {
    return "would go to level " + Decimal(r.to_level);
  }
  return "would stay at level " + Decimal(r.to_level);
}

// Uses the date alone, padded with zeros: year 1993, month 3, day 31 gives "1993-03-31".
std::string IsoDate(const ClockReading& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

int PreviewReport(const ReportRequest& r, const ReportSettings& settings,
                  const ClockReading& night, FormatWriter& writer,
                  VerbContext& ctx) {
  std::unique_ptr<File> users;
  if (!OpenUsersReadOnly(ctx, &users)) return kVerbFailed;
  const bool restamp = settings.record.replace_stamp != 0;
  const Verdict verdict{
      r.to_level, restamp ? "restamp" : "clear",
      "to " + Decimal(r.to_level) + (restamp ? ", restamped" : ", cleared")};
  const std::string night_date = IsoDate(night);

  writer.Begin(kPreviewColumns,
               {{"night", night_date},
                {"from_level", r.from_level},
                {"to_level", r.to_level},
                {"days", r.days},
                {"settings", settings.found ? kSettingsFileName : "defaults"}});
  Preview preview{verdict, writer};
  const LapseRule rule = MakeLapseRule(r.from_level, r.days, night);
  int64_t in_file = 0;
  if (!ScanUsers(*users, ctx, &in_file,
                 [&preview, rule](int64_t index, const UserRecord& record) {
                   // The rule copied in, to stay in registers.
                   const LapseTest t = TestLapse(rule, record);
                   if (t.at_level) preview.AtLevel(index, record, t);
                 })) {
    return kVerbFailed;
  }

  // The rule's list stands, but a night that stops before its first
  // record changes none of them: said first, in the night's own words.
  const std::string blocked_by = CheckNight(ctx).blocked_by;
  // TSV has no summary: standard error says it, with status 0.
  if (!blocked_by.empty() && !writer.HasSummary()) {
    ctx.notice = (ctx.notice.empty() ? "" : ctx.notice + "; ") +
                 "this night would change nobody: " + blocked_by;
  }
  const std::string blocked_line =
      blocked_by.empty()
          ? ""
          : "This night would change nobody: " + blocked_by + ".\n";
  writer.End(
      Summary()
          .Count("users_in_file", in_file, " users in the file, ")
          .Count("at_from_level", preview.at_level,
                 " " + LevelClauseWords(rule) + ", ")
          .Count("would_be_lowered", preview.lowered,
                 " " + WouldGo(r) + " (night of " + night_date + ").\n")
          .FactFirst(Member::TextOrNull("blocked_by", blocked_by), blocked_line)
          .Words(HowRead(r))
          .Words(settings.found ? "Settings: KELVOR.DAT.\n"
                                : "Settings: KELVOR.DAT is not there; the "
                                  "defaults are used.\n"));
  return kVerbOk;
}

// "YYYY-MM-DD" of a date the calendar has (years 1 to 9999).
bool ParseIsoDate(const std::string& text, ClockReading* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !AllDigits(std::string_view(text).substr(0, 4)) ||
      !AllDigits(std::string_view(text).substr(5, 2)) ||
      !AllDigits(std::string_view(text).substr(8, 2))) {
    return false;
  }
  const int y = std::stoi(text.substr(0, 4));
  const int m = std::stoi(text.substr(5, 2));
  const int d = std::stoi(text.substr(8, 2));
  const std::chrono::year_month_day ymd{std::chrono::year{y},
                                        std::chrono::month{unsigned(m)},
                                        std::chrono::day{unsigned(d)}};
  if (y < 1 || !ymd.ok()) return false;
  *date = ClockReading{y, m, d, 0, 0, 0};
  return true;
}

// FROM TO DAYS, and the date of --as-of.
std::string PreviewWords(const ReportVerb&,
                         const std::vector<std::string>& given,
                         const std::string* as_of, ReportRequest* r) {
  if (given.size() != 3) {
    return "preview needs three numbers, FROM TO DAYS, as the night"
           " takes them (preview 20 10 30); " +
           Decimal(static_cast<long long>(given.size())) + " given";
  }
  // The night's own conversion: leading blanks, a sign, digits, the low
  // 16 bits; words without digits are 0.
  r->from_level = ConvertNumber(given[0].c_str());
  r->to_level = ConvertNumber(given[1].c_str());
  r->days = ConvertNumber(given[2].c_str());
  r->words = {given[0], given[1], given[2]};
  if (as_of != nullptr) {
    if (!ParseIsoDate(*as_of, &r->as_of)) {
      return std::string("--as-of: a date as YYYY-MM-DD, not '") +
             EscapedWord(*as_of) + "'";
    }
    r->has_as_of = true;
  }
  return "";
}

int RunPreview(const ReportRequest& r, FormatWriter& writer, VerbContext& ctx) {
  ReportSettings settings;
  if (!ReadReportSettings(writer, ctx, &settings)) return kVerbFailed;
  const ClockReading night = r.has_as_of ? r.as_of : ctx.env->Now();
  return PreviewReport(r, settings, night, writer, ctx);
}

}  // namespace

const ReportVerb kPreviewVerb = {
    .name = "preview",
    .usage = " FROM TO DAYS [--as-of YYYY-MM-DD]",
    .help =
        "the users \"kelvor FROM TO DAYS\" would lower if it ran now\n"
        "(or on the night of --as-of)",
    .own_option = "--as-of",
    .asks_terminal = false,
    .words = PreviewWords,
    .run = RunPreview,
};

}  // namespace kelvor
