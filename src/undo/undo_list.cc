// list: the journal's runs, newest first, and the journals kept aside.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/format_writer.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "undo/undo.h"
#include "undo/undo_verbs.h"

namespace kelvor {
namespace {

struct ListRow {
  long run = 0;
  const JournalRun* journal_run = nullptr;
  std::string started;
  std::string started_minutes;  // the table's: seconds are not read there
  std::string numbers;          // the table's: the run's numbers in one
  long undone_by = 0;           // 0: none
};

MaybeNumber If(bool has, long long value) { return MaybeNumber{has, value}; }

// "20 10 30" for a night, "level 20" for the utility, none for an undo:
// one column for what four would take, so that a row fits 80 columns.
std::string NumbersText(const RunStart& s) {
  char text[48] = "";
  if (s.kind == RunKind::kNight) {
    std::snprintf(text, sizeof text, "%d %d %d", s.from_level, s.to_level,
                  s.days);
  } else if (s.kind == RunKind::kUtility) {
    std::snprintf(text, sizeof text, "level %d", s.level);
  }
  return text;
}

// The table shows the run's numbers in one column and its start to the
// minute; TSV and JSON have every field whole.
constexpr auto kListColumns = MakeColumns<ListRow>(
    Column{"RUN", "run", 3, [](const ListRow& r) { return Number{r.run}; }},
    Column{"KIND", "kind", 7,
           [](const ListRow& r) {
             return Text{RunKindName(r.journal_run->start.kind)};
           }},
    Column{"STARTED", nullptr, 16,
           [](const ListRow& r) { return Text{r.started_minutes}; }},
    Column{nullptr, "started", 0,
           [](const ListRow& r) { return Text{r.started}; }},
    Column{"FROM TO DAYS", nullptr, 16,
           [](const ListRow& r) { return MaybeText{r.numbers}; }, "-"},
    Column{nullptr, "from_level", 0,
           [](const ListRow& r) {
             const RunStart& s = r.journal_run->start;
             return If(s.kind == RunKind::kNight, s.from_level);
           }},
    Column{nullptr, "to_level", 0,
           [](const ListRow& r) {
             const RunStart& s = r.journal_run->start;
             return If(s.kind == RunKind::kNight, s.to_level);
           }},
    Column{nullptr, "days", 0,
           [](const ListRow& r) {
             const RunStart& s = r.journal_run->start;
             return If(s.kind == RunKind::kNight, s.days);
           }},
    Column{nullptr, "level", 0,
           [](const ListRow& r) {
             const RunStart& s = r.journal_run->start;
             return If(s.kind == RunKind::kUtility, s.level);
           }},
    Column{"CHANGED", "changed", 7,
           [](const ListRow& r) {
             return Number{static_cast<long long>(r.journal_run->entry_count)};
           }},
    Column{
        "ENDED", "ended", 10,
        [](const ListRow& r) { return Text{RunEndName(r.journal_run->end)}; }},
    Column{"UNDONE BY", "undone_by", kLastColumn,
           [](const ListRow& r) { return If(r.undone_by != 0, r.undone_by); },
           "-"});

}  // namespace

std::string StartedText(const ClockReading& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                t.year % 10000, t.month % 100, t.day % 100, t.hour % 100,
                t.minute % 100, t.second % 100);
  return text;
}

std::vector<std::string> KeptAsideJournals(Env& env) {
  std::vector<std::string> names;
  for (int n = 1; n <= 99; ++n) {
    std::unique_ptr<File> file;
    const std::string name = KeptAsideName(n);
    if (!env.Open(name, OpenMode::kRead, &file).ok()) break;
    names.push_back(name);
  }
  return names;
}

int ListRuns(const UndoRequest&, FormatWriter& writer, VerbContext& ctx) {
  Journal journal;
  std::string damage;
  if (!ReadUndoJournal(ctx, 0, &journal, &damage)) return kVerbFailed;
  const std::vector<std::string> kept = KeptAsideJournals(*ctx.env);
  const std::string shown = ShownPath(ctx.host_path(kJournalFileName));

  writer.Begin(kListColumns, {{"journal", shown}});
  const size_t count = journal.runs.size();
  for (size_t i = 0; i < count; ++i) {
    const JournalRun& run = journal.runs[count - 1 - i];
    ListRow row;
    row.run = static_cast<long>(run.start.serial);
    row.journal_run = &run;
    row.started = StartedText(run.start.started);
    row.started_minutes = row.started.substr(0, 16);
    row.numbers = NumbersText(run.start);
    // The newest undo that took this run back.
    for (size_t k = count - 1; k > count - 1 - i; --k) {
      const RunStart& later = journal.runs[k].start;
      if (later.kind == RunKind::kUndo && later.restores == run.start.serial) {
        row.undone_by = static_cast<long>(later.serial);
        break;
      }
    }
    writer.WriteRow(kListColumns, row);
  }
  // The count and the names kept aside, each said once: a member of the
  // JSON summary and the table's words for it.
  Summary summary;
  const std::string in_journal = " run(s) in the journal " + shown + ".\n";
  const std::string no_journal = "No journal: " + shown + " is not there.\n";
  if (journal.exists) {
    summary.Count("runs", static_cast<long long>(count), in_journal);
  } else {
    summary.Fact({"runs", static_cast<long long>(count)}, no_journal);
  }
  std::string kept_lines;
  for (const std::string& name : kept) {
    kept_lines += "A journal that could not be read was kept aside as " +
                  ShownPath(ctx.host_path(name)) + ".\n";
  }
  summary.Fact({"kept_aside", static_cast<long long>(kept.size())}, kept_lines);
  writer.End(summary);
  return kVerbOk;
}

}  // namespace kelvor
