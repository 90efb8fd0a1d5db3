// restore RUN: every record the run changed gets the fields it changed
// back, where they still hold what the run wrote; a record the BBS or a
// later run changed since is left alone. The restore is itself a run in
// the journal, so that it can be taken back in turn.
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "change/engine.h"
#include "changelog/change_log_file.h"
#include "host/clock.h"
#include "host/failure_text.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "runs/run_words.h"
#include "settings/settings.h"
#include "undo/undo_verbs.h"
#include "userfile/user_file.h"

namespace kelvor {
namespace {

// What restore does with one entry's record.
enum class Action { kRestore, kRestored, kChangedSince, kAsBefore };

const char* ActionName(Action a) {
  switch (a) {
    case Action::kRestore:
      return "restore";
    case Action::kRestored:
      return "restored";
    case Action::kChangedSince:
      return "changed since";
    case Action::kAsBefore:
      return "as before";
  }
  return "?";
}

struct RestoreRow {
  int64_t user = 0;
  UserRecord record;  // as it stood before the restore
  int16_t to_level = 0;
  DateStamp to_date;
  Action action = Action::kAsBefore;
  // The table's "YYYY-MM-DD" of the two stamps, "" for none (DayText).
  std::string day, to_day;
};

// The day of a stamp, "" for one without a date: the table shows the day,
// so that a row with a name fits 80 columns; TSV and JSON have the stamp
// to the second.
std::string DayText(DateStamp stamp) {
  char text[kStampTextSize];
  return std::string(text, PutStamp(text, stamp) == text ? 0 : 10);
}

constexpr auto kRestoreColumns = MakeColumns<RestoreRow>(
    Column{"USER", "user", 7,
           [](const RestoreRow& r) { return Number{r.user}; }},
    Column{"NAME", "name", 16,
           [](const RestoreRow& r) { return RecordName{&r.record}; }},
    Column{"LEVEL", "level", 6,
           [](const RestoreRow& r) { return Number{SecurityLevel(r.record)}; }},
    Column{"DATE", nullptr, 10,
           [](const RestoreRow& r) { return MaybeText{r.day}; }, "-"},
    Column{nullptr, "date", 0,
           [](const RestoreRow& r) { return Stamp{GetStamp(r.record)}; }},
    Column{"TO", "to_level", 6,
           [](const RestoreRow& r) { return Number{r.to_level}; }},
    Column{"TO DATE", nullptr, 10,
           [](const RestoreRow& r) { return MaybeText{r.to_day}; }, "-"},
    Column{nullptr, "to_date", 0,
           [](const RestoreRow& r) { return Stamp{r.to_date}; }},
    Column{"ACTION", "action", kLastColumn,
           [](const RestoreRow& r) { return Text{ActionName(r.action)}; }});

RestoredRun RestoredRunOf(const RunStart& s) {
  RestoredRun r;
  r.number = s.serial;
  r.kind = s.kind == RunKind::kNight     ? RestoredRun::kNight
           : s.kind == RunKind::kUtility ? RestoredRun::kUtility
                                         : RestoredRun::kUndo;
  r.started = s.started;
  r.from_level = s.from_level;
  r.to_level = s.to_level;
  r.days = s.days;
  r.level = s.level;
  return r;
}

// "the night of 2027-01-01 04:30:00 (20 10 30)".
std::string RunWords(const RunStart& s) {
  char text[96];
  const std::string when = StartedText(s.started);
  switch (s.kind) {
    case RunKind::kNight:
      std::snprintf(text, sizeof text, "the night of %s (%d %d %d)",
                    when.c_str(), s.from_level, s.to_level, s.days);
      break;
    case RunKind::kUtility:
      std::snprintf(text, sizeof text, "the utility of %s (level %d)",
                    when.c_str(), s.level);
      break;
    case RunKind::kUndo:
      std::snprintf(text, sizeof text, "the undo of %s", when.c_str());
      break;
  }
  return text;
}

std::string UserText(int64_t user) {
  char text[32];
  std::snprintf(text, sizeof text, "user #%lld", static_cast<long long>(user));
  return text;
}

// What a restore alone knows: a record is put back where it still holds
// what the run wrote, by the run's entry reversed; every entry gets its
// row, and every record put back its lines in the change log.
class Restore : public ChangeMode {
 public:
  Restore(const EntryCandidates& entries, const UndoRequest& r,
          FormatWriter& writer, ChangeLog& log)
      : entries_(entries), r_(r), writer_(writer), log_(log) {}

