#include "maintenance/maintenance_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "console/pc_colors.h"
#include "console/testing/fake_console.h"
#include "host/clock.h"
#include "host/exit_status.h"
#include "host/testing/env_wrapper.h"
#include "host/testing/fault_env.h"
#include "host/testing/temp_dir.h"
#include "maintenance/status_display.h"
#include "screens/status_screen.h"
#include "userfile/testing/user_fixture.h"
#include "screens/progress_bar.h"

namespace kelvor {
namespace {

// The instances the program hands a mode.
struct Inputs {
  Env* env = nullptr;
  Diagnostics diag;
  Console* console = nullptr;
  StartTime start;
  SettingsRecord settings;
  // The buffer each due user is read into afresh, changed in and written from, so its contents
  // after a run mean nothing to the tests.
  UserRecord record;
};

int MaintenanceRun(Inputs& p, int16_t from, int16_t to, int16_t days) {
  return kelvor::MaintenanceRun(*p.env, p.diag, *p.console, p.start, p.settings,
                                &p.record, from, to, days);
}

const std::string kRule(79, '-');
// Opens with CR LF because a trailer leaves its last line open, so a new log starts with an empty
// line. It is built from kRule at start-up and must stay below it, as objects of one source file
// are initialized in the order written.
const std::string kHeader = "\r\n03-31-93 Maint Ran\r\n" + kRule + "\r\n";
// The blank after \xFE also ends the escape: without it the letters A, d, d, e and d would be
// taken as further hex digits.
const std::string kAdded =
    "\xFE Added 03-31-93 To The Subscription Date Field\r\n";
const std::string kCleared =
    "\xFE Changed The Subscription Date Field To NON-SUBSCRIBER\r\n";
// 31 March 1993, 22:15:42 packed.
constexpr uint16_t kTodayDate = 0x1A7F;
// Hour 22, minute 15 and 21 units of two seconds, for 42 seconds. The date above holds year 13
// counted from 1980, month 3 and day 31.
constexpr uint16_t kTodayTime = 0xB1F5;

// The first of a lowered user's two lines. A name shorter than 35 is filled with blanks, so BOB is
// followed by 32 of them and then the fixed text; a longer one is not cut. The new level comes
// before the old one.
std::string Line1(long user, const std::string& name, int to, int from) {
  std::string padded = name;
  if (padded.size() < 35) padded.resize(35, ' ');
  return "\xFE #" + std::to_string(user) + " " + padded +
         " Security Lowered To " + std::to_string(to) + " From " +
         std::to_string(from) + "\r\n";
}
// No line end follows the rule: the CR LF that starts the next night's header closes it.
std::string Trailer(long changed) {
  return "--- " + std::to_string(changed) + " User(s) Changed\r\n" + kRule;
}

// Members are built in the order declared and destroyed in reverse, so real_ is there before env_
// wraps it, and the folder in dir_ outlasts both.
class MaintenanceRunTest : public ::testing::Test {
 protected:
  MaintenanceRunTest() {
    program_.env = &env_;
    program_.console = &fake_.console;
    // Read once per test: cases that copy program_ and swap in another env keep this start time,
    // and with it the date that ages and log lines are worked from.
    program_.start = ReadStartTime(env_);
    program_.settings.replace_stamp = 1;
    program_.settings.log_changes = 1;
    SetLogPath(&program_.settings, "KELVOR.LOG");
  }

  int Run(int16_t from, int16_t to, int16_t days) {
    return MaintenanceRun(program_, from, to, days);
  }
  const Screen& screen() const { return fake_.console.screen; }
  std::string Status() const { return Status(screen()); }
  // The 40 cells of the status field. Shorter texts come back with trailing blanks, so the
  // expected strings are filled up to 40 and would show a remnant of a longer text.
  static std::string Status(const Screen& s) { return RowText(s, 17, 25, 40); }

