// log: the change log as records, one per lowered user, with the run it
// belongs to and whether that run was stopped. The file is read twice,
// first to learn which runs ended early, then to print, so that nothing
// but those few flags is held whatever the log's size.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "report/change_log_lines.h"
#include "report/report_verbs.h"

namespace kelvor {
namespace {

std::string LogError(const IoStatus& status, const std::string& host) {
  const std::string path = status.shown_path();
  return "change log " + (path.empty() ? ShownPath(host) : path) + ": " +
         status.reason();
}

struct LogRecord {
  std::optional<std::string> run_date;  // none before the first header
  long user = 0;
  std::string name;  // as shown: UTF-8, control bytes as "?"
  int from_level = 0;
  int to_level = 0;
  const char* action = nullptr;  // "restamp", "clear", or none logged
  bool stopped = false;
};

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
    const LogLineKind kind = ParseLogLine(text).kind;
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

class LogPrinter {
 public:
  LogPrinter(const ReportRequest& r, Output& out) : r_(r), out_(out) {}

  void Head() {
    if (r_.format == Format::kTable) {
      out_.Put(TableLine()
                   .Left("RUN DATE", 10)
                   .Right("USER", 8)
                   .Left("NAME", 35)
                   .Right("FROM", 6)
                   .Right("TO", 6)
                   .Left("ACTION", 7)
                   .Last("RUN")
                   .Done());
    } else if (r_.format == Format::kTsv) {
      out_.Put("run_date\tuser\tname\tfrom_level\tto_level\taction\tstopped\n");
    }
  }

  void Record(const LogRecord& rec) {
    if (r_.user != 0 && rec.user != r_.user) return;
    switch (r_.format) {
      case Format::kTable:
        out_.Put(TableLine()
                     .Left(rec.run_date.value_or("?"), 10)
                     .Right(rec.user, 8)
                     .Left(rec.name, 35)
                     .Right(rec.from_level, 6)
                     .Right(rec.to_level, 6)
                     .Left(rec.action != nullptr ? rec.action : "?", 7)
                     .Last(rec.stopped ? "stopped" : "")
                     .Done());
        break;
      case Format::kTsv:
        out_.Put(TsvLine()
                     .Field(rec.run_date.value_or(""))
                     .Field(rec.user)
                     .Field(rec.name)
                     .Field(rec.from_level)
                     .Field(rec.to_level)
                     .Field(rec.action != nullptr ? rec.action : "")
                     .Field(rec.stopped ? "true" : "false")
                     .Done());
        break;
      case Format::kJson:
        out_.Put(tally.records == 0 ? "\n" : ",\n");
        out_.Put(
            JsonRow()
                .TextOrNull("run_date", rec.run_date.value_or(""))
                .Number("user", rec.user)
                .Text("name", rec.name)
                .Number("from_level", rec.from_level)
                .Number("to_level", rec.to_level)
                .TextOrNull("action", rec.action != nullptr ? rec.action : "")
                .Bool("stopped", rec.stopped)
                .Done());
        break;
    }
    ++tally.records;
  }

  // A line not of the log's form: shown as it stands in the table (unless
  // one user's history was asked for), counted in every format.
  void Other(const std::string& text) {
    ++tally.other_lines;
    if (r_.format == Format::kTable && r_.user == 0) {
      out_.Put(ShownText(text));
      out_.Put('\n');
    }
  }

  Tally tally;

 private:
  const ReportRequest& r_;
  Output& out_;
};

}  // namespace

int LogReport(const ReportRequest& r, const ReportSettings& settings,
              ReportContext& ctx) {
  const std::string name =
      r.has_log_file ? r.log_file : LogPathText(settings.record);
  if (name.empty()) {
    ctx.diag->Report(std::string(kSettingsFileName) +
                     " names no change log; give the log as FILE");
    return kReportFailed;
  }
  const std::string host = ctx.host_path(name);
  const std::string whose = !r.has_log_file && !settings.found
                                ? std::string(" (the default path: ") +
                                      kSettingsFileName + " is not there)"
                                : "";
  std::unique_ptr<File> file;
  if (const IoStatus opened = ctx.env->Open(name, OpenMode::kRead, &file);
      !opened.ok()) {
    ctx.diag->Report(LogError(opened, host) + whose);
    return kReportFailed;
  }
  std::vector<bool> stopped;
  IoStatus read;
  if (!StoppedRuns(*file, &stopped, &read)) {
    ctx.diag->Report(LogError(read, host));
    return kReportFailed;
  }

  Output& out = *ctx.out;
  LogPrinter printer(r, out);
  printer.Head();
  if (r.format == Format::kJson) {
    std::string text = JsonRow().Text("log", ShownPath(host)).Done();
    text.pop_back();  // the closing brace: the rows and summary follow
    out.Put(text);
    out.Put(",\"rows\":[");
  }

  LogLineReader lines(file.get());
  std::string text;
  size_t runs = 0;
  std::optional<std::string> run_date;
  bool run_stopped = false;
  std::optional<LogRecord> pending;  // a lowered user awaiting its stamp line
  auto flush_pending = [&] {
    if (pending) printer.Record(*pending);
    pending.reset();
  };
  while (lines.Next(&text)) {
    const LogLine line = ParseLogLine(text);
    if (pending && (line.kind == LogLineKind::kRestamped ||
                    line.kind == LogLineKind::kCleared)) {
      pending->action =
          line.kind == LogLineKind::kRestamped ? "restamp" : "clear";
      flush_pending();
      continue;
    }
    // A user's first line without its second: the record stands, its
    // stamp action unknown.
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
        pending = std::move(rec);
        break;
      }
      case LogLineKind::kRestamped:  // a stamp line without its user
      case LogLineKind::kCleared:
      case LogLineKind::kOther:
        printer.Other(text);
        break;
      case LogLineKind::kBlank:
      case LogLineKind::kRule:
      case LogLineKind::kStopped:
      case LogLineKind::kTrailer:
        break;
    }
  }
  flush_pending();
  if (!lines.status().ok()) {
    ctx.diag->Report(LogError(lines.status(), host));
    return kReportFailed;
  }

  Tally& t = printer.tally;
  t.runs = static_cast<int64_t>(std::min(runs, stopped.size()));
  for (size_t i = 0; i < static_cast<size_t>(t.runs); ++i) {
    t.stopped_runs += stopped[i] ? 1 : 0;
  }
  if (r.format == Format::kTable) {
    char line[200];
    std::snprintf(
        line, sizeof line,
        "\n%lld run(s), %lld of them stopped; %lld user(s) lowered%s; "
        "%lld line(s) not in the log's form.\n",
        static_cast<long long>(t.runs), static_cast<long long>(t.stopped_runs),
        static_cast<long long>(t.records), r.user != 0 ? " (this user)" : "",
        static_cast<long long>(t.other_lines));
    out.Put(line);
    out.Put("Change log: " + ShownPath(host) + whose + ".\n");
  } else if (r.format == Format::kJson) {
    out.Put(t.records == 0 ? "]" : "\n]");
    out.Put(",\"summary\":");
    out.Put(JsonRow()
                .Number("runs", t.runs)
                .Number("stopped_runs", t.stopped_runs)
                .Number("records", t.records)
                .Number("other_lines", t.other_lines)
                .Done());
    out.Put("}\n");
  }
  return kReportOk;
}

}  // namespace kelvor
