// UTILITY: gives every user of one security level today's date and the
// run's time as subscription date, so that their subscriptions count from
// today. Nothing but the two stamp words of those users changes; nothing is
// logged.
#include "utility/utility_run.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "change/engine.h"
#include "change/file_run.h"
#include "console/line_input.h"
#include "console/pc_colors.h"
#include "host/diagnostics.h"
#include "host/exit_status.h"
#include "host/version.h"
#include "journal/journal_writer.h"
#include "runs/run_words.h"
#include "screens/open_error.h"
#include "screens/progress_bar.h"
#include "screens/utility_screen.h"
#include "text/ascii.h"
#include "text/convert_number.h"
#include "userfile/user_file.h"
#include "userfile/user_file_stderr.h"
#include "utility/center_line.h"

namespace kelvor {
namespace {

// kNoKey is kept apart from kNo: the caller exits with failure when the keys run out, but with
// success on a refusal.
enum class Answer { kYes, kNo, kNoKey };

// Codes are read until one is Y or N; the 0 in front of an extended key and
// its scan code count like any other code.
Answer AskYesNo(Console& c) {
  for (;;) {
    const int code = ReadKey(c);
    // Compared before the mask below, which keeps only the low byte and could make the end of the
    // keys look like a key.
    if (code == kNoKey) return Answer::kNoKey;
    const int upper = AsciiUpper(code & 0xFF);
    if (upper == 'Y') return Answer::kYes;
    if (upper == 'N') return Answer::kNo;
  }
}

// What the utility alone knows: every user of the level gets today's
// stamp, and the bar moves for every user.
class Utility : public ChangeMode {
 public:
  // Keeps references to the console, start time and bar, so all three must outlive this object.
  Utility(Console& c, const StartTime& start, ProgressBar& bar, int16_t level)
      : c_(c), start_(start), bar_(bar), level_(level) {}

  long changed() const { return changed_; }

  // The entry of a user of the level: the stamp as it is and as written.
  bool Plan(int64_t, const UserRecord& r, JournalEntry* e) const override {
    // A record of another level leaves *e untouched.
    if (SecurityLevel(r) != level_) return false;
    e->fields = kStampField;
    e->old_level = e->new_level = SecurityLevel(r);
    e->old_stamp = GetStamp(r);
    // The run's start time, not a new clock reading, so that every user gets the same stamp
    // however long the walk takes.
    e->new_stamp = PackStamp(start_.now);
    return true;
  }
  // Counts the records ahead of the first one of the level: levels 20, 7, 255 give 2 for level
  // 255, and a run without it gives its full size. The test must stay the same as Plan's, or a
  // user Plan would accept is counted as unwanted.
  size_t Unwanted(std::span<const UserRecord> records) const override {
    size_t i = 0;
    while (i < records.size() && SecurityLevel(records[i]) != level_) ++i;
    return i;
  }
  // Moves the bar 315 bytes for a record of any level; Trailing adds the bytes after the last
  // record, so that together they can reach the file length given to ProgressStart.
  void Before(int64_t, const UserRecord&) override {
    ProgressAdvance(&bar_, c_, kUserRecordSize);
  }
  bool After(int64_t, const UserRecord&, const JournalEntry* written) override {
    // Without a written entry the user is not counted as restamped.
    if (written != nullptr) ++changed_;
    Refresh(c_);
    return true;
  }
  void Trailing(size_t bytes) override { ProgressAdvance(&bar_, c_, bytes); }