  // The typical night's users; the ones marked lowered are at level 20 and
  // old enough for 30 days.
  std::vector<UserRecord> Night() const {
    // At 30 days, indexes 0, 1, 5 and 6 are due, which are users 1, 2, 6 and 7 on screen and in
    // the log. FRANK's stamp is 38992 days ahead, and 65536 - 38992 gives his age of 26544.
    // Several tests carry these indexes in their own tables, so a change of order here must be
    // made there too.
    return {
        MakeUser("ALICE", 20, PackDate(1993, 2, 1), 1, 1),  // 58 days
        MakeUser("BOB", 20, PackDate(1993, 3, 1), 2, 2),    // 30: lowered
        MakeUser("CAROL", 20, PackDate(1993, 3, 2), 3, 3),  // 29: kept
        MakeUser("DAVE", 100, PackDate(1990, 1, 1), 4, 4),  // other level
        MakeUser("EVE", 20, 0, 5, 5),                       // no date: 0
        MakeUser("FRANK", 20, PackDate(2100, 1, 1), 6, 6),  // wraps: 26544
        MakeUser("BAD\nNAME\x07", 20, PackDate(1992, 1, 1), 7, 7),
    };
  }
  // Takes a copy and changes just the level and the stamp, so comparing whole files also shows
  // that the other bytes of a lowered record were kept.
  static UserRecord Lowered(UserRecord r, int16_t to, bool restamp) {
    SetSecurityLevel(&r, to);
    SetStamp(&r, restamp ? DateStamp{kTodayTime, kTodayDate} : DateStamp{});
    return r;
  }

  TempDir dir_;
  std::unique_ptr<Env> real_ = NewPosixEnv(dir_.path());
  FaultEnv env_{real_.get()};
  FakeConsole fake_;
  Inputs program_;
};

TEST_F(MaintenanceRunTest, TypicalNight) {
  const std::vector<UserRecord> users = Night();
  dir_.Write("SFUSERS.DAT", Bytes(users));
  EXPECT_EQ(Run(20, 10, 30), kExitOk);

  std::vector<UserRecord> want = users;
  for (int i : {0, 1, 5, 6}) want[i] = Lowered(users[i], 10, true);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(want));
  EXPECT_EQ(dir_.Read("KELVOR.LOG"),
            kHeader + Line1(1, "ALICE", 10, 20) + kAdded +
                Line1(2, "BOB", 10, 20) + kAdded + Line1(6, "FRANK", 10, 20) +
                kAdded + Line1(7, "BAD?NAME?", 10, 20) + kAdded + Trailer(4));

  EXPECT_EQ(RowText(screen(), 9, 44, 2), "20");
  EXPECT_EQ(RowText(screen(), 10, 38, 1), "7");
  EXPECT_EQ(RowText(screen(), 18, 38, 2), "4 ");
  EXPECT_EQ(RowText(screen(), 20, 18, 16), "Done Processing!");
  EXPECT_TRUE(RunHasAttr(screen(), 20, 18, 16, 0x1E));
  EXPECT_EQ(Status(), "Security Lowered" + std::string(24, ' '));
  EXPECT_EQ(screen().column, 1);
  EXPECT_EQ(screen().row, 24);
  EXPECT_TRUE(screen().cursor_visible);
  EXPECT_EQ(screen().cursor_start, kNormalCursorStart);
  // 7 records of 315 bytes: Step 46, 47 blocks.
  EXPECT_EQ(RowText(screen(), 15, 18, 49), std::string(47, '\xDB') + "  ");
  // The bell in the last name rang on the screen.
  EXPECT_EQ(fake_.display.bells, 1);
  EXPECT_EQ(program_.diag.reason(), "");

