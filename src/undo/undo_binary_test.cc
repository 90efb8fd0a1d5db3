// The real kelvor-undo: what a sysop or a script sees on standard error and
// in the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/temp_dir.h"
#include "report/testing/run_binary.h"

namespace kelvor {
namespace {

const std::string kUndo = KELVOR_UNDO_BINARY;

BinaryRun Undo(const TempDir& dir, std::vector<std::string> args) {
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
       "RUN: a run number from 1 (none given; kelvor-undo list shows them)"},
      {{"restore", "0"}, "RUN: a run number from 1, not '0'"},
      {{"RESTORE", "abc"}, "RUN: a run number from 1, not 'abc'"},
      {{"restore", "-1"}, "RUN: a run number from 1, not '-1'"},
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
      {{"restore", "1\n2\x7f"}, "RUN: a run number from 1, not '1?2?'"},
  };
  for (const auto& c : cases) {
    const BinaryRun run = Undo(dir, c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(run.err, "kelvor-undo: " + c.err + "\n") << what;
    EXPECT_EQ(run.out, "") << what;
  }
  // The verbs in any letter case; no journal is no failure.
  for (const char* verb : {"list", "LIST", "List"}) {
    const BinaryRun run = Undo(dir, {verb});
    EXPECT_EQ(run.status, 0) << verb << run.err;
    EXPECT_EQ(run.err, "") << verb;
  }
  const BinaryRun help = RunBinary({kUndo, "restore", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage:\n", 0), 0u);
}

}  // namespace
}  // namespace kelvor
