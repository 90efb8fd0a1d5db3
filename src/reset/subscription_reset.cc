// UTILITY: gives every user of one security level today's date and the
// run's time as subscription date, so that their subscriptions count from
// today. Nothing but the two stamp words of those users changes; nothing is
// logged.
#include "reset/subscription_reset.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/line_input.h"
#include "console/pc_colors.h"
#include "host/diagnostics.h"
#include "host/exit_status.h"
#include "host/version.h"
#include "journal/block_journal.h"
#include "journal/journal_writer.h"
#include "reset/center_line.h"
#include "screens/reset_screen.h"
#include "text/ascii.h"
#include "text/convert_number.h"
#include "userfile/user_file.h"
#include "userfile/user_file_report.h"
#include "userfile/user_walk.h"
#include "walk/open_error.h"
#include "walk/progress_bar.h"

namespace kelvor {
namespace {

// kNoKey is kept apart from kNo because a refusal ends the run with kExitOk, a lost keyboard with
// kExitFailure.
enum class Answer { kYes, kNo, kNoKey };

// Codes are read until one is Y or N; the 0 in front of an extended key and
// its scan code count like any other code.
Answer AskYesNo(Console& c) {
  for (;;) {
    const int code = ReadKey(c);
    // Tested on the whole value, before the mask below cuts it to one byte.
    if (code == kNoKey) return Answer::kNoKey;
    const int upper = AsciiUpper(code & 0xFF);
    if (upper == 'Y') return Answer::kYes;
    if (upper == 'N') return Answer::kNo;
  }
}

// Handed to WalkUserFile by SubscriptionReset. Block passes a block's records one by one to
// Record, which changes those of the level through ChangeRecord. The count and the two failures
// stay here, to be read once the walk is over.
struct Restamp {
  Env& env;
  const StartTime& start;
  UserRecord* buffer;  // the one record buffer
  Console& c;
  File& users;
  ProgressBar& bar;
  BlockJournal journal;
  int16_t level;
  long changed = 0;
  IoStatus failure;  // of the record that could not be changed
  // Set as Block begins and used by Record to give the journal the whole block; it points at the
  // walk's own block, so it must not be used after Block returns.
  const UserBlock* in_hand = nullptr;  // the block being walked
  // Also tells a record the journal refused from one whose level had changed, since both come back
  // as kNoLongerDue.
  IoStatus journal_failure;    // why the journal could not take a change
  // Counted from 1, as in the messages; 0 while the journal has refused nothing.
  long journal_stop_user = 0;  // the user left unchanged for it

  // A user of the level's entry: only the stamp changes.
  // The entry of a user of the level: the stamp as it is and as written.
  JournalEntry EntryOf(const UserRecord& r) const {
    JournalEntry e;
    e.fields = kStampField;
    // The levels are equal because this run changes only the stamp.
    e.old_level = e.new_level = SecurityLevel(r);
    e.old_stamp = GetStamp(r);
    // Taken from start.now, the same time StampToday is given in Record, so the entry and the
    // record written must keep the same source.
    e.new_stamp = PackStamp(start.now);
    SetEntryName(r, &e);
    return e;
  }
  // Tells the journal which users of the block are due; *e is left as it was when the level
  // differs.
  bool Plan(const UserRecord& r, JournalEntry* e) const {
    if (SecurityLevel(r) != level) return false;
    *e = EntryOf(r);
    return true;
  }

  WalkResult Block(const UserBlock& block) {
    in_hand = &block;
    const WalkResult walk =
        HandleOneByOne(env, block.first_index, block.records,
                       [this](int64_t index, const UserRecord& r) {
                         return Record(index, r);
                       });
    // Trailing bytes belong to no record, so Record has not counted them; they are added here for
    // the bar to reach the file's full length.
    if (walk.end == WalkEnd::kDone) {
      ProgressAdvance(&bar, c, block.trailing_bytes);
    }
    return walk;
  }