  // The next night's header follows the trailer's open line at once.
  EXPECT_EQ(Run(20, 10, 30), kExitOk);
  EXPECT_EQ(dir_.Read("KELVOR.LOG")
                .substr(dir_.Read("KELVOR.LOG").size() - kRule.size() -
                        kHeader.size() - Trailer(0).size()),
            kRule + kHeader + Trailer(0));
}

// Crosses restamping, logging, a set or empty log path and a log left by earlier runs.
TEST_F(MaintenanceRunTest, EverySettingCombination) {
  const std::vector<UserRecord> users = {
      MakeUser("OLD", 20, PackDate(1993, 1, 1), 1, 1),
      MakeUser("NEW", 20, PackDate(1993, 3, 30), 2, 2),
      MakeUser("GUEST", 5, 0, 3, 3),
  };
  struct Case {
    bool replace, log;
    std::string path;
    bool log_exists;
  };
  const Case cases[] = {
      {true, true, "KELVOR.LOG", false},
      {false, true, "KELVOR.LOG", true},
      {true, false, "KELVOR.LOG", false},
      {false, false, "KELVOR.LOG", true},
      {true, true, "", false},
      {false, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.replace << c.log << c.path << c.log_exists);
    // Each case has its own folder, env and console, so no log, user file or screen carries over
    // from the case before.
    TempDir dir;
    auto real = NewPosixEnv(dir.path());
    FaultEnv env(real.get());
    FakeConsole fake;
    Inputs p = program_;
    p.env = &env;
    p.console = &fake.console;
    p.settings.replace_stamp = c.replace;
    p.settings.log_changes = c.log;
    SetLogPath(&p.settings, c.path);
    dir.Write("SFUSERS.DAT", Bytes(users));
    const std::string before = "earlier runs\r\n" + kRule;
    if (c.log_exists) dir.Write("KELVOR.LOG", before);

    // With both levels 20 the stamp alone changes. OLD is 89 days old and due at 7 days, NEW is 1
    // day old, and GUEST is at another level.
    EXPECT_EQ(MaintenanceRun(p, 20, 20, 7), kExitOk);
    std::vector<UserRecord> want = users;
    want[0] = Lowered(users[0], 20, c.replace);
    EXPECT_EQ(dir.Read("SFUSERS.DAT"), Bytes(want));

    // The flag tells a missing log from an empty one, which both read as an empty string.
    bool exists = false;
    const std::string log = dir.Read("KELVOR.LOG", &exists);
    // The log is created whenever the path is set, written only when
    // logging is on.
    EXPECT_EQ(exists, !c.path.empty());
    // Earlier text must survive in front of the new piece, and with logging off it must be all
    // there is.
    std::string want_log = c.log_exists ? before : "";
    if (c.log && !c.path.empty()) {
      want_log += kHeader + Line1(1, "OLD", 20, 20) +
                  (c.replace ? kAdded : kCleared) + Trailer(1);
    }
    EXPECT_EQ(log, want_log);
  }
}

TEST_F(MaintenanceRunTest, MissingUserFileIsReportedWithStatusOne) {
  EXPECT_EQ(Run(20, 10, 30), kExitFailure);
  EXPECT_EQ(RowText(screen(), 1, 1, 50),
            "Error Opening SFUSERS.DAT; Or Could Not Locate It.");
  EXPECT_TRUE(RunHasAttr(screen(), 1, 1, 50, 0x0F));
  EXPECT_EQ(program_.diag.reason(),
            dir_.path() + "/SFUSERS.DAT: No such file or directory");
  // Opened, so created, but given no header.
  bool exists = false;
  EXPECT_EQ(dir_.Read("KELVOR.LOG", &exists), "");
  EXPECT_TRUE(exists);
}

TEST_F(MaintenanceRunTest, FailedReadsStopTheWalk) {
  const std::vector<UserRecord> users = Night();
  const std::string lines[] = {Line1(1, "ALICE", 10, 20) + kAdded,
                               Line1(2, "BOB", 10, 20) + kAdded,
                               Line1(6, "FRANK", 10, 20) + kAdded,
                               Line1(7, "BAD?NAME?", 10, 20) + kAdded};
  const int lowered_index[] = {0, 1, 5, 6};
  struct Case {
    const char* what;
    int failing_read;
    size_t delivered;  // bytes the failing read delivered before it failed
    int reads;         // block reads and fresh ones, none retried
    long stopped_at;
    int lowered;
  };
  const Case cases[] = {
      {"block read", 1, 0, 1, 1, 0},
      {"user 2's fresh read", 3, 0, 3, 2, 1},
      // The read got every record, then failed looking for more.
      {"after the last whole record", 1, 7 * 315, 5, 8, 4},
      // It got two records and part of the third.
      {"inside a record", 1, 2 * 315 + 100, 3, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("SFUSERS.DAT", Bytes(users));
    ::unlink(dir_.File("KELVOR.LOG").c_str());
    auto real = NewPosixEnv(dir_.path());
    FaultEnv env(real.get());
    env.FailReadPartway("SFUSERS.DAT", c.failing_read, c.delivered);
    FakeConsole fake;
    Inputs p = program_;
    p.env = &env;
    p.console = &fake.console;
    EXPECT_EQ(MaintenanceRun(p, 20, 10, 30), kExitFailure);
    EXPECT_EQ(env.Count("SFUSERS.DAT", FileOp::kRead), c.reads);
    EXPECT_EQ(p.diag.reason(), "SFUSERS.DAT: read failed at user #" +
                                   std::to_string(c.stopped_at) +
                                   ": Input/output error");
    EXPECT_EQ(Status(fake.console.screen),
              "Error Reading User File!" + std::string(16, ' '));
    EXPECT_EQ(RowText(fake.console.screen, 20, 18, 16), "Done Processing!");
    std::vector<UserRecord> want = users;
    std::string log;
    for (int i = 0; i < c.lowered; ++i) {
      want[lowered_index[i]] = Lowered(users[lowered_index[i]], 10, true);
      log += lines[i];
    }
    EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(want));
    EXPECT_EQ(dir_.Read("KELVOR.LOG"),
              kHeader + log + "--- Error: Run Stopped At User #" +
                  std::to_string(c.stopped_at) + "\r\n" + Trailer(c.lowered));
    EXPECT_EQ(RowText(fake.console.screen, 18, 38, 2),
              std::to_string(c.lowered) + " ");
  }
}

TEST_F(MaintenanceRunTest, AFailedWriteIsNeitherLoggedNorCounted) {
  const std::vector<UserRecord> users = Night();
  dir_.Write("SFUSERS.DAT", Bytes(users));
  env_.FailNth("SFUSERS.DAT", FileOp::kWrite, 2);  // BOB's
  EXPECT_EQ(Run(20, 10, 30), kExitFailure);
  EXPECT_EQ(env_.Count("SFUSERS.DAT", FileOp::kWrite), 2);
  std::vector<UserRecord> want = users;
  want[0] = Lowered(users[0], 10, true);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(want));
  EXPECT_EQ(dir_.Read("KELVOR.LOG"),
            kHeader + Line1(1, "ALICE", 10, 20) + kAdded +
                "--- Error: Run Stopped At User #2\r\n" + Trailer(1));
  EXPECT_EQ(Status(), "Error Writing User Record!" + std::string(14, ' '));
  EXPECT_EQ(program_.diag.reason(),
            "SFUSERS.DAT: write failed at user #2: Input/output error");
  EXPECT_EQ(RowText(screen(), 18, 38, 2), "1 ");
  EXPECT_EQ(RowText(screen(), 20, 18, 16), "Done Processing!");
}

