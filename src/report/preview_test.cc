/*
 * Runs preview over small sets of named files and checks it against a real night and against fixed
 * text. The random test gives the same files to preview and then to the night, reads the TSV rows
 * and the change log into maps from user number to Verdict, and wants the two maps equal; the
 * records are then compared one by one with what the rows promised. The remaining tests share one
 * sample of six users and pin down the table, the TSV, the summary's wording and the error lines.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "control/testing/night_walk_fixture.h"
#include "report/testing/report_run.h"
#include "settings/settings.h"
#include "text/ascii.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

// The ages in the expected texts are counted to this date: from 1993-03-01 it is 30 days, from
// 1993-03-02 it is 29.
const ClockReading kNight{1993, 3, 31, 22, 15, 42};

// Logging is always on here, because the random test learns from the log what the night did.
std::string SettingsFile(bool restamp, const std::string& log) {
  SettingsRecord s;
  s.replace_stamp = restamp;
  s.log_changes = 1;
  SetLogPath(&s, log);
  const auto b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

// What a verdict says of one user: the level it goes to and the stamp's
// fate.
struct Verdict {
  int to_level;
  std::string action;
  // Compares both members, which lets EXPECT_EQ compare whole maps.
  bool operator==(const Verdict&) const = default;
};

// Relies on the seven TSV columns in order: the user number is field 0, the level to go to is
// field 5 and the action field 6. A tab inside a name does no harm, as preview shows it as "?".
std::map<long, Verdict> PreviewTsvRows(const std::string& tsv) {
  std::map<long, Verdict> rows;
  std::istringstream in(tsv);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() == 6) f.push_back("");  // getline drops a last empty field
    EXPECT_EQ(f.size(), 7u) << line;
    // EXPECT_EQ does not end the function, so a malformed row is skipped before f[5] and f[6] are
    // read.
    if (f.size() != 7) continue;
    rows[std::stol(f[0])] = {std::stoi(f[5]), f[6]};
  }
  return rows;
}

// The users a night's change log names, with what it says happened.
std::map<long, Verdict> LoggedUsers(const std::string& log) {
  // An entry takes two lines: the first has the user number and the new level, and the start of
  // the second tells a restamp from a clear.
  std::map<long, Verdict> users;
  size_t at = 0;
  while ((at = log.find("\xFE #", at)) != std::string::npos) {
    const long user = std::stol(log.substr(at + 3));
    // The 21 is the length of the searched text, so the index lands on the level's first
    // character. In the same way at + 3 above steps over the mark, the blank and the "#".
    const size_t to = log.find(" Security Lowered To ", at) + 21;
    const size_t second = log.find("\r\n", at) + 2;
    const bool restamp = log.compare(second, 8, "\xFE Added ") == 0;
    users[user] = {std::stoi(log.substr(to)), restamp ? "restamp" : "clear"};
    // The search goes on from the entry's second line. A restamp line begins with the same mark
    // but has no "#" after it, so it is not taken for a new user.
    at = second;
  }
  return users;
}

// Users at a few levels with every kind of stamp a file holds: valid
// dates before and after the night, none, day or month 0, months 13 to 15.
std::string RandomUsers(std::mt19937& rng, const std::vector<int16_t>& levels) {
  std::vector<UserRecord> users;
  auto pick = [&](int n) {
    return std::uniform_int_distribution<>(0, n - 1)(rng);
  };
  // Gives 0 to 399 users, so an empty file can turn up as well.
  const int count = pick(400);
  for (int i = 0; i < count; ++i) {
    uint16_t date = 0;
    switch (pick(5)) {
      case 0:
        date = 0;
        break;
      case 1:
        // Takes 16 random bits as they are, so day 0 and month 0 can occur.
        date = static_cast<uint16_t>(rng());  // anything, odd fields too
        break;
      case 2:
        date = PackDate(1980 + pick(128), 13 + pick(3), 1 + pick(31));
        break;
      // Two draws in five land here. Days stop at 28 so that the date exists in whatever month was
      // drawn.
      default:
        date = PackDate(1985 + pick(45), 1 + pick(12), 1 + pick(28));
    }
    std::string name(static_cast<size_t>(pick(40)), ' ');
    // Bytes run from 1 to 255, so control bytes and the upper half of the code page reach the name
    // column, but no zero byte does.
    for (char& ch : name) ch = static_cast<char>(1 + pick(255));
    users.push_back(
        MakeUser(name, levels[static_cast<size_t>(pick(int(levels.size())))],
                 date, static_cast<uint16_t>(rng()), static_cast<uint8_t>(i)));
  }
  std::string bytes = Bytes(users);
  // Half the files get 1 to 314 extra bytes at the end, to see that both programs cope with a
  // tail.
  if (pick(2)) bytes += std::string(static_cast<size_t>(1 + pick(314)), 'x');
  return bytes;
}

TEST(PreviewTest, ListsExactlyTheUsersTheNightThenLowersAndLogs) {
  size_t lowered = 0;
  for (int trial = 0; trial < 60; ++trial) {
    // The seed follows from the trial number, so a failing trial can be repeated from the number
    // in its trace.
    std::mt19937 rng(1000 + trial);
    auto below = [&](int n) {
      return std::uniform_int_distribution<>(0, n - 1)(rng);
    };
    // Both levels come from -10, 0, 10 and 20, the same values the users are given. FROM can
    // therefore match someone, and TO may be lower, equal or higher.
    const int16_t from = static_cast<int16_t>(below(4) * 10 - 10);
    const int16_t to = static_cast<int16_t>(below(4) * 10 - 10);
    // Runs from -100 to 3899, so negative and zero DAYS are tried too.
    const int16_t days = static_cast<int16_t>(below(4000) - 100);
    const bool restamp = below(2) == 1;
    const ClockReading night{1990 + below(40), 1 + below(12), 1 + below(28),
                             below(24),        below(60),     below(60)};
    FileSet files{{"SFUSERS.DAT", RandomUsers(rng, {-10, 0, 10, 20})}};
    // Now and then no KELVOR.DAT: the defaults, which restamp and log to
    // the default path.
    const bool defaults = below(5) == 0;
    const std::string log = defaults ? kDefaultLogPath : "KELVOR.LOG";
    if (!defaults) files["KELVOR.DAT"] = SettingsFile(restamp, log);
    // Half the trials ask for the night ahead with --as-of, on some other
    // day.
    const bool as_of = below(2) == 1;
    std::vector<std::string> args = {"preview",          std::to_string(from),
                                     std::to_string(to), std::to_string(days),
                                     "--format",         "tsv"};
    ClockReading report_clock = night;
    if (as_of) {
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", night.year,
                    night.month, night.day);
      args.push_back("--as-of");
      args.push_back(date);
      // The report's clock is moved to an unrelated day, so a preview that ignored --as-of would
      // count other ages and list other users.
      report_clock = ClockReading{2001, 9, 9, 1, 2, 3};
    }
    SCOPED_TRACE(testing::Message()
                 << "trial " << trial << ": " << from << " " << to << " "
                 << days << " restamp " << restamp << " defaults " << defaults
                 << " as_of " << as_of);
    const ReportRun preview = RunReportOver(files, args, report_clock);
    ASSERT_EQ(preview.status, 0) << preview.error;
    EXPECT_EQ(preview.files, files);  // nothing written or created

    // The night gets the untouched file set and always the real night's clock, whichever way
    // preview was told the date.
    const RunOutcome ran = RunOver(
        files, {std::to_string(from), std::to_string(to), std::to_string(days)},
        "", [&](FaultEnv& env) { env.SetNow(night); }, {log});
    ASSERT_EQ(ran.status, 0);
    const std::map<long, Verdict> previewed = PreviewTsvRows(preview.out);
    EXPECT_EQ(previewed, LoggedUsers(Contents(ran, AsciiUpperCase(log))));
    lowered += previewed.size();

    // And the records changed are exactly those, as the rows said.
    const std::string& before = files["SFUSERS.DAT"];
    const std::string& after = Contents(ran, "SFUSERS.DAT");
    // Has to hold before the loop, which reads the same record index from both files.
    ASSERT_EQ(before.size(), after.size());
    // The division drops a trailing piece, so only whole records are compared. The index counts
    // from 0 and the users from 1.
    for (size_t i = 0; i < before.size() / kUserRecordSize; ++i) {
      const long user = static_cast<long>(i) + 1;
      const UserRecord was = FromBytes(before, i);
      const UserRecord is = FromBytes(after, i);
      const auto row = previewed.find(user);
      if (row == previewed.end()) {
        // A user preview did not list must be the same byte for byte, not just in level and stamp.
        EXPECT_EQ(Bytes(is), Bytes(was)) << "user " << user;
        continue;
      }
      EXPECT_EQ(SecurityLevel(is), row->second.to_level) << "user " << user;
      const DateStamp stamp = GetStamp(is);
      // A restamp puts in the night's own date and time; a clear leaves an empty stamp.
      const DateStamp expected =
          row->second.action == "restamp" ? PackStamp(night) : DateStamp{};
      EXPECT_EQ(stamp.date, expected.date) << "user " << user;
      EXPECT_EQ(stamp.time, expected.time) << "user " << user;
    }
  }
  // Two empty maps are equal too, so without this floor the trials could pass while nobody was
  // lowered.
  EXPECT_GT(lowered, 500u);  // the trials lowered users, not just nobody
}

// Five of the six users are at level 20, and the 4 bytes at the end must not count as a seventh.
// ANN and BOB lie on either side of a 30-day limit.
std::string SampleUsers() {
  return Bytes(std::vector<UserRecord>{
             MakeUser("ANN ARBOR", 20, PackDate(1993, 3, 1),
                      0x5A3E),                           // 30 days
             MakeUser("BOB", 20, PackDate(1993, 3, 2)),  // 29 days
             MakeUser("CAT\t\x01\x7F\x82\xDB", 20, PackDate(1992, 13, 5), 0),
             MakeUser("DAN", 10, PackDate(1980, 1, 1)),  // other level
             MakeUser("EVE", 20, 0),                     // none: 0 days
             MakeUser("FAY", 20, PackDate(2100, 1, 1)),  // ahead
         }) +
         "tail";
}

TEST(PreviewTest, ShowsEachLapsedUserAndTheSummaryInEveryFormat) {
  const FileSet files{{"SFUSERS.DAT", SampleUsers()},
                      {"KELVOR.DAT", SettingsFile(false, "X.LOG")}};
  const ReportRun table =
      RunReportOver(files, {"preview", "20", "10", "30"}, kNight);
  ASSERT_EQ(table.status, 0) << table.error;
  // CAT's month 13 counts as the next January: from 1993-01-05 to the night is 85 days. FAY's date
  // is 38992 days ahead, and 65536 - 38992 gives the age 26544. In CAT's name the tab, 0x01 and
  // 0x7F become "?", while the last two bytes are shown as their code page 437 characters.
  EXPECT_EQ(table.out,
            "   USER  NAME                  LEVEL  DATE                AGE  "
            "WOULD GO\n"
            "      1  ANN ARBOR                20  1993-03-01 11:17     30  "
            "to 10, cleared\n"
            "      3  CAT???\u00e9\u2588                 20  1992-13-05 00:00  "
            "   85  to 10, cleared\n"
            "      6  FAY                      20  2100-01-01 02:17  26544  "
            "to 10, cleared\n"
            "\n"
            "6 users in the file, 5 at level 20, 3 would be lowered (night of "
            "1993-03-31).\n"
            "Settings: KELVOR.DAT.\n");
  EXPECT_EQ(table.notice, "");

  // Days 0: a user without a date is 0 days old and goes too; the user
  // stamped a century ahead wraps round to a large age and goes as well.
  const FileSet no_settings{{"SFUSERS.DAT", SampleUsers()}};
  const ReportRun tsv = RunReportOver(
      no_settings, {"preview", "20", "10", "0", "--format", "tsv"}, kNight);
  ASSERT_EQ(tsv.status, 0) << tsv.error;
  // Seconds are stored halved: the low five bits of 0x5A3E are 30, shown as 60 without correction.
  // EVE has no date, so her date field is empty and her age 0.
  EXPECT_EQ(tsv.out,
            "user\tname\tlevel\tdate\tage\tto_level\taction\n"
            "1\tANN ARBOR\t20\t1993-03-01 11:17:60\t30\t10\trestamp\n"
            "2\tBOB\t20\t1993-03-02 02:17:40\t29\t10\trestamp\n"
            "3\tCAT???\u00e9\u2588\t20\t1992-13-05 00:00:00\t85\t10\trestamp\n"
            "5\tEVE\t20\t\t0\t10\trestamp\n"
            "6\tFAY\t20\t2100-01-01 02:17:40\t26544\t10\trestamp\n");
  // Two notices are joined here, one about the missing settings and one about the default log,
  // whose folder is not in the file set. The status stays 0 because the list itself is valid.
  EXPECT_EQ(tsv.notice,
            "KELVOR.DAT is not there: the defaults are used; this night "
            "would change nobody: change log C:\\SF\\WORK\\KELVOR.LOG: No "
            "such file or directory (set its path with kelvor CONFIG)");
  EXPECT_EQ(tsv.files, no_settings);

  const ReportRun table_defaults =
      RunReportOver(no_settings, {"preview", "20", "10", "30"}, kNight);
  EXPECT_NE(table_defaults.out.find(
                "Settings: KELVOR.DAT is not there; the defaults are used."),
            std::string::npos);
}

TEST(PreviewTest, NumbersAreTakenAsTheNightTakesThem) {
  // 65556 keeps its low 16 bits (20); words without digits are 0, so the
  // level-0 users of a file would be asked about.
  const FileSet files{{"SFUSERS.DAT", SampleUsers()}};
  // FROM is 65556 - 65536 = 20, TO is 0 since "ten" has no digits, and DAYS is 0 as the "-0" ends
  // at the "x". EVE, 0 days old, is therefore listed as going to level 0.
  const ReportRun run = RunReportOver(
      files, {"preview", " +65556", "ten", "-0x", "--format", "tsv"}, kNight);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\n5\tEVE\t20\t\t0\t0\trestamp\n"), std::string::npos)
      << run.out;
}

// The summary's counts line and what follows it, but for the settings.
std::string SummaryOf(const ReportRun& run) {
  // The first empty line ends the table, and adding 2 steps past both line ends. This works for
  // the table format only, as TSV has no summary.
  const size_t from = run.out.find("\n\n") + 2;
  return run.out.substr(from, run.out.find("Settings:") - from);
}

TEST(PreviewTest,
     TheSummarySaysHowTheWordsWereReadAndNeverCallsARaiseALowering) {
  // The log can be created here, so no line about a blocked night comes before the counts.
  const FileSet files{{"SFUSERS.DAT", SampleUsers()},
                      {"KELVOR.DAT", SettingsFile(true, "X.LOG")}};
  struct Case {
    std::vector<std::string> words;
    std::string summary;
  } cases[] = {
      {{"20", "3O", "0x1e"},
       "6 users in the file, 5 at level 20, 5 would be lowered (night of "
       "1993-03-31).\nRead as the night reads them: TO '3O' as 3, DAYS "
       "'0x1e' as 0.\n"},
      {{"20", "30", "30"},
       "6 users in the file, 5 at level 20, 3 would go to level 30 (night of "
       "1993-03-31).\n"},
      {{"+20", "20", " 65566"},
       "6 users in the file, 5 at level 20, 3 would stay at level 20 (night "
       "of 1993-03-31).\nRead as the night reads them: DAYS ' 65566' as "
       "30.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"preview"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const ReportRun run = RunReportOver(files, args, kNight);
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(SummaryOf(run), c.summary);
  }
}

TEST(PreviewTest, FilesThatCannotBeOpenedOrReadEndWithTheirReason) {
  const FileSet files{{"SFUSERS.DAT", SampleUsers()}};
  const std::vector<std::string> args = {"preview", "20", "10", "30"};
  struct Case {
    const char* file;
    FileOp op;
    int error;
    const char* line;
  } cases[] = {
      {"SFUSERS.DAT", FileOp::kOpen, ENOENT,
       "SFUSERS.DAT: No such file or directory"},
      {"SFUSERS.DAT", FileOp::kRead, EIO,
       "SFUSERS.DAT: read failed at user #1: Input/output error"},
      {"KELVOR.DAT", FileOp::kOpen, EACCES, "KELVOR.DAT: Permission denied"},
  };
  for (const Case& c : cases) {
    const ReportRun run = RunReportOver(files, args, kNight, [&](FaultEnv& e) {
      // Makes the first such operation on the file fail. A missing KELVOR.DAT would only mean the
      // defaults, but one that is refused must end the report.
      e.FailNth(c.file, c.op, 1, c.error);
    });
    EXPECT_EQ(run.status, 1) << c.line;
    EXPECT_EQ(run.error, c.line);
  }
}

}  // namespace
}  // namespace kelvor
