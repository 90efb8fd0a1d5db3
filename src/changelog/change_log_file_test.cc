/*
 * Drives ChangeLog over an in-memory Env wrapped in one that fails a chosen operation on the log.
 * One test fails each append and the close in turn, for a night and for a restore, and checks what
 * is reported and that writing stops there. The other checks that a log switched off or never
 * opened gets no bytes, and that only the unopened one counts as failed.
 */
#include "changelog/change_log_file.h"

#include <gtest/gtest.h>

#include <string>

#include "host/testing/fault_env.h"
#include "host/testing/mem_env.h"

namespace kelvor {
namespace {

// The path is set in both cases, so only the logging switch differs.
SettingsRecord Logging(bool on) {
  SettingsRecord s;
  s.log_changes = on ? 1 : 0;
  SetLogPath(&s, "KELVOR.LOG");
  return s;
}

// The piece whose write failed first is the one the night's line on
// standard error names; nothing after it is written, so no later piece can
// take its place.
TEST(ChangeLogTest, NotesThePieceThatFailedFirst) {
  struct Case {
    const char* what;
    FileOp op;
    // Each piece is one append, so the n-th append is the n-th piece: 3 is the second user's
    // lines.
    int n;
    LogPiece piece;
    long user;
    int pieces_written;  // of the five below, before the failure
  };
  const Case cases[] = {
      {"header", FileOp::kAppend, 1, LogPiece::kHeader, 0, 0},
      {"first user's lines", FileOp::kAppend, 2, LogPiece::kUser, 3, 1},
      {"second user's lines", FileOp::kAppend, 3, LogPiece::kUser, 9, 2},
      {"stopped line", FileOp::kAppend, 4, LogPiece::kTrailer, 0, 3},
      {"trailer", FileOp::kAppend, 5, LogPiece::kTrailer, 0, 4},
      {"close", FileOp::kClose, 1, LogPiece::kClose, 0, 5},
  };
  // A night's pieces, or a restore's: the same five in the same order.
  for (const bool restore : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (restore ? " of a restore" : ""));
      MemEnv mem;
      FaultEnv env(&mem);
      env.FailNth("KELVOR.LOG", c.op, c.n, ENOSPC);
      ChangeLog log;
      log.Open(env, Logging(true));
      ASSERT_TRUE(log.will_write());
      // A braced list is evaluated left to right, so the pieces are written in this order.
      const bool wrote[] = {
          restore ? log.RestoreHeader("03-31-93", RestoredRun{})
                  : log.Header("03-31-93"),
          restore ? log.Restored(3, "ALICE", 20, 10, DateStamp{})
                  : log.Lowered(3, "ALICE", 10, 20, true, "03-31-93"),
          restore ? log.Restored(9, "BOB", 20, 10, DateStamp{})
                  : log.Lowered(9, "BOB", 10, 20, false, "03-31-93"),
          log.StoppedAt(10),
          restore ? log.RestoreTrailer(2) : log.Trailer(2),
      };
      for (int i = 0; i < 5; ++i) {
        // With pieces_written 2, the header and first user return true, and the remaining three
        // return false.
        EXPECT_EQ(wrote[i], i < c.pieces_written) << i;
      }
      EXPECT_FALSE(log.Close());
      EXPECT_TRUE(log.has_failed());
      EXPECT_FALSE(log.will_write());
      EXPECT_FALSE(log.could_not_open());
      EXPECT_EQ(log.failure().op(), c.op);
      EXPECT_EQ(log.failed_piece(), c.piece);
      // The stopped line's case expects 0, not the 10 passed to StoppedAt.
      EXPECT_EQ(log.failed_user(), c.user);
      // The failed append is counted too, and later pieces never reach the Env: failing the third
      // leaves 3, while a failed close comes after all 5.
      EXPECT_EQ(env.Count("KELVOR.LOG", FileOp::kAppend),
                c.op == FileOp::kAppend ? c.n : 5);
    }
  }
}

TEST(ChangeLogTest, OffOrUnopenedLogsWriteNothing) {
  {
    SCOPED_TRACE("logging off: opened, never written, never failed");
    MemEnv mem;
    FaultEnv env(&mem);
    // The close is made to fail as well, to show that even this doesn't count with logging off.
    env.FailNth("KELVOR.LOG", FileOp::kClose, 1, EIO);
    ChangeLog log;
    log.Open(env, Logging(false));
    EXPECT_FALSE(log.will_write());
    EXPECT_TRUE(log.Header("03-31-93"));
    EXPECT_TRUE(log.Lowered(3, "ALICE", 10, 20, true, "03-31-93"));
    EXPECT_TRUE(log.Trailer(1));
    EXPECT_TRUE(log.Close());
    EXPECT_FALSE(log.has_failed());
    // The file exists but is empty, because Open opens it whenever a path is set.
    ASSERT_NE(mem.GetFile("KELVOR.LOG"), nullptr);
    EXPECT_EQ(*mem.GetFile("KELVOR.LOG"), "");
  }
  {
    SCOPED_TRACE("both opens failed");
    MemEnv mem;
    FaultEnv env(&mem);
    // The two opens fail with different errors, so the check on failure() can tell which one was
    // kept.
    env.FailNth("KELVOR.LOG", FileOp::kOpen, 1, EACCES);
    env.FailNth("KELVOR.LOG", FileOp::kOpen, 2, EROFS);
    ChangeLog log;
    log.Open(env, Logging(true));
    EXPECT_TRUE(log.could_not_open());
    EXPECT_TRUE(log.has_failed());
    EXPECT_FALSE(log.will_write());
    EXPECT_EQ(log.failure().error(), EACCES);  // the first way's reason
    // Unlike with logging off, nothing written here means false, since the log was wanted.
    EXPECT_FALSE(log.Header("03-31-93"));
    EXPECT_FALSE(log.Close());
  }
}

}  // namespace
}  // namespace kelvor