// Where logging was asked for, no user is lowered without his lines: a log
// that cannot be opened stops the night before the user file is opened, and
// a failed write ends the walk after the user whose lines it held.
TEST_F(MaintenanceRunTest, NoChangeWithoutItsLogLines) {
  const std::vector<UserRecord> users = Night();
  // The Night's lowered users, in order, and their lines.
  const int lowered_index[] = {0, 1, 5, 6};
  const std::string lines[] = {Line1(1, "ALICE", 10, 20) + kAdded,
                               Line1(2, "BOB", 10, 20) + kAdded,
                               Line1(6, "FRANK", 10, 20) + kAdded,
                               Line1(7, "BAD?NAME?", 10, 20) + kAdded};
  struct Case {
    const char* what;
    std::string log_path;
    FileOp op;           // of the log; kSize: nothing failed
    int n;               // its failing call
    int lowered;         // users lowered; -1: the user file was not opened
    int logged;          // of them, with their lines in the log
    std::string reason;  // standard error's line, after the log's path
  };
  const std::string kEnospc = "No space left on device";
  const Case cases[] = {
      {"both opens", "KELVOR.LOG", FileOp::kOpen, 0, -1, 0,
       ": Permission denied (set its path with kelvor CONFIG)"},
      {"folder missing", "C:\\SF\\WORK\\KELVOR.LOG", FileOp::kSize, 0, -1, 0,
       ": No such file or directory (set its path with kelvor CONFIG)"},
      {"header", "KELVOR.LOG", FileOp::kAppend, 1, 0, 0,
       ": write failed at the header: " + kEnospc},
      {"first user's lines", "KELVOR.LOG", FileOp::kAppend, 2, 1, 0,
       ": write failed after user #1 was lowered: " + kEnospc},
      {"third user's lines", "KELVOR.LOG", FileOp::kAppend, 4, 3, 2,
       ": write failed after user #6 was lowered: " + kEnospc},
      {"trailer", "KELVOR.LOG", FileOp::kAppend, 6, 4, 4,
       ": write failed at the trailer: " + kEnospc},
      {"close", "KELVOR.LOG", FileOp::kClose, 1, 4, 4,
       ": close failed: " + kEnospc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("SFUSERS.DAT", Bytes(users));
    auto real = NewPosixEnv(dir.path(), dir.path());
    FaultEnv env(real.get());
    if (c.op == FileOp::kOpen) {
      env.FailNth("KELVOR.LOG", FileOp::kOpen, 1, EACCES);
      env.FailNth("KELVOR.LOG", FileOp::kOpen, 2, EACCES);
    } else if (c.op != FileOp::kSize) {
      env.FailNth("KELVOR.LOG", c.op, c.n, ENOSPC);
    }
    FakeConsole fake;
    Inputs p = program_;
    p.env = &env;
    p.console = &fake.console;
    SetLogPath(&p.settings, c.log_path);
    EXPECT_EQ(MaintenanceRun(p, 20, 10, 30), kExitFailure);
    const Screen& s = fake.console.screen;
    // The log named by its host path where the host resolved it.
    const std::string path = c.op == FileOp::kSize
                                 ? dir.path() + "/SF/WORK/KELVOR.LOG"
                                 : "KELVOR.LOG";
    EXPECT_EQ(p.diag.reason(), "change log " + path + c.reason);

    std::vector<UserRecord> want = users;
    std::string log;
    for (int i = 0; i < c.lowered; ++i) {
      want[lowered_index[i]] = Lowered(users[lowered_index[i]], 10, true);
    }
    for (int i = 0; i < c.logged; ++i) log += lines[i];
    EXPECT_EQ(dir.Read("SFUSERS.DAT"), Bytes(want));
    if (c.lowered < 0) {
      // Stopped before the user file was opened.
      EXPECT_EQ(env.Count("SFUSERS.DAT", FileOp::kOpen), 0);
      const std::string message =
          "Error Opening " + c.log_path + "; Or Could Not Locate It.";
      EXPECT_EQ(RowText(s, 1, 1, static_cast<int>(message.size())), message);
      EXPECT_TRUE(RunHasAttr(s, 1, 1, static_cast<int>(message.size()), 0x0F));
      EXPECT_EQ(s.row, 2);
      EXPECT_FALSE(dir.Exists("KELVOR.LOG"));
      continue;
    }
    // The log ends with the last piece written whole.
    if (c.lowered > 0) log = kHeader + log;
    if (c.op == FileOp::kClose) log += Trailer(c.lowered);
    EXPECT_EQ(dir.Read("KELVOR.LOG"), log);
    EXPECT_EQ(RowText(s, 18, 38, 2), std::to_string(c.lowered) + " ");
    // The user whose lines failed was finished as usual.
    EXPECT_EQ(Status(s), c.lowered == 0
                             ? std::string(40, ' ')
                             : "Security Lowered" + std::string(24, ' '));
    EXPECT_EQ(RowText(s, 19, 18, 23), "Error Writing Log File!");
    EXPECT_TRUE(RunHasAttr(s, 19, 18, 23, 0x1E));
    EXPECT_EQ(RowText(s, 20, 18, 16), "Done Processing!");
  }

  // Not asked for (logging off): nothing to report, everybody lowered.
  dir_.Write("SFUSERS.DAT", Bytes(users));
  program_.settings.log_changes = 0;
  env_.FailNth("KELVOR.LOG", FileOp::kOpen, 1);
  env_.FailNth("KELVOR.LOG", FileOp::kOpen, 2);
  EXPECT_EQ(Run(20, 10, 30), kExitOk);
  EXPECT_EQ(FromBytes(dir_.Read("SFUSERS.DAT"), 6).bytes,
            Lowered(users[6], 10, true).bytes);
  EXPECT_EQ(RowText(screen(), 19, 18, 23), std::string(23, ' '));
  EXPECT_EQ(program_.diag.reason(), "");
}

TEST_F(MaintenanceRunTest, AStopRequestEndsTheWalkBetweenTwoUsers) {
  const std::vector<UserRecord> users = Night();
  dir_.Write("SFUSERS.DAT", Bytes(users));
  env_.StopAtCheck(3);
  EXPECT_EQ(Run(20, 10, 30), kExitFailure);
  std::vector<UserRecord> want = users;
  want[0] = Lowered(users[0], 10, true);
  want[1] = Lowered(users[1], 10, true);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(want));
  EXPECT_EQ(dir_.Read("KELVOR.LOG"),
            kHeader + Line1(1, "ALICE", 10, 20) + kAdded +
                Line1(2, "BOB", 10, 20) + kAdded +
                "--- Error: Run Stopped At User #3\r\n" + Trailer(2));
  EXPECT_EQ(RowText(screen(), 18, 38, 2), "2 ");
  EXPECT_EQ(Status(), "Run Stopped At User #3" + std::string(18, ' '));
  EXPECT_EQ(program_.diag.reason(), "stopped at user #3");
  EXPECT_EQ(RowText(screen(), 20, 18, 16), "Done Processing!");
}

