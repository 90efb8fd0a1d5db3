// The nightly run: every user at FromLevel whose subscription is Days or
// more days old is moved to ToLevel and restamped (or made a
// non-subscriber), on the status screen and into the change log.
#include "maintenance/maintenance_run.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "console/pc_colors.h"
#include "host/diagnostics.h"
#include "host/exit_status.h"
#include "journal/block_journal.h"
#include "journal/journal_writer.h"
#include "maintenance/change_log.h"
#include "maintenance/lapse_rule.h"
#include "maintenance/night_report.h"
#include "maintenance/status_display.h"
#include "screens/status_screen.h"
#include "userfile/user_file.h"
#include "userfile/user_file_report.h"
#include "userfile/user_walk.h"
#include "walk/open_error.h"
#include "walk/progress_bar.h"

namespace kelvor {
namespace {

struct Night {
  Night(Env& env, Console& c, const StartTime& start,
        const SettingsRecord& settings, UserRecord* buffer, File& users,
        ChangeLog& log, JournalWriter& journal, ProgressBar& bar,
        int16_t from_level, int16_t to_level, int16_t days)
      : env(env),
        c(c),
        start(start),
        settings(settings),
        buffer(buffer),
        users(users),
        log(log),
        journal(journal),
        bar(bar),
        from_level(from_level),
        to_level(to_level),
        rule(MakeLapseRule(from_level, days, start.now)) {}

  Env& env;
  Console& c;
  const StartTime& start;
  const SettingsRecord& settings;
  UserRecord* buffer;  // the one record buffer
  File& users;
  ChangeLog& log;
  BlockJournal journal;
  ProgressBar& bar;
  int16_t from_level;
  int16_t to_level;
  LapseRule rule;
  long changed = 0;
  char name[kMaxNameLength + 1] = {};
  IoStatus failure;  // why the fresh read or the write of a record failed
  StatusShows shows{c};
  const UserBlock* in_hand = nullptr;  // the block being walked
  IoStatus journal_failure;    // why the journal could not take a change
  long journal_stop_user = 0;  // the user left unchanged for it

  // A lapsed user's entry: the level and the stamp as they are and as the
  // night writes them.
  JournalEntry EntryOf(const UserRecord& r) const {
    JournalEntry e;
    e.fields = kLevelField | kStampField;
    e.old_level = SecurityLevel(r);
    e.old_stamp = GetStamp(r);
    e.new_level = to_level;
    e.new_stamp =
        settings.replace_stamp != 0 ? PackStamp(start.now) : DateStamp{};
    SetEntryName(r, &e);
    return e;
  }
  bool Plan(const UserRecord& r, JournalEntry* e) const {
    if (!Lapsed(r)) return false;
    *e = EntryOf(r);
    return true;
  }

  bool Lapsed(const UserRecord& r) const { return TestLapse(rule, r).lapsed; }

  // Nearly every user of a night is one the rule passes by, only shown, and
  // a million of them are shown in far less time in bulk than one at a
  // time: runs of them, each up to the user whose bytes draw the next block
  // of the bar, go at once, and every other user goes alone.
  WalkResult Block(const UserBlock& block) {
    in_hand = &block;
    const std::span<const UserRecord> records = block.records;
    for (size_t i = 0; i < records.size();) {
      const int64_t index = block.first_index + static_cast<int64_t>(i);
      std::span<const UserRecord> rest = records.subspan(i);
      const uint64_t unseen = RecordsBeforeNextBlock(bar, kUserRecordSize);
      if (unseen < rest.size()) rest = rest.first(static_cast<size_t>(unseen));
      const size_t run = shows.SkippedRun(
          rest, [this](const UserRecord& r) { return PassesBy(rule, r); });
      if (run == 0) {
        const WalkResult one = HandleOneByOne(
            env, index, records.subspan(i, 1),
            [this](int64_t at, const UserRecord& r) { return Record(at, r); });
        if (one.end != WalkEnd::kDone) return one;
        ++i;
        continue;
      }
      // The run is shown whole or not begun.
      if (env.StopRequested()) return {WalkEnd::kStopped, index + 1};
      shows.NoteSkippedRun(static_cast<long>(index) + 1, rest.first(run));
      ProgressAdvance(&bar, c, uint64_t{run} * kUserRecordSize);
      Refresh(c);
      i += run;
    }
    ProgressAdvance(&bar, c, block.trailing_bytes);
    return {};
  }

  RecordStep Record(int64_t index, const UserRecord& record) {
    ProgressAdvance(&bar, c, kUserRecordSize);
    const LapseTest test = TestLapse(rule, record);
    shows.User(static_cast<long>(index) + 1, record, !test.at_level);
    RecordStep step = RecordStep::kNext;
    if (test.lapsed) step = Lower(index);
    Refresh(c);
    return step;
  }

