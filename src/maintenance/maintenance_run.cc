// The nightly run: every user at FromLevel whose subscription is Days or
// more days old is moved to ToLevel and restamped (or made a
// non-subscriber), on the status screen and into the change log.
#include "maintenance/maintenance_run.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "change/engine.h"
#include "change/file_run.h"
#include "changelog/change_log_file.h"
#include "console/pc_colors.h"
#include "host/diagnostics.h"
#include "host/exit_status.h"
#include "journal/journal_writer.h"
#include "maintenance/lapse_rule.h"
#include "maintenance/night_stderr.h"
#include "maintenance/status_display.h"
#include "screens/open_error.h"
#include "screens/progress_bar.h"
#include "screens/status_screen.h"
#include "userfile/user_file.h"
#include "userfile/user_file_stderr.h"

namespace kelvor {
namespace {

// What the night alone knows: whom the rule lowers, and what the status
// screen and the change log say of each user.
class Night : public ChangeMode {
 public:
  Night(Console& c, const StartTime& start, const SettingsRecord& settings,
        ChangeLog& log, ProgressBar& bar, int16_t from_level, int16_t to_level,
        int16_t days)
      : c_(c),
        start_(start),
        settings_(settings),
        log_(log),
        bar_(bar),
        from_level_(from_level),
        to_level_(to_level),
        new_stamp_(settings.replace_stamp != 0 ? PackStamp(start.now)
                                               : DateStamp{}),
        rule_(MakeLapseRule(from_level, days, start.now)) {}

  long changed() const { return changed_; }

  // A lapsed user's entry: the level and the stamp as they are and as the
  // night writes them.
  bool Plan(int64_t, const UserRecord& r, JournalEntry* e) const override {
    if (!TestLapse(rule_, r).lapsed) return false;
    e->fields = kLevelField | kStampField;
    e->old_level = SecurityLevel(r);
    e->old_stamp = GetStamp(r);
    e->new_level = to_level_;
    e->new_stamp = new_stamp_;
    return true;
  }

  size_t Unwanted(std::span<const UserRecord> records) const override {
    size_t i = 0;
    while (i < records.size() && PassesBy(rule_, records[i])) ++i;
    return i;
  }

  // Nearly every user of a night is one the rule passes by, only shown, and
  // a million of them are shown in far less time in bulk than one at a
  // time: runs of them, each up to the user whose bytes draw the next block
  // of the bar, go at once, and every other user goes alone.
  size_t PassBy(int64_t first, std::span<const UserRecord> rest) override {
    // Every other call of a night where many are lowered finds none: it
    // is told before the bar is asked.
    if (rest.empty() || !PassesBy(rule_, rest[0])) return 0;
    const uint64_t unseen = RecordsBeforeNextBlock(bar_, kUserRecordSize);
    if (unseen < rest.size()) rest = rest.first(static_cast<size_t>(unseen));
    // A copy of the rule that nothing stored in the loop can touch, so
    // that it is not read again for every user.
    const LapseRule rule = rule_;
    const size_t n = shows_.PassBy(
        static_cast<long>(first) + 1, rest,
        [&rule](const UserRecord& r) { return PassesBy(rule, r); });
    if (n == 0) return 0;
    ProgressAdvance(&bar_, c_, uint64_t{n} * kUserRecordSize);
    Refresh(c_);
    return n;
  }
  void Before(int64_t index, const UserRecord& r) override {
    ProgressAdvance(&bar_, c_, kUserRecordSize);
    // Only the level clause decides the skipping status: the subscription's
    // age is not worked out for it.
    shows_.User(static_cast<long>(index) + 1, r, PassesBy(rule_, r));
  }
  bool After(int64_t index, const UserRecord& fresh,
             const JournalEntry* written) override {
    bool logged = true;
    if (written != nullptr) {
      // The name as read: a long one reaches over the level, which the
      // write changed under it.
      char name[kMaxNameLength + 1];
      const size_t length = NameText(fresh, name);
      // The record is written: the user is lowered and finished as usual
      // even when the lines fail, but no further change may go unlogged.
      logged =
          log_.Lowered(static_cast<long>(index) + 1,
                       std::string_view(name, length), to_level_, from_level_,
                       settings_.replace_stamp != 0, start_.today_text);
      shows_.Lowered();
      ++changed_;
    }
    Refresh(c_);
    return logged;
  }
  void Trailing(size_t bytes) override { ProgressAdvance(&bar_, c_, bytes); }

 private:
  Console& c_;
  const StartTime& start_;
  const SettingsRecord& settings_;
  ChangeLog& log_;
  ProgressBar& bar_;
  int16_t from_level_;
  int16_t to_level_;
  DateStamp new_stamp_;  // what every lowered user's stamp becomes
  LapseRule rule_;
  long changed_ = 0;
  StatusShows shows_{c_};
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
  Night night(c, start, settings, log, bar, from_level, to_level, days);
  ChangeRun walk;
  if (!headed) {
    walk.stop = ChangeStop::kEnded;
    walk.at_user = 1;
  } else {
    walk = RunOverFile(env, *users, sized, journal, record, night);
  }
  const long at_user = static_cast<long>(walk.at_user);
  switch (walk.stop) {
    case ChangeStop::kDone:
    case ChangeStop::kEnded:
      break;
    case ChangeStop::kJournalFailed:
      ShowStatusText(c, "Error Writing Undo Journal!");
      break;
    case ChangeStop::kReadFailed:
      ShowStatusText(c, "Error Reading User File!");
      break;
    case ChangeStop::kWriteFailed:
      ShowStatusText(c, "Error Writing User Record!");
      break;
    case ChangeStop::kStopped: {
      // So that the screen of a stopped run does not read as a finished
      // night.
      char text[48];
      std::snprintf(text, sizeof text, "Run Stopped At User #%ld", at_user);
      ShowStatusText(c, text);
      break;
    }
  }
  ReportChangeStop(diag, walk, "lowered");
  const bool done = walk.stop == ChangeStop::kDone;
  if (!done) log.StoppedAt(at_user);
  log.Trailer(night.changed());
  const bool logged = log.Close();
  if (!logged) {
    ReportLogWrite(diag, log.failure(), log_path, log.failed_piece(),
                   log.failed_user());
  }

  const RunEnd how = done && logged                      ? RunEnd::kDone
                     : walk.stop == ChangeStop::kStopped ? RunEnd::kStopped
                                                         : RunEnd::kFailed;
  const IoStatus ended =
      journal.End(how, static_cast<uint32_t>(night.changed()));
  if (!ended.ok()) ReportJournalFailed(diag, ended, "not closed");

  ShowCountLowered(c, night.changed());
  if (!logged) ShowLogError(c);
  ShowFinish(c);
  const IoStatus closed = users->Close();
  if (!closed.ok()) ReportUserFileClose(diag, closed);

  return done && logged && closed.ok() && ended.ok() ? kExitOk : kExitFailure;
}

}  // namespace kelvor