  long restored = 0;
  long changed_since = 0;
  long as_before = 0;

  bool Plan(int64_t slot, const UserRecord& now,
            JournalEntry* e) const override {
    const JournalEntry& run = entries_.EntryAt(slot);
    if (r_.dry_run || !HoldsWhatRunLeft(run, now)) {
      return false;
    }
    *e = ReversedEntry(run);
    return true;
  }
  void Before(int64_t slot, const UserRecord& seen) override {
    const JournalEntry& e = entries_.EntryAt(slot);
    row_.user = static_cast<int64_t>(e.index) + 1;
    row_.to_level =
        (e.fields & kLevelField) != 0 ? e.old_level : SecurityLevel(seen);
    row_.to_date = (e.fields & kStampField) != 0 ? e.old_stamp : GetStamp(seen);
    if (HoldsWhatRunFound(e, seen)) {
      row_.action = Action::kAsBefore;
    } else if (HoldsWhatRunLeft(e, seen)) {
      row_.action = Action::kRestore;
    } else {
      row_.action = Action::kChangedSince;
    }
  }
  bool After(int64_t, const UserRecord& fresh,
             const JournalEntry* written) override {
    row_.record = fresh;
    bool logged = true;
    if (written != nullptr) {
      row_.action = Action::kRestored;
      char name[kMaxNameLength + 1];
      NameText(fresh, name);
      logged = log_.Restored(static_cast<long>(row_.user), name, row_.to_level,
                             SecurityLevel(fresh), row_.to_date);
    } else if (row_.action == Action::kRestore && !r_.dry_run) {
      // Changed between the two reads.
      row_.action = Action::kChangedSince;
    }
    switch (row_.action) {
      case Action::kRestore:
      case Action::kRestored:
        ++restored;
        break;
      case Action::kChangedSince:
        ++changed_since;
        break;
      case Action::kAsBefore:
        ++as_before;
        break;
    }
    if (writer_.ForTheTerminal()) {
      row_.day = DayText(GetStamp(row_.record));
      row_.to_day = DayText(row_.to_date);
    }
    writer_.WriteRow(kRestoreColumns, row_);
    return logged;
  }

