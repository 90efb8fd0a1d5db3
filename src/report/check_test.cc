/*
 * Runs the check verb over a set of files held in memory, with a fixed clock, and compares its
 * lines, summary, exit status and error text with the expected wording. The JSON form is flattened
 * to one string a check, in the order the report writes them, so a test can compare the whole
 * list, search it for the first failure or pick a line by index. A broken set-up comes from the
 * files themselves or from a function that alters the environment before the report runs. Three of
 * the tests also require the files to come out as they went in, since the check only tells what a
 * night would do.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/output.h"
#include "report/testing/report_run.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

const ClockReading kNow{1993, 3, 31, 22, 15, 42};

// A whole record made by the program's own encoder, with restamping on; a test that needs a short
// file cuts it down.
std::string Settings(const std::string& log, bool logging = true) {
  SettingsRecord s;
  s.replace_stamp = 1;
  s.log_changes = logging ? 1 : 0;
  SetLogPath(&s, log);
  const auto b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

// The check's lines as "check ok|FAIL" followed by the detail.
std::vector<std::string> Lines(const ReportRun& run) {
  std::vector<std::string> lines;
  // Output that is not JSON makes parse throw, which fails the test.
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  // JSON has one row a check with its detail unbroken; only the terminal table splits a detail
  // into pieces, so the strings here can be compared whole.
  for (const auto& row : doc["rows"]) {
    lines.push_back(row["check"].get<std::string>() +
                    (row["ok"].get<bool>() ? " ok: " : " FAIL: ") +
                    row["detail"].get<std::string>());
  }
  return lines;
}

const std::string kUsers = Bytes(std::vector<UserRecord>{
    MakeUser("ANN", 20, PackDate(1993, 1, 1)), MakeUser("BOB", 10, 0)});

TEST(CheckTest, AGoodFolderRunsAndEveryLineSaysWhatItFound) {
  // The four bytes of "tail" are too few for a record, hence the trailing piece in the users line.
  // LOGS holds another file while KELVOR.LOG is missing, so the log counts as one the night can
  // create.
  const FileSet files{{"SFUSERS.DAT", kUsers + "tail"},
                      {"KELVOR.DAT", Settings("LOGS\\KELVOR.LOG")},
                      {"LOGS\\OLD.LOG", ""}};
  const ReportRun run =
      RunReportOver(files, {"check", "--format", "json"}, kNow);
  EXPECT_EQ(run.status, 0) << run.error;
  EXPECT_EQ(
      Lines(run),
      std::vector<std::string>({
          "settings ok: KELVOR.DAT: restamps the date of a lowered user, "
          "logging on",
          "lock ok: nobody holds it",
          "change log ok: LOGS\\KELVOR.LOG: not there yet; the first night "
          "creates it",
          "user file ok: SFUSERS.DAT: a regular file, read and rewritten in "
          "place",
          "users ok: 2 users, and a trailing piece of 4 bytes that is no user "
          "(the night leaves it)",
          "undo journal ok: KELVOR.UND: not there yet; the first night that "
          "changes a user makes it",
          "terminal ok: TERM unset: the final screen is printed as text; "
          "UTF-8: code page 437 glyphs",
      }));
  EXPECT_EQ(nlohmann::json::parse(run.out)["summary"]["failed"], 0);
  // The report speaks of a log and a journal that the first night would make, but must not make
  // them itself.
  EXPECT_EQ(run.files, files);

  // The table fits 80 columns: a long detail goes on under itself.
  const ReportRun table = RunReportOver(files, {"check"}, kNow);
  // The detail begins in column 23 and has 58 columns. The first piece is 56 wide and the next
  // word, "(the", would bring it to 61, so the break comes before it; the second row has 22 blanks
  // in place of the check and its result.
  EXPECT_NE(table.out.find("\nusers         ok      2 users, and a trailing "
                           "piece of 4 bytes that is no user\n"
                           "                      (the night leaves it)\n"),
            std::string::npos)
      << table.out;
  // Walks the lines that end in a newline and measures them in screen columns, not bytes, as a
  // UTF-8 character can take several bytes.
  size_t start = 0;
  for (size_t end; (end = table.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(ScreenColumns(table.out.substr(start, end - start)), 80);
  }
  EXPECT_NE(table.out.find("\n\nA night would run here.\n"), std::string::npos);
}

TEST(CheckTest, EachBrokenSetUpFailsWithTheNightsOwnReason) {
  struct Case {
    const char* what;
    FileSet files;
    // Alters the in-memory environment before the report runs; nullptr where the files alone are
    // enough.
    std::function<void(MemEnv&)> set_up;
    // The report's line carries advice, such as "save them with kelvor CONFIG", that the reason
    // below lacks or words differently, so both are spelled out.
    std::string failed_line;  // the first line that is not ok
    std::string reason;       // the night's own, on standard error
  };
  // Declared outside the cases because the lock has to outlast the set_up that takes it; one kept
  // inside the lambda would be released before the check ran.
  std::unique_ptr<FileLock> held;
  // A check is the first failure only if those before it pass, so the user file and journal cases
  // turn logging off, which keeps the change log line ok. Read-only on a name that is not among
  // the files means that it cannot be created, as with KELVOR.DAT in the first case.
  const Case cases[] = {
      {"no settings, and a folder they cannot be made in",
       {{"SFUSERS.DAT", kUsers}},
       [](MemEnv& m) { m.SetReadOnly("KELVOR.DAT"); },
       "settings FAIL: KELVOR.DAT: not there, and it cannot be created in "
       "its folder: let the night's account write the folder",
       "KELVOR.DAT: Permission denied"},
      {"a settings folder",
       {{"SFUSERS.DAT", kUsers}},
       [](MemEnv& m) { m.MakeFolder("KELVOR.DAT"); },
       "settings FAIL: KELVOR.DAT: Is a directory: a night stops here; make "
       "it the file that kelvor CONFIG saves",
       "KELVOR.DAT: Is a directory"},
      {"settings of one byte",
       {{"SFUSERS.DAT", kUsers}, {"KELVOR.DAT", std::string("\x01", 1)}},
       nullptr,
       "settings FAIL: KELVOR.DAT: holds no settings (1 byte): save them "
       "with kelvor CONFIG",
       "KELVOR.DAT: holds no settings (1 byte)"},
      {"settings of five bytes, one short of the switches",
       {{"SFUSERS.DAT", kUsers}, {"KELVOR.DAT", Settings("").substr(0, 5)}},
       nullptr,
       "settings FAIL: KELVOR.DAT: holds no settings (5 bytes): save them "
       "with kelvor CONFIG",
       "KELVOR.DAT: holds no settings (5 bytes)"},
      {"the log's folder missing",
       {{"SFUSERS.DAT", kUsers}, {"KELVOR.DAT", Settings("C:\\SF\\K.LOG")}},
       nullptr,
       "change log FAIL: C:\\SF\\K.LOG: No such file or directory: its "
       "folder does not exist; set the path with kelvor CONFIG (key 4) or "
       "make the folder",
       "change log C:\\SF\\K.LOG: No such file or directory (set its path "
       "with kelvor CONFIG)"},
      {"a read-only log",
       {{"SFUSERS.DAT", kUsers},
        {"KELVOR.DAT", Settings("K.LOG")},
        {"K.LOG", ""}},
       [](MemEnv& m) { m.SetReadOnly("K.LOG"); },
       "change log FAIL: K.LOG: Permission denied: let the night's account "
       "write it",
       "change log K.LOG: Permission denied (set its path with kelvor "
       "CONFIG)"},
      {"a read-only user file",
       {{"SFUSERS.DAT", kUsers}, {"KELVOR.DAT", Settings("", false)}},
       [](MemEnv& m) { m.SetReadOnly("SFUSERS.DAT"); },
       "user file FAIL: SFUSERS.DAT: Permission denied: the night reads and "
       "rewrites it: let its account do both",
       "SFUSERS.DAT: Permission denied"},
      {"no user file",
       {{"KELVOR.DAT", Settings("", false)}},
       nullptr,
       "user file FAIL: SFUSERS.DAT: No such file or directory: run the "
       "check in the BBS's folder, or give it with -C",
       "SFUSERS.DAT: No such file or directory"},
      {"a journal that cannot be made",
       {{"SFUSERS.DAT", kUsers}, {"KELVOR.DAT", Settings("", false)}},
       [](MemEnv& m) { m.SetReadOnly("KELVOR.UND"); },
       "undo journal FAIL: KELVOR.UND: Permission denied: the night makes it "
       "beside KELVOR.DAT before its first change; let the night's account "
       "write the folder",
       "undo journal KELVOR.UND: Permission denied"},
      {"a read-only journal",
       {{"SFUSERS.DAT", kUsers},
        {"KELVOR.DAT", Settings("", false)},
        {"KELVOR.UND", "KVUN"}},
       [](MemEnv& m) { m.SetReadOnly("KELVOR.UND"); },
       "undo journal FAIL: KELVOR.UND: Permission denied: the night reads and "
       "appends to it: let its account do both",
       "undo journal KELVOR.UND: Permission denied"},
      {"the lock held",
       {{"SFUSERS.DAT", kUsers}, {"KELVOR.DAT", Settings("", false)}},
       [&held](MemEnv& m) {
         // A failed ASSERT returns from this lambda only; the round goes on and then fails on its
         // expected lines.
         ASSERT_TRUE(m.LockFile("KELVOR.DAT", &held).ok());
       },
       "lock FAIL: another kelvor is running here (KELVOR.DAT is locked): "
       "let it end, then check again",
       "another kelvor is running here (KELVOR.DAT is locked)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReportRun run = RunReportOver(c.files, {"check", "--format", "json"},
                                        kNow, {}, c.set_up);
    // Releases the lock before the next round; does nothing where none was taken.
    held.reset();
    EXPECT_EQ(run.status, 1);
    // Stays empty when no line fails, which then shows as a mismatch with failed_line.
    std::string first_failed;
    for (const std::string& line : Lines(run)) {
      // The search stops at the first hit, so later lines that fail too are not compared.
      if (line.find(" FAIL: ") != std::string::npos) {
        first_failed = line;
        break;
      }
    }
    EXPECT_EQ(first_failed, c.failed_line);
    EXPECT_EQ(run.error, "a night would change nobody here: " + c.reason);
    // This covers absent files as well: in the first case KELVOR.DAT must still be missing
    // afterwards.
    EXPECT_EQ(run.files, c.files);
  }
}

// Six bytes hold the three switches: the night runs on them (the path
// as the record held it before: the defaults'), and so says the check.
TEST(CheckTest, SixBytesOfSettingsAreEnough) {
  // The length 6 is given because a string built from the bare literal would end at its first
  // zero, after one byte. The three words are 1, 1 and 0: restamping on, direct screen writes on,
  // logging off.
  const FileSet files{
      {"SFUSERS.DAT", kUsers},
      {"KELVOR.DAT", std::string("\x01\x00\x01\x00\x00\x00", 6)}};
  const ReportRun run =
      RunReportOver(files, {"check", "--format", "json"}, kNow);
  const std::vector<std::string> lines = Lines(run);
  // Stops before lines[0] is taken from an empty list, and prints the output instead.
  ASSERT_FALSE(lines.empty()) << run.out;
  EXPECT_EQ(lines[0],
            "settings ok: KELVOR.DAT: restamps the date of a lowered user, "
            "logging off");
}

// A journal of another form stops no night: the night keeps it aside.
TEST(CheckTest, AJournalThatCannotBeReadIsKeptAsideByTheNight) {
  const FileSet files{{"SFUSERS.DAT", kUsers},
                      {"KELVOR.DAT", Settings("", false)},
                      {"KELVOR.UND", "not a journal at all"}};
  const ReportRun run =
      RunReportOver(files, {"check", "--format", "json"}, kNow);
  // An unreadable journal leaves the status at 0, unlike the read-only one among the broken
  // set-ups, which makes the check fail.
  EXPECT_EQ(run.status, 0) << run.error;
  const std::vector<std::string> lines = Lines(run);
  // Guards the index used below: the undo journal is the sixth of the seven lines, in front of the
  // terminal.
  ASSERT_EQ(lines.size(), 7u);
  // The reason inside the parentheses is left open; only the text before and after it is compared.
  EXPECT_TRUE(
      lines[5].starts_with("undo journal ok: KELVOR.UND: cannot be "
                           "read ("))
      << lines[5];
  EXPECT_TRUE(
      lines[5].ends_with("); the next night keeps it aside and "
                         "starts a new one"))
      << lines[5];
  // Setting the journal aside is left to the night: after the check it still has its name and its
  // bytes.
  EXPECT_EQ(run.files, files);
}

}  // namespace
}  // namespace kelvor