// The walk's shows put their cells in only when a picture is due; a display
// that never has one due must end with the same screen, a failure's status
// text included.
TEST_F(MaintenanceRunTest, TheScreenIsTheSameWhetherOrNotPicturesAreDue) {
  const std::vector<UserRecord> users = {
      MakeUser(std::string(100, 'L'), 100, 0, 1, 1),
      MakeUser("ALICE", 20, PackDate(1993, 2, 1), 2, 2),
      MakeUser("BAD\nNAME\x07", 20, PackDate(1992, 1, 1), 3, 3),
      MakeUser("GUEST", 5, 0, 4, 4),
      MakeUser("BOB", 20, PackDate(1993, 3, 1), 5, 5),
  };
  // ALICE, BAD and BOB are written in that order, so failing write 3 strikes the last user and its
  // status text is the final one; 0 means that no write fails.
  for (int failing_write : {0, 3}) {
    SCOPED_TRACE(failing_write);
    Screen seen[2];
    int bells[2] = {};
    for (bool due : {true, false}) {
      dir_.Write("SFUSERS.DAT", Bytes(users));
      FaultEnv env(real_.get());
      if (failing_write != 0) {
        env.FailNth("SFUSERS.DAT", FileOp::kWrite, failing_write);
      }
      FakeConsole fake;
      fake.display.frames_due = due;
      Inputs p = program_;
      p.env = &env;
      p.console = &fake.console;
      MaintenanceRun(p, 20, 10, 30);
      // The bool serves as the index: element 1 holds the run with pictures due, element 0 the one
      // without. The screen is copied because the console ends with the loop body.
      seen[due] = fake.console.screen;
      bells[due] = fake.display.bells;
    }
    EXPECT_TRUE(seen[0].cells == seen[1].cells);
    EXPECT_EQ(seen[0].column, seen[1].column);
    EXPECT_EQ(seen[0].row, seen[1].row);
    // Bells are sounds, not cells, so a run that skips its pictures must still ring for the name
    // holding one.
    EXPECT_EQ(bells[0], bells[1]);
    EXPECT_EQ(RowText(seen[0], 17, 25, 26), failing_write != 0
                                                ? "Error Writing User Record!"
                                                : "Security Lowered          ");
  }
}