 private:
  const EntryCandidates& entries_;
  const UndoRequest& r_;
  FormatWriter& writer_;
  ChangeLog& log_;
  RestoreRow row_;  // the entry in hand
};

}  // namespace

int RestoreRun(const UndoRequest& r, FormatWriter& writer, VerbContext& ctx) {
  Env& env = *ctx.env;
  SettingsRecord settings;
  bool found = false;
  if (const IoStatus s = ReadSettings(env, &settings, &found); !s.ok()) {
    ctx.diag->Report(s.ToString());
    return kVerbFailed;
  }
  // The night's lock: a restore beside a running night would race it for
  // the same records. A folder without KELVOR.DAT has no night to race.
  std::unique_ptr<FileLock> lock;
  if (IoStatus s; !TakeFolderLock(env, &lock, &s)) {
    ctx.diag->Report(
        AnotherKelvorRunning(ShownPath(ctx.host_path(kSettingsFileName))));
    return kVerbFailed;
  }

  // The run's number is its serial. Its entries are read a frame at a
  // time, once to see that they fit the run and once to restore them.
  Journal journal;
  std::string damage;
  const uint32_t serial = r.run;
  if (!ReadUndoJournal(ctx, 0, &journal, &damage)) return kVerbFailed;
  const std::string shown_journal = ShownPath(ctx.host_path(kJournalFileName));
  const JournalRun* kept = FindRun(journal, serial);
  if (kept == nullptr) {
    ctx.diag->Report(NoSuchRunText(serial, journal, shown_journal));
    return kVerbFailed;
  }
  if (!RunFitsJournal(ctx, journal, *kept)) return kVerbFailed;
  const JournalRun& run = *kept;
  // Opened before this restore's own run may write the journal anew.
  RunEntryReader entries;
  if (const IoStatus s = entries.Open(env, kJournalFileName, journal, run);
      !s.ok()) {
    ctx.diag->Report(
        JournalLine(FailureText(s, ctx.host_path(kJournalFileName))));
    return kVerbFailed;
  }

  const StartTime start = ReadStartTime(env);
  ChangeLog log;
  // Only a night makes the log's file with logging off; a restore then
  // leaves the folder as it found it.
  if (!r.dry_run && settings.log_changes != 0) log.Open(env, settings);
  if (log.could_not_open()) {
    ctx.diag->Report(LogOpenFailed(FailureText(log.failure(), log.path())));
    return kVerbFailed;
  }
  std::unique_ptr<File> users;
  // A dry run changes nothing, not even a time stamp: read only.
  const IoStatus opened = r.dry_run
                              ? env.Open(kUserFileName, OpenMode::kRead, &users)
                              : OpenUserFile(env, &users);
  if (!opened.ok()) {
    ctx.diag->Report(opened.ToString());
    return kVerbFailed;
  }

  RunStart undo;
  undo.kind = RunKind::kUndo;
  undo.started = start.now;
  undo.restores = serial;
  JournalWriter undo_journal(env, undo);
  const std::string started = StartedText(run.start.started);
  writer.Begin(kRestoreColumns, {{"run", static_cast<long long>(serial)},
                                 {"kind", RunKindName(run.start.kind)},
                                 {"started", started}});
  bool logged = r.dry_run ||
                log.RestoreHeader(start.today_text, RestoredRunOf(run.start));

  std::string failure;     // what stopped the restore, for standard error
  int64_t stopped_at = 0;  // the user it stopped at, 0 for none
  EntryCandidates candidates(*users, [&entries](std::vector<JournalEntry>* p) {
    return entries.Next(p);
  });
  Restore restore(candidates, r, writer, log);
  ChangeRun walk;
  if (logged) {
    UserRecord fresh;
    ChangeEngine engine(env, *users, r.dry_run ? nullptr : &undo_journal,
                        &fresh);
    walk = engine.Run(candidates, restore);
  }
  if (walk.stop != ChangeStop::kDone) stopped_at = walk.at_user;
  const std::string user_file = ctx.host_path(kUserFileName);
  switch (walk.stop) {
    case ChangeStop::kDone:
      break;
    case ChangeStop::kEnded:  // the log failed; said below
      logged = false;
      break;
    case ChangeStop::kReadFailed:
      failure = FailureText(walk.status, user_file,
                            "read failed at " + UserText(walk.at_user));
      break;
    case ChangeStop::kWriteFailed:
      failure = FailureText(walk.status, user_file,
                            "write failed at " + UserText(walk.at_user));
      break;
    case ChangeStop::kJournalFailed:
      failure = JournalLine(FailureText(
          walk.status, ctx.host_path(kJournalFileName),
          "not written before " + UserText(walk.at_user) + " was restored"));
      break;
    case ChangeStop::kStopped:
      failure = StopText() + " at " + UserText(walk.at_user);
      break;
  }
  const long restored = restore.restored;
  if (!r.dry_run) {
    if (stopped_at != 0 && logged) log.StoppedAt(static_cast<long>(stopped_at));
    log.RestoreTrailer(restored);
    if (!log.Close() && logged) logged = false;
    if (!logged && failure.empty()) {
      failure = ChangeLogLine(
          FailureText(log.failure(), log.path(),
                      log.failed_user() != 0
                          ? "write failed at " + UserText(log.failed_user())
                          : std::string("write failed")));
    }
  }
  // How the run ended is known only once its log is closed: a restore
  // whose trailer failed did not end as done.
  const IoStatus ended =
      undo_journal.End(failure.empty()                     ? RunEnd::kDone
                       : walk.stop == ChangeStop::kStopped ? RunEnd::kStopped
                                                           : RunEnd::kFailed,
                       static_cast<uint32_t>(restore.restored));
  if (!ended.ok() && failure.empty()) {
    failure = JournalLine(
        FailureText(ended, ctx.host_path(kJournalFileName), "not closed"));
  }
  const IoStatus closed = users->Close();
  if (!closed.ok() && failure.empty()) failure = closed.ToString();
  const bool ok = failure.empty();

  // The run on a line of its own and the counts on another, so that the
  // summary, like the table, stays within 80 columns.
  writer.End(
      Summary()
          .Words("Run " + std::to_string(serial) + ", " + RunWords(run.start) +
                 ":\n")
          .Count(r.dry_run ? "to_restore" : "restored", restored,
                 r.dry_run ? " to restore, " : " restored, ")
          .Count("changed_since", restore.changed_since, " changed since, ")
          .Count("as_before", restore.as_before, " as before.\n")
          .Words(r.dry_run ? "A dry run: nothing was changed.\n" : ""));
  if (!ok) {
    ctx.diag->Report(failure);
    return kVerbFailed;
  }
  return kVerbOk;
}

}  // namespace kelvor
