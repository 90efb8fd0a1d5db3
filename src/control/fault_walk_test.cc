// Every file call of a whole run fails once: the nightly run, the utility
// and a menu save are run over the same files as many times as they make
// calls, each time with one more of those calls failed. After each, the
// exit status, the user file, the change log and the settings file must be
// what a failure at that point may leave: everything before it done as a
// clean run does it, nothing after it touched, nothing logged that was not
// written.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/testing/fake_console.h"
#include "control/program.h"
#include "control/testing/night_walk_fixture.h"
#include "control/testing/traced_run.h"
#include "host/file_names.h"
#include "host/testing/file_key.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"
#include "settings/settings.h"
#include "undo/testing/undo_world.h"
#include "userfile/testing/user_fixture.h"
#include "userfile/user_file.h"

namespace kelvor {
namespace {

std::string Status(const Screen& s) { return RowText(s, 17, 25, 40); }

struct Walk {
  FileSet files;
  std::vector<std::string> args;
  std::string keys;
  RunOutcome clean;
  std::vector<TracedCall> calls;
  int failed = 0;  // runs made with one call failed

  Walk(FileSet f, std::vector<std::string> a, std::string k)
      : files(std::move(f)), args(std::move(a)), keys(std::move(k)) {
    clean = RunOver(files, args, keys, nullptr, {}, &calls);
  }
  int Count(const std::string& name, FileOp op) const {
    auto it = clean.counts.find({name, op});
    return it == clean.counts.end() ? 0 : it->second;
  }
  RunOutcome FailNth(const std::string& name, FileOp op, int n,
                     int error = EIO) {
    ++failed;
    return RunOver(files, args, keys,
                   [&](FaultEnv& env) { env.FailNth(name, op, n, error); });
  }
};

TEST(FaultWalkTest, NightlyRunSurvivesEveryFailedCall) {
  Walk walk(NightFiles(), {"20", "10", "30"}, "");
  const FileSet& in = walk.files;
  const RunOutcome& clean = walk.clean;
  ASSERT_EQ(clean.status, kExitOk);
  const std::string& clean_users = Contents(clean, kUsers);
  const std::string& clean_log = Contents(clean, kLog);
  long all = 0;
  LogLinesBefore(clean_log, 1 << 30, &all);
  ASSERT_EQ(all, kNightLowered);
  ASSERT_EQ(clean_log, kOldLog + Header() +
                           LogLinesBefore(clean_log, 1 << 30, &all) +
                           Trailer(all));
  const std::vector<long> logged_users = LoggedUsers(clean_log);
  ASSERT_EQ(static_cast<long>(logged_users.size()), kNightLowered);
  // The walk covers what it means to: the block reads and a fresh read per
  // lowered user, a write per lowered user, and a write to the log for the
  // header, each lowered user's lines and the trailer.
  ASSERT_EQ(walk.Count(kUsers, FileOp::kRead),
            kNightBlockReads + kNightLowered);
  ASSERT_EQ(walk.Count(kUsers, FileOp::kWrite), kNightLowered);
  // The size is asked once, for the count: a record write cannot lengthen
  // the file, so none is asked before it.
  ASSERT_EQ(walk.Count(kUsers, FileOp::kSize), 1);
  ASSERT_EQ(walk.Count(kLog, FileOp::kAppend), 1 + kNightLowered + 1);

  for (const std::string& name : {kUsers, kLog, kSettings}) {
    for (FileOp op : kAllFileOps) {
      const int calls = walk.Count(name, op);
      for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(name + " " + FileOpName(op) + " #" + std::to_string(n));
        const RunOutcome r = walk.FailNth(name, op, n);
        const Screen& s = r.screen;
        // The settings file is only ever read by a run.
        EXPECT_EQ(Contents(r, kSettings), in.at(kSettings));
        // Standard error gets a line exactly when the status is 1.
        EXPECT_EQ(r.reason.empty(), r.status == kExitOk) << r.reason;
        if (name == kUsers) {
          EXPECT_EQ(r.status, kExitFailure);
          if (op == FileOp::kOpen) {
            EXPECT_EQ(Contents(r, kUsers), in.at(kUsers));
            EXPECT_EQ(Contents(r, kLog), kOldLog);
            EXPECT_EQ(RowText(s, 1, 1, 50),
                      "Error Opening SFUSERS.DAT; Or Could Not Locate It.");
            EXPECT_EQ(r.reason, "SFUSERS.DAT: Input/output error");
            continue;
          }
          if (op == FileOp::kClose) {
            // Every record was written and logged before.
            EXPECT_EQ(Contents(r, kUsers), clean_users);
            EXPECT_EQ(Contents(r, kLog), clean_log);
            EXPECT_EQ(r.reason,
                      "SFUSERS.DAT: close failed: Input/output error");
            continue;
          }
          // The user the walk stopped at: the one whose record the failed
          // call was for (the first of a block for a block read).
          long user = 1;
          if (op == FileOp::kRead || op == FileOp::kWrite) {
            const TracedCall* call = NthCall(walk.calls, name, op, n);
            ASSERT_NE(call, nullptr);
            user = static_cast<long>(call->offset / kUserRecordSize) + 1;
          }
          EXPECT_EQ(Contents(r, kUsers),
                    Prefix(clean_users, in.at(kUsers), user - 1));
          long lowered = 0;
          const std::string lines = LogLinesBefore(clean_log, user, &lowered);
          EXPECT_EQ(Contents(r, kLog), kOldLog + Header() + lines +
                                           "--- Error: Run Stopped At User #" +
                                           std::to_string(user) + "\r\n" +
                                           Trailer(lowered));
          EXPECT_EQ(Status(s),
                    op == FileOp::kWrite
                        ? "Error Writing User Record!              "
                        : "Error Reading User File!                ");
          EXPECT_EQ(r.reason, std::string("SFUSERS.DAT: ") +
                                  (op == FileOp::kWrite ? "write" : "read") +
                                  " failed at user #" + std::to_string(user) +
                                  ": Input/output error");
          EXPECT_EQ(RowText(s, 18, 38, 4),
                    (std::to_string(lowered) + "    ").substr(0, 4));
          EXPECT_EQ(RowText(s, 20, 18, 16), "Done Processing!");
        } else if (name == kLog) {
          if (op == FileOp::kOpen) {
            // The second way of opening it is tried.
            EXPECT_EQ(r.status, kExitOk);
            EXPECT_EQ(Contents(r, kUsers), clean_users);
            EXPECT_EQ(Contents(r, kLog), clean_log);
            continue;
          }
          // No user lowered without his lines: a failed write ends the
          // walk after the user whose lines it held, and nothing more is
          // written to the log.
          long lowered = all;
          long logged = all;
          if (op == FileOp::kAppend && n <= all + 1) {
            lowered = n - 1;  // 0 for the header
            logged = n == 1 ? 0 : n - 2;
          }
          const long last = lowered == 0 ? 0 : logged_users[lowered - 1];
          EXPECT_EQ(Contents(r, kUsers),
                    Prefix(clean_users, in.at(kUsers), last));
          long count = 0;
          const std::string lines = LogLinesBefore(
              clean_log, logged == 0 ? 1 : logged_users[logged - 1] + 1,
              &count);
          EXPECT_EQ(count, logged);
          EXPECT_EQ(
              Contents(r, kLog),
              kOldLog + (lowered == 0 ? "" : Header()) + lines +
                  (op == FileOp::kClose || op == FileOp::kSync ? Trailer(all)
                                                               : ""));
          EXPECT_EQ(r.status, kExitFailure);
          EXPECT_EQ(RowText(s, 18, 38, 4),
                    (std::to_string(lowered) + "    ").substr(0, 4));
          if (lowered > 0) {
            EXPECT_EQ(Status(s).substr(0, 16), "Security Lowered");
          }
          EXPECT_EQ(RowText(s, 19, 18, 23), "Error Writing Log File!");
          EXPECT_TRUE(RunHasAttr(s, 19, 18, 23, 0x1E));
          EXPECT_EQ(RowText(s, 20, 18, 16), "Done Processing!");
          std::string what = "close failed";
          if (op == FileOp::kAppend) {
            what = n == 1         ? "write failed at the header"
                   : n <= all + 1 ? "write failed after user #" +
                                        std::to_string(last) + " was lowered"
                                  : "write failed at the trailer";
          }
          EXPECT_EQ(r.reason,
                    "change log KELVOR.LOG: " + what + ": Input/output error");
        } else {
          // Settings that cannot be read stop the night before anything
          // is opened; a lock that cannot be taken for another reason than
          // a second run, or a close after a whole read, changes nothing.
          if (op == FileOp::kOpen || op == FileOp::kRead) {
            EXPECT_EQ(r.status, kExitFailure);
            EXPECT_EQ(Contents(r, kUsers), in.at(kUsers));
            EXPECT_EQ(Contents(r, kLog), kOldLog);
            EXPECT_EQ(RowText(s, 1, 1, 49),
                      "Error Opening KELVOR.DAT; Or Could Not Locate It.");
            EXPECT_EQ(r.reason, "KELVOR.DAT: Input/output error");
          } else {
            EXPECT_EQ(r.status, kExitOk);
            EXPECT_EQ(Contents(r, kUsers), clean_users);
            EXPECT_EQ(Contents(r, kLog), clean_log);
          }
        }
      }
    }
  }
  // Both ways of opening the log fail: nothing is changed.
  const RunOutcome r = RunOver(in, walk.args, "", [](FaultEnv& env) {
    env.FailNth(kLog, FileOp::kOpen, 1, EACCES);
    env.FailNth(kLog, FileOp::kOpen, 2, EACCES);
  });
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(Contents(r, kUsers), in.at(kUsers));
  EXPECT_EQ(Contents(r, kLog), kOldLog);
  EXPECT_EQ(RowText(r.screen, 1, 1, 49),
            "Error Opening KELVOR.LOG; Or Could Not Locate It.");
  EXPECT_EQ(r.reason,
            "change log KELVOR.LOG: Permission denied (set its path with "
            "kelvor CONFIG)");
  // Every read, write and log append was failed once, besides the rest.
  EXPECT_GT(walk.failed, walk.Count(kUsers, FileOp::kRead) +
                             walk.Count(kUsers, FileOp::kWrite) +
                             walk.Count(kLog, FileOp::kAppend));
}

TEST(FaultWalkTest, UtilitySurvivesEveryFailedCall) {
  FileSet files = NightFiles();
  Walk walk(files, {"UTILITY"}, "Y20\r");
  const FileSet& in = walk.files;
  ASSERT_EQ(walk.clean.status, kExitOk);
  const std::string& clean_users = Contents(walk.clean, kUsers);
  // Users 1, 2, 4, 5, ... are at level 20: two in three.
  ASSERT_EQ(walk.Count(kUsers, FileOp::kWrite), kNightAtLevel20);
  const std::string closing = "Changed " + std::to_string(kNightAtLevel20) +
                              " Users Subscription Dates!";
  EXPECT_EQ(RowText(walk.clean.screen, 20, 1, closing.size()), closing);

  for (FileOp op : kAllFileOps) {
    const int calls = walk.Count(kUsers, op);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(FileOpName(op)) + " #" + std::to_string(n));
      const RunOutcome r = walk.FailNth(kUsers, op, n);
      EXPECT_EQ(r.status, kExitFailure);
      EXPECT_EQ(Contents(r, kLog), kOldLog);
      EXPECT_EQ(Contents(r, kSettings), in.at(kSettings));
      if (op == FileOp::kOpen) {
        EXPECT_EQ(Contents(r, kUsers), in.at(kUsers));
        continue;
      }
      int64_t done = static_cast<int64_t>(clean_users.size() / kUserRecordSize);
      if (op == FileOp::kSize) done = 0;  // the count's
      if (op == FileOp::kRead || op == FileOp::kWrite) {
        done = static_cast<int64_t>(NthCall(walk.calls, kUsers, op, n)->offset /
                                    kUserRecordSize);
      }
      const std::string want = Prefix(clean_users, in.at(kUsers), done);
      EXPECT_EQ(Contents(r, kUsers), want);
      // The closing lines count the users changed before the failure.
      long changed = 0;
      for (int64_t i = 0; i < done; ++i) {
        changed += Bytes(FromBytes(want, static_cast<size_t>(i))) !=
                   Bytes(FromBytes(in.at(kUsers), static_cast<size_t>(i)));
      }
      EXPECT_EQ(RowText(r.screen, 20, 1, 8 + std::to_string(changed).size()),
                "Changed " + std::to_string(changed));
      EXPECT_EQ(RowText(r.screen, 21, 1, 16), "Done Processing!");
    }
  }
  EXPECT_GT(walk.failed, walk.Count(kUsers, FileOp::kRead) +
                             walk.Count(kUsers, FileOp::kWrite));
}