 private:
  Console& c_;
  const StartTime& start_;
  ProgressBar& bar_;
  int16_t level_;
  long changed_ = 0;
};

}  // namespace

// Nothing is opened until a level has been entered, so each earlier return leaves the user file
// alone. Once the walk has begun there is no early return: the summary, the journal's end and the
// close follow whatever stopped it.
int UtilityRun(Env& env, Diagnostics& diag, Console& c, const StartTime& start,
               UserRecord* record) {
  ClearScreen(c);
  StdOutNewLine(c);
  SetTextColor(c, kLightRed);
  WriteText(c, "KELVOR v%s - Internal Utility", KELVOR_VERSION);
  WriteText(c, " - Subscription Reset\n\r");
  SetTextColor(c, kWhite);
  WriteText(c, "Restamps Every User Of One Security Level With Today\n\r\n\r");
  SetTextColor(c, kLightBlue);
  WriteText(c, "Their Subscriptions Then Count From Today\n\r\n\r");

  SetTextColor(c, kLightMagenta);
  WriteText(c,
            "This Utility Section Will Ask For A Security From You And "
            "Then\n\r");
  WriteText(c, "   It Will Process The %s File And Change All Users\n\r",
            kUserFileName);
  WriteText(c,
            "   Subscription Date Field To The Current Date For That "
            "Security\n\r");
  WriteText(c, "   Level.\n\r\n\r");

  SetTextColor(c, kLightGreen);
  WriteText(c, "Do You Wish To Continue [Y/N]? ");
  switch (AskYesNo(c)) {
    case Answer::kNoKey:
      ReportNoKey(diag);
      return kExitFailure;
    case Answer::kNo:
      WriteText(c, " Abort!\n\r");
      return kExitOk;
    case Answer::kYes:
      WriteText(c, " Continue!\n\r");
      break;
  }

  SetTextColor(c, kYellow);
  WriteText(c, "\n\rPlease Enter Security Level To Process. ");
  // Four characters and the zero behind them; four decimal digits give at most 9999, which fits an
  // int16_t.
  char answer[5] = {};
  const int length = LineInput(c, answer, 4);
  if (length == kNoKey) {
    ReportNoKey(diag);
    return kExitFailure;
  }
  // Enter alone ends the run before the file is opened, and counts as success.
  if (length == 0) return kExitOk;
  const int16_t level = ConvertNumber(answer);

  std::unique_ptr<File> users;
  if (IoStatus opened = OpenUserFile(env, &users); !opened.ok()) {
    ShowUserFileOpenError(c);
    ReportUserFileOpen(diag, opened);
    return kExitFailure;
  }
  uint64_t length_bytes = 0;
  int64_t count = 0;
  // Its status is not looked at here but handed to RunOverFile with the file.
  const IoStatus sized = UserCount(*users, &length_bytes, &count);
  SetCursorVisible(c, false);
  ProgressBar bar;
  ProgressStart(&bar, length_bytes, kUtilityTrough);

  ClearScreen(c);
  PutScreenImage(c, UtilityScreenImage());
  MoveCursor(c, kUtilityLevelLine.column, kUtilityLevelLine.row);
  SetTextColor(c, kWhite);
  char line[64];
  std::snprintf(line, sizeof line, "Processing Security Level %d Only!", level);
  CenterLine(c, line);
  Refresh(c);

  RunStart run;
  run.kind = RunKind::kUtility;
  run.started = start.now;
  run.level = level;
  JournalWriter journal(env, run);
  Utility utility(c, start, bar, level);
  const ChangeRun walk =
      RunOverFile(env, *users, sized, journal, record, utility);
  ReportChangeStop(diag, walk, "restamped");
  const bool done = walk.stop == ChangeStop::kDone;

  MoveCursor(c, kUtilityFinish.column, kUtilityFinish.row);
  SetTextColor(c, kLightRed);
  WriteText(c, "Changed %ld Users Subscription Dates!\n\r", utility.changed());
  SetTextColor(c, kLightBlue);
  WriteText(c, "Done Processing!\n\r");
  SetCursorShape(c, kNormalCursorStart, kNormalCursorEnd);
  // Any stop other than kDone and kStopped is recorded as failed; the count is of the users
  // restamped up to then.
  const IoStatus ended =
      journal.End(done                                ? RunEnd::kDone
                  : walk.stop == ChangeStop::kStopped ? RunEnd::kStopped
                                                      : RunEnd::kFailed,
                  static_cast<uint32_t>(utility.changed()));
  if (!ended.ok()) ReportJournalFailed(diag, ended, "not closed");
  // Runs even when the journal failed to end, so that both failures are reported.
  const IoStatus closed = users->Close();
  if (!closed.ok()) ReportUserFileClose(diag, closed);
  // A walk that finished still gives failure if ending the journal or closing the user file
  // failed.
  return done && closed.ok() && ended.ok() ? kExitOk : kExitFailure;
}

}  // namespace kelvor
