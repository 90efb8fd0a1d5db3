// Every way out with status 1 notes the one line standard error gets (what
// failed, the file's path, the system's reason), the usage box notes its
// own, and a run that ends with status 0 notes none.
#include "host/diagnostics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/testing/fake_console.h"
#include "control/dispatch.h"
#include "control/program.h"
#include "control/testing/night_walk_fixture.h"
#include "control/testing/traced_run.h"
#include "host/exit_status.h"
#include "host/testing/temp_dir.h"

namespace kelvor {
namespace {

const std::string kNewLog = "NEW.LOG";

// The night's files with the log named where none is yet, so that a log
// created by a run that should have opened none shows.
FileSet Files() {
  FileSet f = NightFiles();
  f[kSettings] = SettingsBytes(true, true, kNewLog);
  return f;
}

// Takes the set by value, so the erase works on a copy; a name that is not in the set changes
// nothing.
FileSet Without(FileSet f, const std::string& name) {
  f.erase(name);
  return f;
}

// The system's own wording, so that the expected reasons hold whatever text the host's C library
// gives an error number.
std::string Text(int error) { return std::strerror(error); }

// One run and what it must leave behind. The rows below fill the fields by position, so a new
// field belongs at the end, with a default, or every row shifts.
struct Case {
  const char* what;
  std::vector<std::string> args;
  std::string keys;
  // Sets up the fault before the run; nullptr where the run meets none.
  std::function<void(FaultEnv&)> arm;
  int status;
  std::string reason;
  bool users_untouched = false;  // and no log created
  bool opens_users = true;       // false: the user file is not even opened
  std::string row1 = "";         // what the screen's first row says
  // Evaluated anew for each row that names no files, so rows share no state.
  FileSet files = Files();
};

// Another run holds the settings file's lock for as long as the test runs.
std::unique_ptr<FileLock> held;
// Takes the lock through the environment of the run itself. The lock lives in `held`, outside this
// function, because a local one would be released on return, before the run starts. ASSERT_TRUE
// needs a function returning void, which this is.
void LockHeld(FaultEnv& env) {
  held.reset();
  ASSERT_TRUE(env.LockFile(kSettings, &held).ok());
}

// Makes the nth operation of one kind on one file fail with `error`. The lambda copies its
// captures, as it is called long after the arguments of this call are gone.
auto Fail(const std::string& name, FileOp op, int n, int error) {
  return [=](FaultEnv& env) { env.FailNth(name, op, n, error); };
}

TEST(DiagnosticsTest, EachWayOutNotesItsReason) {
  const std::string running = "KELVOR Is Already Running; Try Again Later.";
  // Expected on the screen for three different faults of the night: settings that cannot be
  // opened, read, or written with defaults. The reason tells them apart, the screen does not.
  const std::string no_settings =
      "Error Opening KELVOR.DAT; Or Could Not Locate It.";
  // A row that needs a late field must spell out the ones before it: "night without a user file"
  // passes false and true, the defaults, just to reach row1 and files. The n of a fault counts
  // operations, not users, so the two numbers may differ: the night's third write fails at user
  // #4, while the utility's second fails at user #2.
  const Case cases[] = {
      {"usage box",
       {"what"},
       "",
       nullptr,
       kExitUsage,
       "usage: kelvor FROM TO DAYS | kelvor CONFIG | kelvor UTILITY",
       true,
       false},
      {"menu quit", {"CONFIG"}, "Q", nullptr, kExitOk, ""},
      {"menu saved", {"CONFIG"}, "S", nullptr, kExitOk, ""},
      {"menu without keys",
       {"CONFIG"},
       "",
       nullptr,
       kExitFailure,
       "keyboard input ended"},
      {"menu path without keys",
       {"CONFIG"},
       "4AB",
       nullptr,
       kExitFailure,
       "keyboard input ended"},
      {"menu save fails",
       {"CONFIG"},
       "S",
       Fail(kSettings, FileOp::kWrite, 1, ENOSPC),
       kExitFailure,
       "KELVOR.DAT: not saved: " + Text(ENOSPC)},
      {"menu during a run", {"CONFIG"}, "Q", LockHeld, kExitOk, ""},
      {"utility answered N", {"UTILITY"}, "N", nullptr, kExitOk, ""},
      {"utility left empty", {"UTILITY"}, "Y\r", nullptr, kExitOk, ""},
      {"utility done", {"UTILITY"}, "Y20\r", nullptr, kExitOk, ""},
      {"utility without keys",
       {"UTILITY"},
       "",
       nullptr,
       kExitFailure,
       "keyboard input ended"},
      {"utility level without keys",
       {"UTILITY"},
       "Y2",
       nullptr,
       kExitFailure,
       "keyboard input ended"},
      {"utility without a user file",
       {"UTILITY"},
       "Y20\r",
       nullptr,
       kExitFailure,
       "SFUSERS.DAT: " + Text(ENOENT),
       true,
       true,
       "Error Opening SFUSERS.DAT; Or Could Not Locate It.",
       Without(Files(), kUsers)},
      {"utility read fails",
       {"UTILITY"},
       "Y20\r",
       Fail(kUsers, FileOp::kRead, 1, EIO),
       kExitFailure,
       "SFUSERS.DAT: read failed at user #1: " + Text(EIO),
       true},
      {"utility fresh read fails",
       {"UTILITY"},
       "Y20\r",
       Fail(kUsers, FileOp::kRead, 3, EIO),
       kExitFailure,
       "SFUSERS.DAT: read failed at user #2: " + Text(EIO)},
      {"utility write fails",
       {"UTILITY"},
       "Y20\r",
       Fail(kUsers, FileOp::kWrite, 2, ENOSPC),
       kExitFailure,
       "SFUSERS.DAT: write failed at user #2: " + Text(ENOSPC)},
      {"utility close fails",
       {"UTILITY"},
       "Y20\r",
       Fail(kUsers, FileOp::kClose, 1, EIO),
       kExitFailure,
       "SFUSERS.DAT: close failed: " + Text(EIO)},
      {"utility stopped",
       {"UTILITY"},
       "Y20\r",
       [](FaultEnv& env) { env.StopAtCheck(3); },
       kExitFailure,
       "stopped at user #3"},
      {"utility during a run",
       {"UTILITY"},
       "Y20\r",
       LockHeld,
       kExitFailure,
       "another kelvor is running here (KELVOR.DAT is locked)",
       true,
       false,
       running},
      {"utility with settings unreadable",
       {"UTILITY"},
       "Y20\r",
       Fail(kSettings, FileOp::kRead, 1, EIO),
       kExitOk,
       ""},
      {"night done", {"20", "10", "30"}, "", nullptr, kExitOk, ""},
      {"night without a user file",
       {"20", "10", "30"},
       "",
       nullptr,
       kExitFailure,
       "SFUSERS.DAT: " + Text(ENOENT),
       false,
       true,
       "Error Opening SFUSERS.DAT; Or Could Not Locate It.",
       Without(Files(), kUsers)},
      {"night read fails",
       {"20", "10", "30"},
       "",
       Fail(kUsers, FileOp::kRead, 2, EIO),
       kExitFailure,
       "SFUSERS.DAT: read failed at user #1: " + Text(EIO)},
      {"night write fails",
       {"20", "10", "30"},
       "",
       Fail(kUsers, FileOp::kWrite, 3, ENOSPC),
       kExitFailure,
       "SFUSERS.DAT: write failed at user #4: " + Text(ENOSPC)},
      {"night log cannot be opened",
       {"20", "10", "30"},
       "",
       [](FaultEnv& env) {
         // Both the first and the second open fail, since a second try could otherwise still
         // succeed and the run would go on. The row also expects no open of the user file: the
         // night must have its log before it touches the users.
         env.FailNth(kNewLog, FileOp::kOpen, 1, ENOENT);
         env.FailNth(kNewLog, FileOp::kOpen, 2, ENOENT);
       },
       kExitFailure,
       "change log NEW.LOG: " + Text(ENOENT) +
           " (set its path with kelvor CONFIG)",
       true,
       false,
       "Error Opening NEW.LOG; Or Could Not Locate It."},
      {"night log write fails",
       {"20", "10", "30"},
       "",
       Fail(kNewLog, FileOp::kAppend, 3, ENOSPC),
       kExitFailure,
       "change log NEW.LOG: write failed after user #2 was lowered: " +
           Text(ENOSPC)},
      {"night stopped",
       {"20", "10", "30"},
       "",
       [](FaultEnv& env) { env.StopAtCheck(5); },
       kExitFailure,
       "stopped at user #5"},
      {"night during a run",
       {"20", "10", "30"},
       "",
       LockHeld,
       kExitFailure,
       "another kelvor is running here (KELVOR.DAT is locked)",
       true,
       false,
       running},
      {"night with settings unopenable",
       {"20", "10", "30"},
       "",
       Fail(kSettings, FileOp::kOpen, 1, EACCES),
       kExitFailure,
       "KELVOR.DAT: " + Text(EACCES),
       true,
       false,
       no_settings},
      {"night with settings unreadable",
       {"20", "10", "30"},
       "",
       Fail(kSettings, FileOp::kRead, 1, EIO),
       kExitFailure,
       "KELVOR.DAT: " + Text(EIO),
       true,
       false,
       no_settings},
      {"night with defaults unwritable",
       {"20", "10", "30"},
       "",
       Fail(kSettings, FileOp::kWrite, 1, ENOSPC),
       kExitFailure,
       "KELVOR.DAT: " + Text(ENOSPC),
       true,
       false,
       no_settings,
       Without(Files(), kSettings)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const RunOutcome r = RunOver(k.files, k.args, k.keys, k.arm, {kNewLog});
    // Ends the lock of a LockHeld row here, so that it does not last into the next row; for other
    // rows `held` is empty and this does nothing.
    held.reset();
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.reason, k.reason);
    if (k.users_untouched) {
      // Where the row starts without a user file, "<missing>" is expected, so the check then says
      // that the run did not create one.
      EXPECT_EQ(Contents(r, kUsers),
                k.files.count(kUsers) != 0 ? k.files.at(kUsers) : "<missing>");
      EXPECT_EQ(Contents(r, kNewLog), "<missing>");
    }
    if (!k.opens_users) {
      // Stricter than unchanged contents: a file opened and closed again would look the same. at()
      // throws for an absent key, so the counts must hold an entry even for a file with no opens.
      EXPECT_EQ(r.counts.at({kUsers, FileOp::kOpen}), 0);
    }
    if (!k.row1.empty()) {
      // Compares as many cells as the expected text has characters; what follows it on the row is
      // not checked.
      EXPECT_EQ(RowText(r.screen, 1, 1, static_cast<int>(k.row1.size())),
                k.row1);
    }
  }
}

// Settings that are there but are no file to read stop the night before
// anything else is opened, and are left as they are.
TEST(DiagnosticsTest, SettingsThatAreNoFileStopTheNight) {
  // `make` puts something other than a regular file where the settings belong, before the
  // environment is built over the folder.
  struct Kind {
    const char* what;
    std::function<void(const TempDir&)> make;
    std::string reason;
  } kinds[] = {
      {"a folder", [](const TempDir& d) { d.MakeDir(kSettings); },
       Text(EISDIR)},
      {"a named pipe",
       [](const TempDir& d) {
         // Nobody opens the other end, so an ordinary blocking open for reading would hang the
         // test here rather than fail it.
         ASSERT_EQ(mkfifo(d.File(kSettings).c_str(), 0600), 0);
       },
       "not a regular file"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.what);
    TempDir dir;
    const FileSet files = NightFiles();
    // Of the night's files only the users are written; the settings' name must stay free for
    // `make`, as mkfifo fails on a name that exists.
    dir.Write(kUsers, files.at(kUsers));
    k.make(dir);
    // A real folder on disk instead of the FaultEnv of the table above, because the kind of file
    // is what the host reports.
    std::unique_ptr<Env> env = NewPosixEnv(dir.path());
    FakeConsole fake;
    Program p;
    p.env = env.get();
    p.console = &fake.console;
    EXPECT_EQ(RunProgram(p, {"20", "10", "30"}), kExitFailure);
    // The reason carries the full path in the temporary folder, where the table above expects the
    // bare name.
    EXPECT_EQ(p.diag.reason(), dir.File(kSettings) + ": " + k.reason);
    EXPECT_EQ(RowText(fake.console.screen, 1, 1, 49),
              "Error Opening KELVOR.DAT; Or Could Not Locate It.");
    EXPECT_EQ(dir.Read(kUsers), files.at(kUsers));
    // Not even the default log, which the defaults would have named.
    EXPECT_FALSE(dir.Exists(kLog));
  }
}

// The change log may be a character device; the user file may not.
TEST(DiagnosticsTest, ALogSentToDevNullIsALogButAUserFileIsNot) {
  TempDir dir;
  const FileSet files = NightFiles();
  dir.Write(kUsers, files.at(kUsers));
  // A DOS path for the log; with "/" given to NewPosixEnv below, it leads to the host's /dev/null.
  dir.Write(kSettings, SettingsBytes(true, true, "C:\\DEV\\NULL"));
  // Each call builds its own environment, console and Program, but all work on the same folder, so
  // the second run finds what the first one and the lines between them left there.
  auto run = [&](const std::vector<std::string>& args, const char* keys) {
    std::unique_ptr<Env> env = NewPosixEnv(dir.path(), "/");
    FakeConsole fake;
    fake.keys = ScriptedKeys::FromText(keys);
    Program p;
    p.env = env.get();
    p.console = &fake.console;
    const int status = RunProgram(p, args);
    return std::make_pair(status, p.diag.reason());
  };
  EXPECT_EQ(run({"20", "10", "30"}, ""),
            std::make_pair(kExitOk, std::string()));
  // The changed user file shows that the night did its work with this log, rather than ending
  // early with status 0.
  EXPECT_NE(dir.Read(kUsers), files.at(kUsers));

  // A link is named as it stands, not followed.
  ::unlink(dir.File(kUsers).c_str());
  // symlink fails if the name exists, which is why the user file is unlinked first.
  ASSERT_EQ(::symlink("/dev/null", dir.File(kUsers).c_str()), 0);
  // The keys answer Y and enter level 20, so the utility gets as far as opening the user file. The
  // expected path is that of the link in the folder, not /dev/null.
  EXPECT_EQ(
      run({"UTILITY"}, "Y20\r"),
      std::make_pair(kExitFailure, dir.File(kUsers) + ": not a regular file"));
}

}  // namespace
}  // namespace kelvor