TEST(FaultWalkTest, MenuSaveSurvivesEveryFailedCall) {
  const FileSet files = {{kSettings, SettingsBytes(true, true, "C:\\OLD.LOG")}};
  // Logging off, a new path, save.
  Walk walk(files, {"CONFIG"}, "24c:\\new.log\rS");
  ASSERT_EQ(walk.clean.status, kExitOk);
  const std::string saved = Contents(walk.clean, kSettings);
  ASSERT_EQ(saved.substr(0, 6), std::string("\x01\x00\x00\x00\x00\x00", 6));
  ASSERT_EQ(LogPathText([&] {
              SettingsRecord s;
              DecodeSettings(reinterpret_cast<const uint8_t*>(saved.data()),
                             saved.size(), &s);
              return s;
            }()),
            "C:\\NEW.LOG");
  // Loaded at start, loaded again by the menu, saved.
  ASSERT_EQ(walk.Count(kSettings, FileOp::kOpen), 3);

  for (FileOp op : kAllFileOps) {
    const int calls = walk.Count(kSettings, op);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(FileOpName(op)) + " #" + std::to_string(n));
      const RunOutcome r = walk.FailNth(kSettings, op, n, ENOSPC);
      // The last open, the write, the cut and the last close are the
      // save's.
      const bool in_save = (op == FileOp::kOpen && n == 3) ||
                           op == FileOp::kWrite || op == FileOp::kTruncate ||
                           (op == FileOp::kClose && n == 3);
      if (!in_save) {
        // A failed load is made up by the other one.
        EXPECT_EQ(r.status, kExitOk);
        EXPECT_EQ(Contents(r, kSettings), saved);
        EXPECT_EQ(RowText(r.screen, 19, 1, 12), "Done Saving!");
        continue;
      }
      EXPECT_EQ(r.status, kExitFailure);
      EXPECT_EQ(RowText(r.screen, 19, 1, 24), "Error Saving KELVOR.DAT!");
      EXPECT_TRUE(RunHasAttr(r.screen, 19, 1, 24, 0x0B));
      if (op == FileOp::kClose || op == FileOp::kTruncate) {
        // The record was written whole before (and the file held no more).
        EXPECT_EQ(Contents(r, kSettings), saved);
      } else {
        // A save that failed leaves the settings the sysop had.
        EXPECT_EQ(Contents(r, kSettings), files.at(kSettings));
      }
    }
  }
}