  RecordStep Record(int64_t index, const UserRecord& record) {
    // Counted before the level is looked at, so the bar also moves for users of other levels.
    ProgressAdvance(&bar, c, kUserRecordSize);
    RecordStep step = RecordStep::kNext;
    if (SecurityLevel(record) == level) {
      // Decided again on a copy read just now: the BBS may have changed
      // the user's level since the block was read.
      switch (ChangeRecord(
          users, index, buffer,
          [this, index](const UserRecord& r) {
            // The journal is not touched for a user who has left the level.
            if (SecurityLevel(r) != level) return false;
            // No change without its way back.
            journal_failure =
                journal.Before(*in_hand, index, EntryOf(r),
                               [this](const UserRecord& u, JournalEntry* e) {
                                 return Plan(u, e);
                               });
            // False keeps the record from being written, so a user the journal could not take
            // keeps the old stamp.
            return journal_failure.ok();
          },
          [this](UserRecord* r) { StampToday(r, start.now); }, &failure)) {
        case ChangeResult::kChanged:
          ++changed;
          break;
        case ChangeResult::kNoLongerDue:
          // A level changed in the meantime just goes on to the next user; a refusal by the
          // journal ends the walk, with index 41 noted as user 42.
          if (!journal_failure.ok()) {
            journal_stop_user = static_cast<long>(index) + 1;
            step = RecordStep::kEnd;
          }
          break;
        case ChangeResult::kReadFailed:
          step = RecordStep::kReadFailed;
          break;
        case ChangeResult::kWriteFailed:
          step = RecordStep::kWriteFailed;
          break;
      }
    }
    Refresh(c);
    return step;
  }
};

}  // namespace

// Asks both questions before any file is opened, so a no, an empty level or a lost keyboard leaves
// the user file alone. Then the file is walked with a Restamp, and the outcome is reported, the
// journal ended and the file closed, in that order. `record` is the buffer ChangeRecord works in
// and must last for the whole call.
int SubscriptionReset(Env& env, Diagnostics& diag, Console& c,
                      const StartTime& start, UserRecord* record) {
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
  // Four typed characters and the closing zero; the greatest level that can be typed, 9999, fits
  // int16_t.
  char answer[5] = {};
  const int length = LineInput(c, answer, 4);
  // Looked at before the empty line, which is a quiet way out with kExitOk, while a lost keyboard
  // is a failure.
  if (length == kNoKey) {
    ReportNoKey(diag);
    return kExitFailure;
  }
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
  // A failure is not returned at once but becomes the walk's result below, so it is reported and
  // closed like a failed read.
  const IoStatus sized = UserCount(*users, &length_bytes, &count);
  SetCursorVisible(c, false);
  ProgressBar bar;
  ProgressStart(&bar, length_bytes, kResetTrough);

  ClearScreen(c);
  PutScreenImage(c, ResetScreenImage());
  MoveCursor(c, 1, 3);
  SetTextColor(c, kWhite);
  // Even level -32768 makes a line of only 38 characters and its closing zero.
  char line[64];
  std::snprintf(line, sizeof line, "Processing Security Level %d Only!", level);
  CenterLine(c, line);
  Refresh(c);

  RunStart run;
  run.kind = RunKind::kUtility;
  run.started = start.now;
  run.level = level;
  JournalWriter journal(env, run);
  // The values stand in the order of Restamp's fields, so a field added or moved there needs the
  // same change here.
  Restamp restamp{
      env,   start, record, c,       *users, bar, BlockJournal(journal),
      level, 0,     {},     nullptr, {},     0};
  // Without a size the file is not walked at all, and the failure is put down to user 1.
  const WalkResult walk = sized.ok()
                              ? WalkUserFile(*users, restamp)
                              : WalkResult{WalkEnd::kReadFailed, 1, sized};
  // The journal's failure is put before the walk's end, so the message gives the real reason and
  // the user Record noted, not merely that the walk stopped.
  const bool journal_failed = !restamp.journal_failure.ok();
  const long at_user = journal_failed ? restamp.journal_stop_user
                                      : static_cast<long>(walk.stopped_at_user);
  if (journal_failed) {
    ReportJournalFailed(diag, restamp.journal_failure,
                        "not written before user #" + std::to_string(at_user) +
                            " was restamped");
  } else if (walk.end == WalkEnd::kReadFailed) {
    // When walk.status holds no error, the reason is the one ChangeRecord left in restamp.failure.
    ReportUserFileFailed(diag, walk.status.ok() ? restamp.failure : walk.status,
                         "read failed", at_user);
  } else if (walk.end == WalkEnd::kWriteFailed) {
    ReportUserFileFailed(diag, restamp.failure, "write failed", at_user);
  } else if (walk.end == WalkEnd::kStopped) {
    ReportStoppedAt(diag, at_user);
  }

  MoveCursor(c, 1, 20);
  SetTextColor(c, kLightRed);
  // Shown after a failure too: users restamped before the stop stay restamped and are counted.
  WriteText(c, "Changed %ld Users Subscription Dates!\n\r", restamp.changed);
  SetTextColor(c, kLightBlue);
  WriteText(c, "Done Processing!\n\r");
  SetCursorShape(c, kNormalCursorStart, kNormalCursorEnd);
  // The journal is given the count however the walk ended, so it covers a run cut short as well.
  const IoStatus ended =
      journal.End(walk.end == WalkEnd::kDone      ? RunEnd::kDone
                  : walk.end == WalkEnd::kStopped ? RunEnd::kStopped
                                                  : RunEnd::kFailed,
                  static_cast<uint32_t>(restamp.changed));
  if (!ended.ok()) ReportJournalFailed(diag, ended, "not closed");
  const IoStatus closed = users->Close();
  if (!closed.ok()) ReportUserFileClose(diag, closed);
  // A finished walk is not enough: if the journal or the user file fails to close, the run fails
  // although its users were restamped.
  return walk.end == WalkEnd::kDone && closed.ok() && ended.ok() ? kExitOk
                                                                 : kExitFailure;
}

}  // namespace kelvor
