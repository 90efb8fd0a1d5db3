// restore RUN: every record the run changed gets the fields it changed
// back, where they still hold what the run wrote; a record the BBS or a
// later run changed since is left alone. The restore is itself a run in
// the journal, so that it can be taken back in turn.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/failure_text.h"
#include "journal/journal_writer.h"
#include "settings/settings.h"
#include "undo/restore_log.h"
#include "undo/undo_verbs.h"
#include "userfile/user_file.h"
#include "userfile/user_walk.h"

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

// The entries one journal write and one pass of fresh reads take.
constexpr size_t kEntriesPerChunk = 832;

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

void PutBack(const JournalEntry& e, UserRecord* r) {
  if ((e.fields & kLevelField) != 0) SetSecurityLevel(r, e.old_level);
  if ((e.fields & kStampField) != 0) SetStamp(r, e.old_stamp);
}

std::string UserText(int64_t user) {
  char text[32];
  std::snprintf(text, sizeof text, "user #%lld", static_cast<long long>(user));
  return text;
}

}  // namespace

int RestoreRun(const UndoRequest& r, FormatWriter& writer, VerbContext& ctx) {
  Env& env = *ctx.env;
  SettingsRecord settings;
  bool found = false;
  if (const IoStatus s = ReadSettings(env, &settings, &found); !s.ok()) {
    NoteFailure(ctx, s.ToString());
    return kVerbFailed;
  }
  // The night's lock: a restore beside a running night would race it for
  // the same records. A folder without KELVOR.DAT has no night to race.
  std::unique_ptr<FileLock> lock;
  if (const IoStatus s = env.LockFile(kSettingsFileName, &lock);
      !s.ok() && s.op() == FileOp::kLock &&
      (s.error() == EWOULDBLOCK || s.error() == EAGAIN)) {
    NoteFailure(
        ctx, AnotherKelvorRunning(ShownPath(ctx.host_path(kSettingsFileName))));
    return kVerbFailed;
  }

  // The run's number is its serial: one read keeps its entries.
  Journal journal;
  std::string damage;
  const uint32_t serial = r.run;
  if (!ReadUndoJournal(ctx, serial, &journal, &damage)) return kVerbFailed;
  const std::string shown_journal = ShownPath(ctx.host_path(kJournalFileName));
  const JournalRun* kept = FindRun(journal, serial);
  if (kept == nullptr) {
    NoteFailure(ctx, NoSuchRunText(serial, journal, shown_journal));
    return kVerbFailed;
  }
  if (!RunFitsJournal(ctx, journal, *kept)) return kVerbFailed;
  const JournalRun& run = *kept;

  const StartTime start = ReadStartTime(env);
  RestoreLog log;
  if (!r.dry_run && !log.Open(env, settings)) {
    NoteFailure(ctx, "change log " + FailureText(log.failure(), log.path()) +
                         " (set its path with kelvor CONFIG)");
    return kVerbFailed;
  }
  std::unique_ptr<File> users;
  // A dry run changes nothing, not even a time stamp: read only.
  const IoStatus opened = r.dry_run
                              ? env.Open(kUserFileName, OpenMode::kRead, &users)
                              : OpenUserFile(env, &users);
  if (!opened.ok()) {
    NoteFailure(ctx, opened.ToString());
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
  bool logged =
      r.dry_run || log.Header(start.today_text, RestoredRunOf(run.start));

  long restored = 0, changed_since = 0, as_before = 0;
  std::string failure;     // what stopped the restore, for standard error
  int64_t stopped_at = 0;  // the user it stopped at, 0 for none
  bool stopped_by_signal = false;
  std::vector<RestoreRow> rows;
  std::vector<JournalEntry> back;
  const std::vector<JournalEntry>& entries = run.entries;
  for (size_t first = 0; first < entries.size() && failure.empty() && logged;
       first += kEntriesPerChunk) {
    const size_t end = std::min(entries.size(), first + kEntriesPerChunk);
    rows.clear();
    back.clear();
    for (size_t i = first; i < end; ++i) {
      const JournalEntry& e = entries[i];
      RestoreRow row;
      row.user = static_cast<int64_t>(e.index) + 1;
      bool whole = false;
      const IoStatus s = ReadRecordAt(*users, static_cast<int64_t>(e.index),
                                      &row.record, &whole);
      if (!s.ok() || !whole) {
        failure = FailureText(
            s.ok() ? IoStatus::Refused(EIO,
                                       "the file no longer holds the "
                                       "whole record",
                                       {})
                   : s,
            ctx.host_path(kUserFileName),
            "read failed at " + UserText(row.user));
        stopped_at = row.user;
        break;
      }
      row.to_level = (e.fields & kLevelField) != 0 ? e.old_level
                                                   : SecurityLevel(row.record);
      row.to_date =
          (e.fields & kStampField) != 0 ? e.old_stamp : GetStamp(row.record);
      if (HoldsFields(e, row.record, e.old_level, e.old_stamp)) {
        row.action = Action::kAsBefore;
      } else if (HoldsFields(e, row.record, e.new_level, e.new_stamp)) {
        row.action = Action::kRestore;
        back.push_back(ReversedEntry(e));
        SetEntryName(row.record, &back.back());
      } else {
        row.action = Action::kChangedSince;
      }
      rows.push_back(row);
    }
    // No change without its way back: the chunk's entries first.
    if (!r.dry_run && !back.empty()) {
      if (const IoStatus s = undo_journal.Write(back); !s.ok()) {
        failure =
            "undo journal " +
            FailureText(
                s, ctx.host_path(kJournalFileName),
                "not written before " +
                    UserText(static_cast<int64_t>(back.front().index) + 1) +
                    " was restored");
        stopped_at = static_cast<int64_t>(back.front().index) + 1;
        break;
      }
    }
    for (size_t k = 0; k < rows.size(); ++k) {
      RestoreRow& row = rows[k];
      const JournalEntry& e = entries[first + k];
      if (row.action == Action::kRestore && !r.dry_run) {
        if (env.StopRequested()) {
          stopped_by_signal = true;
          stopped_at = row.user;
          failure = StopText() + " at " + UserText(row.user);
          break;
        }
        UserRecord before;
        UserRecord fresh;
        IoStatus s;
        const ChangeResult result = ChangeRecord(
            *users, static_cast<int64_t>(e.index), &fresh,
            [&](const UserRecord& now) {
              before = now;
              return HoldsFields(e, now, e.new_level, e.new_stamp);
            },
            [&](UserRecord* now) { PutBack(e, now); }, &s);
        if (result == ChangeResult::kReadFailed ||
            result == ChangeResult::kWriteFailed) {
          failure = FailureText(s, ctx.host_path(kUserFileName),
                                std::string(result == ChangeResult::kReadFailed
                                                ? "read failed at "
                                                : "write failed at ") +
                                    UserText(row.user));
          stopped_at = row.user;
          break;
        }
        row.record = before;
        if (result == ChangeResult::kNoLongerDue) {
          row.action = Action::kChangedSince;
        } else {
          row.action = Action::kRestored;
          char name[kMaxNameLength + 1];
          NameText(before, name);
          logged = log.User(static_cast<long>(row.user), name, row.to_level,
                            SecurityLevel(before), row.to_date);
        }
      }
      switch (row.action) {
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
      if (r.format == Format::kTable) {
        row.day = DayText(GetStamp(row.record));
        row.to_day = DayText(row.to_date);
      }
      writer.WriteRow(kRestoreColumns, row);
      if (!logged) {
        // The record is written; no further one may go unlogged.
        stopped_at = row.user + 1;
        break;
      }
    }
  }

  bool ok = failure.empty() && logged;
  const IoStatus ended = undo_journal.End(ok                  ? RunEnd::kDone
                                          : stopped_by_signal ? RunEnd::kStopped
                                                              : RunEnd::kFailed,
                                          static_cast<uint32_t>(restored));
  if (!ended.ok() && failure.empty()) {
    failure = "undo journal " +
              FailureText(ended, ctx.host_path(kJournalFileName), "not closed");
  }
  if (!r.dry_run) {
    if (stopped_at != 0 && logged) log.StoppedAt(static_cast<long>(stopped_at));
    log.Trailer(restored);
    if (!log.Close() && logged) logged = false;
    if (!logged && failure.empty()) {
      failure = "change log " +
                FailureText(log.failure(), log.path(), "write failed");
    }
  }
  const IoStatus closed = users->Close();
  if (!closed.ok() && failure.empty()) failure = closed.ToString();
  ok = failure.empty();

  // The run on a line of its own and the counts on another, so that the
  // summary, like the table, stays within 80 columns.
  char lines[320];
  const std::string words = RunWords(run.start);
  std::snprintf(lines, sizeof lines,
                "Run %lu, %s:\n%ld %s, %ld changed since, %ld as before.\n%s",
                static_cast<unsigned long>(serial), words.c_str(), restored,
                r.dry_run ? "to restore" : "restored", changed_since, as_before,
                r.dry_run ? "A dry run: nothing was changed.\n" : "");
  writer.End({{r.dry_run ? "to_restore" : "restored", restored},
              {"changed_since", changed_since},
              {"as_before", as_before}},
             lines);
  if (!ok) {
    NoteFailure(ctx, failure);
    return kVerbFailed;
  }
  return kVerbOk;
}

}  // namespace kelvor