// The three ways records are changed, each walked with every call failed in
// turn and held to the same rules: the status and the line on standard
// error say what failed, no record is changed without its entry in the
// journal, and a restore of whatever the run did gives the file back.
struct ChangeWay {
  const char* name;
  std::vector<std::string> args;
  std::string keys;
  bool undo;  // kelvor-undo, over the files a night left
};

void PrintTo(const ChangeWay& way, std::ostream* os) { *os << way.name; }

const ChangeWay kChangeWays[] = {
    {"Night", {"20", "10", "30"}, "", false},
    {"Utility", {"UTILITY"}, "Y20\r", false},
    {"Restore", {"restore", "1"}, "", true},
};

const std::string kJournal = kJournalFileName;
const std::string kJournalTemp = kJournalTempName;

struct WayRun {
  int status = -1;
  std::string reason;
  MemEnv mem;  // the folder after the run
  std::map<std::pair<std::string, FileOp>, int> counts;
};

void RunWay(const ChangeWay& way, const FileSet& files,
            const std::function<void(FaultEnv&)>& arm, WayRun* out,
            std::vector<TracedCall>* calls = nullptr) {
  for (const auto& [name, bytes] : files) out->mem.SetFile(name, bytes);
  FaultEnv env(&out->mem, calls);
  if (arm) arm(env);
  const WorldRun run = way.undo ? UndoWorld::UndoIn(env, way.args)
                                : UndoWorld::KelvorIn(env, way.args, way.keys);
  out->status = run.status;
  out->reason = run.reason;
  for (const std::string& name :
       {kUsers, kLog, kSettings, kJournal, kJournalTemp}) {
    for (FileOp op : kAllFileOps) out->counts[{name, op}] = env.Count(name, op);
  }
}

