// The real kelvor-undo: what a sysop or a script sees on standard error and
// in the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/testing/run_binary.h"
#include "host/testing/temp_dir.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

// Both paths are macros that the build has to define; the tests start these programs as processes
// of their own.
const std::string kUndo = KELVOR_UNDO_BINARY;
const std::string kKelvor = KELVOR_BINARY;

// A board whose night lowered two users and restamped them, logging it:
// the journal holds that night as run 1. The user file as before it in
// *before.
void NightRanIn(const TempDir& dir, std::string* before) {
  SettingsRecord s;
  s.replace_stamp = 1;
  s.log_changes = 1;
  SetLogPath(&s, "KELVOR.LOG");
  const auto b = EncodeSettings(s);
  dir.Write("KELVOR.DAT", std::string(b.begin(), b.end()));
  *before = Bytes({MakeUser("ANN", 20, PackDate(1990, 1, 1), 0x1234),
                   MakeUser("BOB", 20, PackDate(1991, 2, 3), 0x4321),
                   MakeUser("YOUNG", 20, PackDate(2099, 1, 1))});
  // The night below runs with FROM 20, TO 10 and DAYS 30. All three users are at level 20, but ANN
  // and BOB are dated 1990 and 1991, long past 30 days, while YOUNG's date in 2099 is still to
  // come by the real clock, so that record is passed over.
  dir.Write("SFUSERS.DAT", *before);
  const BinaryRun night = RunBinary({kKelvor, "20", "10", "30"}, dir.path());
  // An ASSERT leaves only this helper, not the test that called it, and needs a void function; the
  // user file is therefore handed back through a pointer.
  ASSERT_EQ(night.status, 0) << night.err;
  ASSERT_NE(dir.Read("SFUSERS.DAT"), *before);
}

// kelvor-undo in `dir` with `args` and standard output as `redirect` puts
// it.
BinaryRun UndoInto(const TempDir& dir, const std::string& args,
                   const std::string& redirect) {
  // The shell takes the program as $0 and the folder as $1, both quoted, so a space in a path does
  // no harm. `args` is pasted in bare and split by the shell: "restore 1 --dry-run" becomes three
  // words.
  return RunBinary({"/bin/sh", "-c",
                    "\"$0\" -C \"$1\" " + args + " " + redirect, kUndo,
                    dir.path()});
}

BinaryRun Undo(const TempDir& dir, std::vector<std::string> args) {
  // -C goes in front, so each case also has an option standing before its verb. With no `args` at
  // all the program still gets a folder, and the missing command is what it complains of.
  args.insert(args.begin(), {kUndo, "-C", dir.path()});
  return RunBinary(args);
}

