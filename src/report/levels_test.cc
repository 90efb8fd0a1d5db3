/*
 * Runs the levels report over user files built in memory and compares what comes out with exact
 * text or parsed JSON. One mixed file goes through table, JSON and TSV, so the three must agree on
 * the same counts; an empty file and a missing one then mark off an answer from a failure.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "report/testing/report_run.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

const ClockReading kNight{1993, 3, 31, 22, 15, 42};

TEST(LevelsTest, OneRowPerLevelInLevelOrderWithItsDates) {
  // Level 20 has four users but three dates: F's 0x1E0 is month 15 with day 0, while D's month 15
  // still counts, since only a zero month or day means no date. Levels -32768 and 32767 land on
  // the first and last table entries, 0 and 65535.
  const FileSet files{
      {"SFUSERS.DAT",
       Bytes(std::vector<UserRecord>{
           MakeUser("A", 20, PackDate(1993, 3, 1), 0x0800),
           MakeUser("B", -32768, 0),
           MakeUser("C", 20, PackDate(1993, 3, 1),
                    0x0001),                             // same day, earlier
           MakeUser("D", 20, PackDate(1991, 15, 9), 0),  // month 15
           MakeUser("E", 32767, PackDate(2107, 12, 31), 0xFFFF),
           MakeUser("F", 20, 0x1E0),  // day 0: no date
           MakeUser("G", 5, PackDate(1980, 1, 1), 0),
       }) + std::string(100, '\x14')}};  // a trailing piece: not a user
  const ReportRun table = RunReportOver(files, {"levels"}, kNight);
  ASSERT_EQ(table.status, 0) << table.error;
  EXPECT_EQ(
      table.out,
      " LEVEL      USERS  WITH DATE  WITHOUT DATE  OLDEST            NEWEST\n"
      "-32768          1          0             1  none              none\n"
      "     5          1          1             0  1980-01-01 00:00  "
      "1980-01-01 00:00\n"
      "    20          4          3             1  1991-15-09 00:00  "
      "1993-03-01 01:00\n"
      " 32767          1          1             0  2107-12-31 31:63  "
      "2107-12-31 31:63\n"
      "\n"
      "7 users in the file, 4 levels.\n");
  // The report must leave the user file as it was.
  EXPECT_EQ(table.files, files);

  const ReportRun json =
      RunReportOver(files, {"levels", "--format=json"}, kNight);
  ASSERT_EQ(json.status, 0);
  const auto doc = nlohmann::json::parse(json.out);
  // Stops here on a wrong count, as indexing a const array past its end is undefined.
  ASSERT_EQ(doc["rows"].size(), 4u);
  // Seconds appear here, though the table drops them.
  EXPECT_EQ(doc["rows"][2],
            nlohmann::json::parse(R"({"level":20,"users":4,"with_date":3,
                "without_date":1,"oldest":"1991-15-09 00:00:00",
                "newest":"1993-03-01 01:00:00"})"));
  EXPECT_TRUE(doc["rows"][0]["oldest"].is_null());
  EXPECT_EQ(doc["summary"]["users_in_file"], 7);
  EXPECT_EQ(doc["summary"]["levels"], 4);

  const ReportRun tsv =
      RunReportOver(files, {"levels", "--format", "tsv"}, kNight);
  // Cuts after the second line end: the heading and level -32768, whose missing dates are empty
  // fields.
  EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n', tsv.out.find('\n') + 1) + 1),
            "level\tusers\twith_date\twithout_date\toldest\tnewest\n"
            "-32768\t1\t0\t1\t\t\n");
}

TEST(LevelsTest, AnEmptyFileHasNoLevelsAndAMissingOneIsAnError) {
  const ReportRun empty = RunReportOver({{"SFUSERS.DAT", ""}},
                                        {"levels", "--format", "json"}, kNight);
  ASSERT_EQ(empty.status, 0);
  EXPECT_EQ(nlohmann::json::parse(empty.out),
            nlohmann::json::parse(
                R"({"rows":[],"summary":{"users_in_file":0,"levels":0}})"));
  const ReportRun missing = RunReportOver({}, {"levels"}, kNight);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.error, "SFUSERS.DAT: No such file or directory");
  // The open fails before the writer begins, so not even a heading comes out.
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace kelvor