  // The BBS may have changed the record since its block was read: the rule
  // is tested again on a copy read just now, and that copy is written.
  RecordStep Lower(int64_t index) {
    const ChangeResult result = ChangeRecord(
        users, index, buffer,
        [this, index](const UserRecord& r) {
          if (!Lapsed(r)) return false;
          // No change without its way back.
          journal_failure =
              journal.Before(*in_hand, index, EntryOf(r),
                             [this](const UserRecord& u, JournalEntry* e) {
                               return Plan(u, e);
                             });
          return journal_failure.ok();
        },
        [this](UserRecord* r) {
          // The name as read: a long one reaches over the level, which is
          // about to change under it.
          NameText(*r, name);
          SetSecurityLevel(r, to_level);
          if (settings.replace_stamp != 0) {
            StampToday(r, start.now);
          } else {
            StampClear(r);
          }
        },
        &failure);
    switch (result) {
      case ChangeResult::kChanged:
        break;
      case ChangeResult::kNoLongerDue:
        if (!journal_failure.ok()) {
          journal_stop_user = static_cast<long>(index) + 1;
          return RecordStep::kEnd;
        }
        return RecordStep::kNext;
      case ChangeResult::kReadFailed:
        return RecordStep::kReadFailed;
      case ChangeResult::kWriteFailed:
        return RecordStep::kWriteFailed;
    }
    // The record is written: the user is lowered and finished as usual
    // even when the lines fail, but no further change may go unlogged.
    const bool logged =
        log.Lowered(static_cast<long>(index) + 1, name, to_level, from_level,
                    settings.replace_stamp != 0, start.today_text);
    shows.Lowered();
    ++changed;
    return logged ? RecordStep::kNext : RecordStep::kEnd;
  }
};

}  // namespace

int MaintenanceRun(Env& env, Diagnostics& diag, Console& c,
                   const StartTime& start, const SettingsRecord& settings,
                   UserRecord* record, int16_t from_level, int16_t to_level,
                   int16_t days) {
  ChangeLog log;
  log.Open(env, settings);
  const std::string log_path = LogPathText(settings);
  // A log that was asked for and cannot be had: no change may be made.
  if (log.could_not_open()) {
    ShowOpenError(c, log_path.c_str());
    ReportLogOpen(diag, log.failure(), log_path);
    return kExitFailure;
  }

  std::unique_ptr<File> users;
  if (IoStatus s = OpenUserFile(env, &users); !s.ok()) {
    ShowUserFileOpenError(c);
    ReportUserFileOpen(diag, s);
    log.Close();
    return kExitFailure;
  }
  const bool headed = log.Header(start.today_text);

  ClearScreen(c);
  uint64_t length = 0;
  int64_t total = 0;
  const IoStatus sized = UserCount(*users, &length, &total);
  ProgressBar bar;
  ProgressStart(&bar, length, kStatusTrough);

  PaintStatusScreen(c);
  SetTextColor(c, kYellow);
  SetTextBackground(c, kBlue);
  ShowLevelProcessed(c, from_level);
  ShowUserCount(c, static_cast<long>(total));
  Refresh(c);

  RunStart run;
  run.kind = RunKind::kNight;
  run.started = start.now;
  run.from_level = from_level;
  run.to_level = to_level;
  run.days = days;
  JournalWriter journal(env, run);
  Night night(env, c, start, settings, record, *users, log, journal, bar,
              from_level, to_level, days);
  WalkResult walk;
  if (!headed) {
    walk = {WalkEnd::kEnded, 1};
  } else if (sized.ok()) {
    walk = WalkUserFile(*users, night);
  } else {
    walk = {WalkEnd::kReadFailed, 1, sized};
  }
  const bool journal_failed = !night.journal_failure.ok();
  const long at_user = journal_failed ? night.journal_stop_user
                                      : static_cast<long>(walk.stopped_at_user);
  if (journal_failed) {
    ShowStatusText(c, "Error Writing Undo Journal!");
    ReportJournalFailed(
        diag, night.journal_failure,
        "not written before user #" + std::to_string(at_user) + " was lowered");
  } else if (walk.end == WalkEnd::kReadFailed) {
    ShowStatusText(c, "Error Reading User File!");
    ReportUserFileFailed(diag, walk.status.ok() ? night.failure : walk.status,
                         "read failed", at_user);
  } else if (walk.end == WalkEnd::kWriteFailed) {
    ShowStatusText(c, "Error Writing User Record!");
    ReportUserFileFailed(diag, night.failure, "write failed", at_user);
  } else if (walk.end == WalkEnd::kStopped) {
    // So that the screen of a stopped run does not read as a finished night.
    char text[48];
    std::snprintf(text, sizeof text, "Run Stopped At User #%ld", at_user);
    ShowStatusText(c, text);
    ReportStoppedAt(diag, at_user);
  }
  if (walk.end != WalkEnd::kDone) log.StoppedAt(at_user);
  log.Trailer(night.changed);
  const bool logged = log.Close();
  if (!logged) {
    ReportLogWrite(diag, log.failure(), log_path, log.failed_piece(),
                   log.failed_user());
  }

  const RunEnd how = walk.end == WalkEnd::kDone && logged ? RunEnd::kDone
                     : walk.end == WalkEnd::kStopped      ? RunEnd::kStopped
                                                          : RunEnd::kFailed;
  const IoStatus ended = journal.End(how, static_cast<uint32_t>(night.changed));
  if (!ended.ok()) ReportJournalFailed(diag, ended, "not closed");

  ShowCountLowered(c, night.changed);
  if (!logged) ShowLogError(c);
  ShowFinish(c);
  const IoStatus closed = users->Close();
  if (!closed.ok()) ReportUserFileClose(diag, closed);

  return walk.end == WalkEnd::kDone && logged && closed.ok() && ended.ok()
             ? kExitOk
             : kExitFailure;
}

}  // namespace kelvor