// Changes the file behind the run's back once its first block is read, as
// the BBS may at any time.
class MeddlingEnv : public EnvWrapper {
 public:
  MeddlingEnv(Env* base, std::function<void()> meddle)
      : EnvWrapper(base), meddle_(std::move(meddle)) {}
  IoStatus Open(const std::string& name, OpenMode mode,
                std::unique_ptr<File>* file) override {
    IoStatus s = EnvWrapper::Open(name, mode, file);
    // Only a successfully opened user file is wrapped; the log and failed opens pass through as
    // they are.
    if (s.ok() && name == "SFUSERS.DAT") {
      *file = std::make_unique<MeddledFile>(std::move(*file), this);
    }
    return s;
  }
  bool StopRequested() override { return false; }

 private:
  class MeddledFile : public FileWrapper {
   public:
    MeddledFile(std::unique_ptr<File> f, MeddlingEnv* env)
        : FileWrapper(std::move(f)), env_(env) {}
    // Reads first and meddles afterwards, so the caller holds the old bytes while the file already
    // has the new ones. The flag lives in the env, so the change happens once however many reads
    // or files follow.
    IoStatus ReadAt(uint64_t o, void* b, size_t n, size_t* got) override {
      IoStatus s = FileWrapper::ReadAt(o, b, n, got);
      if (!env_->done_) {
        env_->done_ = true;
        env_->meddle_();
      }
      return s;
    }