FileSet Snapshot(const MemEnv& mem) {
  FileSet files;
  for (const std::string& name :
       {kUsers, kLog, kSettings, kJournal, kJournalTemp}) {
    if (const std::string* bytes = mem.GetFile(name)) files[name] = *bytes;
  }
  return files;
}

class ChangeWayFaultWalkTest : public ::testing::TestWithParam<ChangeWay> {};

TEST_P(ChangeWayFaultWalkTest, EveryFailedCallLeavesTheWayBack) {
  const ChangeWay& way = GetParam();
  FileSet start = NightFiles();
  if (way.undo) {
    WayRun night;
    RunWay(kChangeWays[0], start, {}, &night);
    ASSERT_EQ(night.status, kExitOk) << night.reason;
    start = Snapshot(night.mem);
  }
  uint32_t last_serial = 0;
  {
    MemEnv mem;
    for (const auto& [name, bytes] : start) mem.SetFile(name, bytes);
    Journal journal;
    std::string damage;
    ASSERT_TRUE(ReadJournal(mem, kJournal, 0, &journal, &damage).ok());
    last_serial = journal.last_serial;
  }
  const std::string& before = start.at(kUsers);
  std::vector<TracedCall> calls;
  WayRun clean;
  RunWay(way, start, {}, &clean, &calls);
  ASSERT_EQ(clean.status, kExitOk) << clean.reason;
  ASSERT_NE(*clean.mem.GetFile(kUsers), before);
  const FileSet clean_files = Snapshot(clean.mem);

  int failed = 0;
  for (const std::string& name :
       {kUsers, kLog, kSettings, kJournal, kJournalTemp}) {
    for (FileOp op : kAllFileOps) {
      const int count = clean.counts[{name, op}];
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(name + " " + FileOpName(op) + " #" + std::to_string(n));
        ++failed;
        WayRun r;
        RunWay(
            way, start, [&](FaultEnv& env) { env.FailNth(name, op, n, EIO); },
            &r);
        // Standard error gets a line exactly when the status is 1, and it
        // gives the system's reason.
        ASSERT_TRUE(r.status == kExitOk || r.status == kExitFailure)
            << r.status;
        EXPECT_EQ(r.reason.empty(), r.status == kExitOk) << r.reason;
        if (r.status == kExitOk) {
          // A call whose failure is made up for: the run is the clean one.
          EXPECT_TRUE(Snapshot(r.mem) == clean_files);
        } else {
          EXPECT_NE(r.reason.find("Input/output error"), std::string::npos)
              << r.reason;
          if (name == kUsers && (op == FileOp::kRead || op == FileOp::kWrite)) {
            // At the user whose record the call was for (the first of a
            // block for a block read).
            const TracedCall* call = NthCall(calls, name, op, n);
            ASSERT_NE(call, nullptr);
            const std::string at =
                std::string(op == FileOp::kWrite ? "write" : "read") +
                " failed at user #" +
                std::to_string(call->offset / kUserRecordSize + 1) + ": ";
            EXPECT_NE(r.reason.find(at), std::string::npos) << r.reason;
          }
        }
        ExpectWayBack(r.mem, before, last_serial);
        if (HasFatalFailure()) return;
      }
    }
  }
  // Every user-file read and write, every log append and every journal
  // write were failed once, besides the rest.
  const int walked = clean.counts[{kUsers, FileOp::kRead}] +
                     clean.counts[{kUsers, FileOp::kWrite}] +
                     clean.counts[{kLog, FileOp::kAppend}];
  EXPECT_GT(failed, walked);
}