TEST(UndoBinaryTest, EachMistakeOfTheCommandLineIsOneLineInOurWords) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "no command given (list, restore)"},
      {{"restor"}, "unknown command 'restor' (list, restore)"},
      {{"restore"},
       "RUN: a run number from 1 to 4294967295 (none given; kelvor-undo list "
       "shows them)"},
      {{"restore", "0"}, "RUN: a run number from 1 to 4294967295, not '0'"},
      {{"RESTORE", "abc"}, "RUN: a run number from 1 to 4294967295, not 'abc'"},
      {{"restore", "-1"}, "RUN: a run number from 1 to 4294967295, not '-1'"},
      {{"restore", "1", "2"}, "unexpected word '2' (restore takes one RUN)"},
      {{"list", "1"}, "unexpected word '1' (list takes none)"},
      {{"list", "--dry-run"}, "--dry-run is for restore, not list"},
      {{"restore", "1", "--dry-run=yes"},
       "--dry-run takes no value, not 'yes'"},
      {{"list", "--format", "xml"}, "--format: table, tsv or json, not 'xml'"},
      {{"list", "--format"}, "--format: table, tsv or json (none given)"},
      {{"list", "-C"}, "-C: a folder (none given)"},
      {{"list", "--all"},
       "unknown option '--all' (--format, -C, --dry-run, --help, --version)"},
      // A word that would retitle the terminal or break the line reaches
      // standard error as plain text.
      {{"\x1b]0;PWNED\x07"}, "unknown command '?]0;PWNED?' (list, restore)"},
      {{"restore", "1\n2\x7f"},
       "RUN: a run number from 1 to 4294967295, not '1?2?'"},
  };
  // Each control byte is expected as one '?': the word with a newline and a DEL, "1\n2\x7f", comes
  // out as '1?2?'. The whole of standard error is compared, so a second line or a raw byte would
  // fail the case.
  for (const auto& c : cases) {
    const BinaryRun run = Undo(dir, c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(run.err, "kelvor-undo: " + c.err + "\n") << what;
    EXPECT_EQ(run.out, "") << what;
  }
  // The verbs in any letter case; no journal is no failure.
  for (const char* verb : {"list", "LIST", "List"}) {
    // The folder is still empty here, as the bad command lines above left nothing in it that list
    // would read.
    const BinaryRun run = Undo(dir, {verb});
    EXPECT_EQ(run.status, 0) << verb << run.err;
    EXPECT_EQ(run.err, "") << verb;
  }
  // A folder that is not there is no empty journal.
  const std::vector<std::string> in_no_folder[] = {
      {kUndo, "list", "-C", dir.File("none")},
      {kUndo, "restore", "1", "-C", dir.File("none")}};
  // argv[1] is the verb, used to label a failure. These commands put -C after the verb, where
  // Undo() puts it before.
  for (const auto& argv : in_no_folder) {
    const BinaryRun run = RunBinary(argv);
    EXPECT_EQ(run.status, 1) << argv[1];
    EXPECT_EQ(run.err,
              "kelvor-undo: " + dir.File("none") + ": no such folder\n")
        << argv[1];
    EXPECT_EQ(run.out, "") << argv[1];
  }
  // Help is settled before the verb's words are checked, so "restore" without its RUN is no
  // mistake here. rfind with position 0 looks at the start of the text only.
  const BinaryRun help = RunBinary({kUndo, "restore", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage:\n", 0), 0u);
}

TEST(UndoBinaryTest, LostOutputIsAFailureAndARestoreSaysItWasDone) {
  const std::string said =
      "kelvor-undo: standard output could not be written: ";
  // ">&-" starts the program with standard output closed; /dev/full opens normally and fails each
  // write for want of space. The two therefore give different reasons.
  const struct {
    const char* redirect;
    std::string reason;
  } outputs[] = {{">&-", "it is closed"},
                 {">/dev/full", "No space left on device"}};
  for (const auto& output : outputs) {
    // A new board for each kind of lost output, because the restore at the end of the round really
    // changes the user file.
    TempDir dir;
    std::string before;
    NightRanIn(dir, &before);
    // These change no records, so run 1 is still there to be taken back afterwards. Their error
    // line ends after the reason, the dry run's too, since nothing was done that it would have to
    // mention.
    for (const char* args :
         {"list", "list --format json", "restore 1 --dry-run", "--version"}) {
      const BinaryRun run = UndoInto(dir, args, output.redirect);
      EXPECT_EQ(run.status, 1) << args << " " << output.redirect;
      EXPECT_EQ(run.err, said + output.reason + "\n")
          << args << " " << output.redirect;
    }
    // The report of a restore is lost, not the restore.
    const BinaryRun restore = UndoInto(dir, "restore 1", output.redirect);
    // The status is 1 although the records were given back. A script cannot tell from the status
    // alone, so the line has to say it, and the user file is compared to prove it.
    EXPECT_EQ(restore.status, 1) << output.redirect;
    EXPECT_EQ(restore.err, said + output.reason +
                               " (the restore of run 1 was done all the "
                               "same)\n");
    EXPECT_EQ(dir.Read("SFUSERS.DAT"), before) << output.redirect;
  }
}

TEST(UndoBinaryTest, EveryLineNamesItsFileByItsAbsolutePath) {
  // Run in the board's folder without -C, as a crontab's "cd /bbs &&"
  // does: the line must still say which board.
  TempDir dir;
  std::string before;
  NightRanIn(dir, &before);
  // Taken after the night, so that each case can start from the same board with run 1 still to be
  // undone.
  const std::string night = dir.Read("SFUSERS.DAT");
  const std::string journal = dir.Read("KELVOR.UND");
  const std::string at = dir.path() + "/";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::function<void()> set_up;
    std::string err;
  } cases[] = {
      {"a run past the journal's",
       {"restore", "2"},
       [] {},
       "run 2 is not in the journal " + at + "KELVOR.UND (it holds run 1)"},
      {"a damaged journal",
       {"list"},
       [&] { dir.Write("KELVOR.UND", "not a journal"); },
       "undo journal " + at +
           "KELVOR.UND: cannot be read: not an undo journal"},
      {"the user file gone",
       {"restore", "1"},
       [&] { ::unlink(dir.File("SFUSERS.DAT").c_str()); },
       at + "SFUSERS.DAT: No such file or directory"},
      {"the log's folder gone",
       {"restore", "1"},
       [&] {
         // The log's path names a folder that was never made. It is stored with a backslash, and
         // the expected line shows it with a slash.
         SettingsRecord s;
         s.log_changes = 1;
         SetLogPath(&s, "LOGS\\KELVOR.LOG");
         const auto b = EncodeSettings(s);
         dir.Write("KELVOR.DAT", std::string(b.begin(), b.end()));
       },
       "change log " + at +
           "LOGS/KELVOR.LOG: No such file or directory (set its path with "
           "kelvor CONFIG)"},
  };
  // The set_up functions above have not run yet, only been stored, so this still reads the
  // settings that NightRanIn() wrote.
  const std::string settings = dir.Read("KELVOR.DAT");
  // All three files are put back before each set_up, or the damage done for one case would decide
  // the next one's error.
  for (const auto& c : cases) {
    dir.Write("SFUSERS.DAT", night);
    dir.Write("KELVOR.UND", journal);
    dir.Write("KELVOR.DAT", settings);
    c.set_up();
    std::vector<std::string> args = c.args;
    // No -C is given; the folder reaches the program only as its working directory, the second
    // argument of RunBinary().
    args.insert(args.begin(), kUndo);
    const BinaryRun run = RunBinary(args, dir.path());
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err, "kelvor-undo: " + c.err + "\n") << c.what;
  }
  // Another kelvor holds the lock: the line says which board.
  dir.Write("SFUSERS.DAT", night);
  dir.Write("KELVOR.UND", journal);
  // flock works on a descriptor opened for reading, so the file is not changed to lock it. The
  // lock lasts until the descriptor is closed, which must wait until the program has run.
  const int held = ::open(dir.File("KELVOR.DAT").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // LOCK_NB makes a lock that is already taken fail the test at once instead of hanging it.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  // KELVOR.DAT still names the log folder that is not there, from the last case. The line expected
  // is about the lock, so the lock has to be tried before the log is opened.
  const BinaryRun locked = RunBinary({kUndo, "restore", "1"}, dir.path());
  ::close(held);
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, "kelvor-undo: another kelvor is running in " +
                            dir.path() + " (KELVOR.DAT is locked)\n");
  // A restore that was refused the lock must leave the user file as the night left it.
  EXPECT_EQ(dir.Read("SFUSERS.DAT"), night);
}

}  // namespace
}  // namespace kelvor