   private:
    // Not owned: the env must outlive the files it opened.
    MeddlingEnv* env_;
  };

  std::function<void()> meddle_;
  bool done_ = false;
};

TEST_F(MaintenanceRunTest, TheRuleIsTestedAgainOnAFreshCopy) {
  std::vector<UserRecord> users = Night();
  dir_.Write("SFUSERS.DAT", Bytes(users));
  std::vector<UserRecord> meanwhile = users;
  // The BBS renews BOB's subscription, moves FRANK to another level (his
  // stamp as lapsed as before) and changes a byte of ALICE's.
  SetStamp(&meanwhile[1], DateStamp{0, PackDate(1993, 3, 31)});
  SetSecurityLevel(&meanwhile[5], 30);
  // Shows which copy is written back: ALICE is still due, and writing her record from the block
  // read earlier would undo this byte.
  meanwhile[0].bytes[250] ^= 0x5A;
  MeddlingEnv env(real_.get(),
                  [&] { dir_.Write("SFUSERS.DAT", Bytes(meanwhile)); });
  program_.env = &env;
  EXPECT_EQ(Run(20, 10, 30), kExitOk);
  // Starts from the changed file, not the first one, so the outside changes to all three users
  // must survive. BOB is now 0 days old and FRANK at level 30, so neither is lowered or logged.
  std::vector<UserRecord> want = meanwhile;
  for (int i : {0, 6}) want[i] = Lowered(meanwhile[i], 10, true);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(want));
  const std::string log = dir_.Read("KELVOR.LOG");
  EXPECT_EQ(log.find("BOB"), std::string::npos);
  EXPECT_EQ(log.find("FRANK"), std::string::npos);
  EXPECT_NE(log.find(Trailer(2)), std::string::npos);
}

TEST_F(MaintenanceRunTest, TrailingPieceAndEmptyFile) {
  const std::vector<UserRecord> users = {
      MakeUser("OLD", 20, PackDate(1990, 1, 1)),
      MakeUser("OLDER", 20, PackDate(1989, 1, 1))};
  const std::string piece(100, '\x14');  // looks like level 20 bytes
  // Two records take 630 bytes, so the 100 left over are no whole user: they must be neither
  // counted nor altered, though they do count towards the bar.
  dir_.Write("SFUSERS.DAT", Bytes(users) + piece);
  EXPECT_EQ(Run(20, 10, 30), kExitOk);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"),
            Bytes({Lowered(users[0], 10, true), Lowered(users[1], 10, true)}) +
                piece);
  EXPECT_EQ(RowText(screen(), 10, 38, 2), "2 ");
  EXPECT_EQ(RowText(screen(), 18, 38, 2), "2 ");
  // 730 bytes, Step 16: the piece's bytes take the bar from 39 to 45.
  EXPECT_EQ(RowText(screen(), 15, 18, 49),
            std::string(45, '\xDB') + std::string(4, ' '));

  dir_.Write("SFUSERS.DAT", "");
  // A new console, so that the full bar of the first run cannot be mistaken for this one's. An
  // empty user file is a good night with no users, not an error.
  FakeConsole fake;
  program_.console = &fake.console;
  EXPECT_EQ(Run(20, 10, 30), kExitOk);
  EXPECT_EQ(RowText(fake.console.screen, 15, 18, 49), std::string(49, ' '));
  EXPECT_EQ(RowText(fake.console.screen, 18, 38, 2), "0 ");
  EXPECT_EQ(RowText(fake.console.screen, 10, 38, 2), "0 ");
}

