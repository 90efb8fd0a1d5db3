// log: the change log as records, one per lowered user, with the run it
// belongs to and whether that run was stopped. The file is read twice,
// first to learn which runs ended early, then to print, so that nothing
// but those few flags is held whatever the log's size.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "changelog/change_log_lines.h"
#include "cli/command_line.h"
#include "host/failure_text.h"
#include "report/report_verbs.h"
#include "runs/run_words.h"

namespace kelvor {
namespace {

// "change log <path>: <reason>".
std::string LogFailure(const IoStatus& status, const std::string& host) {
  return ChangeLogLine(FailureText(status, host));
}

struct LogRecord {
  std::optional<std::string> run_date;  // none before the first header
  long user = 0;
  std::string name;  // as shown: UTF-8, control bytes as "?"
  int from_level = 0;
  int to_level = 0;
  const char* action = nullptr;  // "restamp", "clear", or none logged
  bool restore = false;          // a restore's: its action is "restore"
  bool stopped = false;
  // The user's second line never came: the run was cut while writing his
  // lines, and the last number of his first (the level he came from) may
  // be cut short with them ("From 2" for 20).
  bool cut = false;
};

constexpr auto kLogColumns = MakeColumns<LogRecord>(
    Column{"RUN DATE", "run_date", 10,
           [](const LogRecord& r) {
             // A header always has its date: missing means none read yet.
             return MaybeText{r.run_date ? std::string_view(*r.run_date) : ""};
           },
           "?"},
    Column{"USER", "user", 7,
           [](const LogRecord& r) { return Number{r.user}; }},
    // Cut in the table (never in TSV or JSON), so that a row fits 80
    // columns.
    Column{"NAME", "name", 26, [](const LogRecord& r) { return Text{r.name}; }},
    Column{"FROM", "from_level", 5,
           [](const LogRecord& r) { return Number{r.from_level}; }},
    Column{"TO", "to_level", 5,
           [](const LogRecord& r) { return Number{r.to_level}; }},
    Column{"ACTION", "action", 7,
           [](const LogRecord& r) {
             return MaybeText{r.action != nullptr ? r.action : ""};
           },
           "log cut"},
    Column{"STOPPED", "stopped", kLastColumn,
           [](const LogRecord& r) { return Flag{r.stopped}; }},
    // The table says it in the ACTION column.
    Column{nullptr, "cut", kLastColumn,
           [](const LogRecord& r) { return Flag{r.cut}; }});

struct Tally {
  int64_t runs = 0;
  int64_t stopped_runs = 0;
  int64_t records = 0;
  int64_t other_lines = 0;
};

// Which runs, numbered by their headers, ended early: a stop line, or no
// closing line before the next run or the end (a killed run, or one still
// going).
bool StoppedRuns(File& file, std::vector<bool>* stopped, IoStatus* status) {
  LogLineReader lines(&file);
  std::string text;
  bool closed = true;
  while (lines.Next(&text)) {
    bool restore = false;
    const LogLineKind kind = ParseAnyLogLine(text, &restore).kind;
    if (kind == LogLineKind::kHeader) {
      if (!closed) stopped->back() = true;
      stopped->push_back(false);
      closed = false;
    } else if (!stopped->empty() && kind == LogLineKind::kStopped) {
      stopped->back() = true;
    } else if (kind == LogLineKind::kTrailer) {
      closed = true;
    }
  }
  if (!closed) stopped->back() = true;
  *status = lines.status();
  return status->ok();
}

// The records counted, as changes: one user may be lowered on several
// nights. "3 changes to users", or for one user's history "user #17
// changed twice".
std::string Changes(int64_t records, long user) {
  const long long n = static_cast<long long>(records);
  if (user == 0) {
    return Decimal(n) + (n == 1 ? " change to a user" : " changes to users");
  }
  const std::string who = "user #" + Decimal(user);
  switch (n) {
    case 0:
      return who + " never changed";
    case 1:
      return who + " changed once";
    case 2:
      return who + " changed twice";
    default:
      return who + " changed " + Decimal(n) + " times";
  }
}

// A log that no night has written yet: no rows, and the summary says so.
int NoNightYet(const std::string& shown_log, const std::string& whose,
               FormatWriter& writer, VerbContext& ctx) {
  // TSV has no room for it: standard error says it, with status 0.
  if (!writer.HasSummary()) {
    ctx.notice =
        "no night has logged yet: " + shown_log + " is not there" + whose;
  }
  writer.Begin(kLogColumns, {{"log", shown_log}});
  writer.End(Summary()
                 .Fact({"runs", 0}, "")
                 .Fact({"stopped_runs", 0}, "")
                 .Fact({"records", 0}, "")
                 .Fact({"other_lines", 0}, "")
                 .Words("No night has logged yet: the first night creates the "
                        "change log.\nChange log: " +
                        shown_log + " (not there yet)" + whose + ".\n"));
  return kVerbOk;
}

int LogReport(const ReportRequest& r, const ReportSettings& settings,
              FormatWriter& writer, VerbContext& ctx) {
  const std::string name =
      r.has_log_file ? r.log_file : LogPathText(settings.record);
  if (name.empty()) {
    ctx.diag->Report(std::string(kSettingsFileName) +
                     " names no change log; give the log as FILE");
    return kVerbFailed;
  }
  const std::string host = ctx.host_path(name);
  const std::string whose = !r.has_log_file && !settings.found
                                ? std::string(" (the default path: ") +
                                      kSettingsFileName + " is not there)"
                                : "";
  // The path in KELVOR.DAT is code page 437, as every text of the BBS's
  // files; a FILE given on the command line is the host's own text.
  const std::string shown_log = r.has_log_file ? ShownHostText(ShownPath(host))
                                               : ShownText(ShownPath(host));
  std::unique_ptr<File> file;
  if (const IoStatus opened = ctx.env->Open(name, OpenMode::kRead, &file);
      !opened.ok()) {
    // Before the first night the log is not there but its folder is: an
    // answer, not a failure (a folder that is missing stays one).
    PathFacts facts;
    if (opened.error() == ENOENT && ctx.env->Inspect(name, &facts).ok() &&
        !facts.exists && facts.folder_exists) {
      return NoNightYet(shown_log, whose, writer, ctx);
    }
    ctx.diag->Report(LogFailure(opened, host) + whose);
    return kVerbFailed;
  }
  std::vector<bool> stopped;
  IoStatus read;
  if (!StoppedRuns(*file, &stopped, &read)) {
    ctx.diag->Report(LogFailure(read, host));
    return kVerbFailed;
  }

  writer.Begin(kLogColumns, {{"log", shown_log}});
  Tally t;

  LogLineReader lines(file.get());
  std::string text;
  size_t runs = 0;
  std::optional<std::string> run_date;
  bool run_stopped = false;
  std::optional<LogRecord> pending;  // a lowered user awaiting its stamp line
  auto flush_pending = [&] {
    if (pending && (r.user == 0 || pending->user == r.user)) {
      writer.WriteRow(kLogColumns, *pending);
      ++t.records;
    }
    pending.reset();
  };
  while (lines.Next(&text)) {
    bool restore = false;
    const LogLine line = ParseAnyLogLine(text, &restore);
    if (pending && (line.kind == LogLineKind::kRestamped ||
                    line.kind == LogLineKind::kCleared)) {
      pending->action = pending->restore                       ? "restore"
                        : line.kind == LogLineKind::kRestamped ? "restamp"
                                                               : "clear";
      flush_pending();
      continue;
    }
    // A user's first line without its second: the record stands, cut.
    if (pending) pending->cut = true;
    flush_pending();
    switch (line.kind) {
      case LogLineKind::kHeader:
        run_date = line.run_date;
        // A run begun since the first reading is still going.
        run_stopped = runs < stopped.size() ? stopped[runs] : true;
        ++runs;
        break;
      case LogLineKind::kLowered: {
        LogRecord rec;
        rec.run_date = run_date;
        rec.stopped = run_date.has_value() && run_stopped;
        rec.user = line.user;
        rec.name = ShownText(line.name);
        rec.from_level = line.from_level;
        rec.to_level = line.to_level;
        rec.restore = restore;
        pending = std::move(rec);
        break;
      }
      case LogLineKind::kRestamped:  // a stamp line without its user
      case LogLineKind::kCleared:
      case LogLineKind::kOther:
        // Shown as it stands (unless one user's history was asked for),
        // counted in every format.
        ++t.other_lines;
        if (r.user == 0) writer.PassLine(text);
        break;
      case LogLineKind::kBlank:
      case LogLineKind::kRule:
      case LogLineKind::kStopped:
      case LogLineKind::kTrailer:
        break;
    }
  }
  if (pending) pending->cut = true;
  flush_pending();
  if (!lines.status().ok()) {
    ctx.diag->Report(LogFailure(lines.status(), host));
    return kVerbFailed;
  }

  t.runs = static_cast<int64_t>(std::min(runs, stopped.size()));
  for (size_t i = 0; i < static_cast<size_t>(t.runs); ++i) {
    t.stopped_runs += stopped[i] ? 1 : 0;
  }
  writer.End(
      Summary()
          .Count("runs", t.runs, " run(s), ")
          .Count("stopped_runs", t.stopped_runs, " of them stopped; ")
          .Fact({"records", t.records}, Changes(t.records, r.user) + ".\n")
          .Count("other_lines", t.other_lines,
                 " line(s) not in the log's form.\n")
          .Words("Change log: " + shown_log + whose + ".\n"));
  return kVerbOk;
}

// FILE, and the user of --user.
std::string LogWords(const ReportVerb&, const std::vector<std::string>& given,
                     const std::string* user, ReportRequest* r) {
  if (given.size() > 1) {
    return "unexpected word '" + EscapedWord(given[1]) +
           "' (log takes one FILE at most)";
  }
  r->has_log_file = given.size() == 1;
  if (r->has_log_file) r->log_file = given[0];
  if (user != nullptr && !ParseNumberFrom1(*user, &r->user)) {
    return "--user: a user number from 1, not '" + EscapedWord(*user) + "'";
  }
  return "";
}

int RunLog(const ReportRequest& r, FormatWriter& writer, VerbContext& ctx) {
  ReportSettings settings;
  // The log needs the settings only for its path.
  if (!r.has_log_file && !ReadReportSettings(writer, ctx, &settings)) {
    return kVerbFailed;
  }
  return LogReport(r, settings, writer, ctx);
}

}  // namespace

const ReportVerb kLogVerb = {
    .name = "log",
    .usage = " [FILE] [--user N]",
    .help =
        "the change log (FILE, or the log path in KELVOR.DAT) as\n"
        "records; --user N keeps one user's history",
    .own_option = "--user",
    .asks_terminal = false,
    .words = LogWords,
    .run = RunLog,
};

}  // namespace kelvor