INSTANTIATE_TEST_SUITE_P(, ChangeWayFaultWalkTest,
                         ::testing::ValuesIn(kChangeWays),
                         [](const ::testing::TestParamInfo<ChangeWay>& info) {
                           return std::string(info.param.name);
                         });

// The number (from 1) of the fresh read of `user`'s record among `calls`.
int FreshReadOf(const std::vector<TracedCall>& calls, long user) {
  int n = 0;
  for (const TracedCall& call : calls) {
    if (call.file != FileKey(kUsers) || call.op != FileOp::kRead) continue;
    ++n;
    if (call.size == kUserRecordSize &&
        call.offset == static_cast<uint64_t>(user - 1) * kUserRecordSize) {
      return n;
    }
  }
  return 0;
}

// Another program cuts the user file behind the walk: after the block was
// read (the fresh read finds the record gone) or between the fresh read
// and the write. Either way the walk stops at that user as after a failed
// read, saying why, and the file keeps the length it was cut to: no record
// is written past its end.
TEST(FaultWalkTest, AFileCutBehindTheWalkIsNeverRegrown) {
  struct Case {
    const char* what;
    bool utility;
    long user;      // whose record the cut takes
    bool at_block;  // cut after the first block read, else after the
                    // user's fresh read
    uint64_t cut;
  } cases[] = {
      {"night, after the block read", false, 7, true, 5 * 315 + 100},
      {"night, emptied after the fresh read", false, 7, false, 0},
      {"night, into a record before it", false, 835, false, 834 * 315 - 100},
      {"night, to the record's start", false, 835, false, 834 * 315},
      {"utility, after the block read", true, 8, true, 7 * 315},
      {"utility, emptied after the fresh read", true, 8, false, 0},
      {"utility, into the record", true, 836, false, 835 * 315 + 314},
  };
  const FileSet in = NightFiles();
  const std::vector<std::string> night = {"20", "10", "30"};
  const std::vector<std::string> utility = {"UTILITY"};
  std::vector<TracedCall> night_calls, utility_calls;
  const RunOutcome clean_night = RunOver(in, night, "", {}, {}, &night_calls);
  const RunOutcome clean_utility =
      RunOver(in, utility, "Y20\r", {}, {}, &utility_calls);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<TracedCall>& calls =
        k.utility ? utility_calls : night_calls;
    const int n = k.at_block ? 1 : FreshReadOf(calls, k.user);
    ASSERT_GT(n, 0);
    ASSERT_GT(FreshReadOf(calls, k.user), 0) << "a user the run changes";
    const RunOutcome r =
        RunOver(in, k.utility ? utility : night, k.utility ? "Y20\r" : "",
                [&](FaultEnv& env) { env.CutAfterRead(kUsers, n, k.cut); });
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(r.reason, AbsoluteHostPath("SFUSERS.DAT") +
                            ": read failed at user #" + std::to_string(k.user) +
                            ": the file no longer holds the whole record");
    const RunOutcome& clean = k.utility ? clean_utility : clean_night;
    EXPECT_EQ(Contents(r, kUsers),
              Prefix(Contents(clean, kUsers), in.at(kUsers), k.user - 1)
                  .substr(0, k.cut));
    if (k.utility) {
      EXPECT_EQ(Contents(r, kLog), kOldLog);
      continue;
    }
    EXPECT_EQ(Status(r.screen), "Error Reading User File!                ");
    long lowered = 0;
    const std::string lines =
        LogLinesBefore(Contents(clean, kLog), k.user, &lowered);
    EXPECT_EQ(Contents(r, kLog),
              kOldLog + Header() + lines + "--- Error: Run Stopped At User #" +
                  std::to_string(k.user) + "\r\n" + Trailer(lowered));
  }
}

}  // namespace
}  // namespace kelvor