TEST_F(MaintenanceRunTest, CountsPastSixteenBits) {
  const int kUsers = 33000;
  // Without a date each user is 0 days old, which meets the limit of 0 days, so all 33000 are
  // lowered: more than the 32767 a signed 16-bit count can hold.
  std::vector<UserRecord> users(kUsers, MakeUser("X", 20, 0));
  dir_.Write("SFUSERS.DAT", Bytes(users));
  program_.settings.log_changes = 0;
  EXPECT_EQ(Run(20, 10, 0), kExitOk);
  EXPECT_EQ(RowText(screen(), 18, 38, 5), "33000");
  // The current user number starts at column 30 and the total at column 38; five digits fill the
  // space up to the word between them.
  EXPECT_EQ(RowText(screen(), 10, 30, 13), "33000Of 33000");
}

// The night's screen as the DOS program's printf forms leave it, one write
// at a time, for a file of whole records.
Screen ReferenceNight(const std::vector<UserRecord>& users, int16_t from,
                      const std::vector<bool>& lowered) {
  FakeConsole fake;
  Console& c = fake.console;
  ClearScreen(c);
  ProgressBar bar;
  ProgressStart(&bar, users.size() * kUserRecordSize, kStatusTrough);
  PaintStatusScreen(c);
  SetTextColor(c, kYellow);
  SetTextBackground(c, kBlue);
  MoveCursor(c, 44, 9);
  WriteText(c, "%d", from);
  MoveCursor(c, 38, 10);
  WriteText(c, "%ld", static_cast<long>(users.size()));
  long changed = 0;
  for (size_t i = 0; i < users.size(); ++i) {
    const UserRecord& r = users[i];
    ProgressAdvance(&bar, c, kUserRecordSize);
    char name[kMaxNameLength + 1];
    NameText(r, name);
    MoveCursor(c, 30, 10);
    WriteText(c, "%ld", static_cast<long>(i) + 1);
    MoveCursor(c, 33, 11);
    WriteText(c, "%d", SecurityLevel(r));
    MoveCursor(c, 28, 12);
    WriteText(c, "%-40s", name);
    MoveCursor(c, 25, 17);
    if (SecurityLevel(r) != from) {
      WriteText(c, "%42s", "");
      MoveCursor(c, 25, 17);
      WriteText(c, "Skipping Security Level %d", SecurityLevel(r));
    } else if (lowered[i]) {
      WriteText(c, "%-40s", "Security Lowered");
      ++changed;
    }
  }
  MoveCursor(c, 38, 18);
  WriteText(c, "%ld", changed);
  MoveCursor(c, 18, 20);
  WriteText(c, "Done Processing!");
  MoveCursor(c, 1, 24);
  return c.screen;
}

// A big night shows most users in runs, each up to the next block of the
// bar (80 users here). The shows keep track of at most 64 names that are
// longer than the field or hold a low byte: a run of more must end there
// and go on in the next, or a name goes unshown. Every name here is such a
// name, each a letter shorter than the one before and in a letter of its
// own, so that the last screen holds a tail of every name of the night's
// last run.
TEST_F(MaintenanceRunTest, RunsOfLongAndLowByteNamesLeaveThePrintfCells) {
  constexpr int kUsers = 4000;
  std::vector<UserRecord> users;
  std::vector<bool> lowered;
  for (int i = 0; i < kUsers; ++i) {
    std::string name(kMaxNameLength - i % 87, static_cast<char>('A' + i % 26));
    // Now and then a byte the console draws as a glyph, or the zero byte
    // that ends the text early.
    if (i % 5 == 4) name[i % 40] = "\x01\x1B\x0C\x7F\x00"[i / 5 % 5];
    // Now and then a user at the level processed, lapsed or not, ends a run.
    const bool at_level = i % 297 == 0;
    const bool lapsed = at_level && i % 2 == 0;
    const int16_t level = at_level ? 20 : static_cast<int16_t>(1 + i % 1000);
    users.push_back(MakeUser(
        name, level, lapsed ? PackDate(1992, 1, 1) : PackDate(1993, 3, 30)));
    lowered.push_back(lapsed);
  }
  dir_.Write("SFUSERS.DAT", Bytes(users));
  EXPECT_EQ(Run(20, 10, 30), kExitOk);
  const Screen want = ReferenceNight(users, 20, lowered);
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(RowText(screen(), row), RowText(want, row)) << "row " << row;
  }
  EXPECT_TRUE(screen().cells == want.cells);
  EXPECT_EQ(screen().column, want.column);
  EXPECT_EQ(screen().row, want.row);
}

}  // namespace
}  // namespace kelvor
