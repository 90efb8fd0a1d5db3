/*
 * Checks how a command line becomes a request, by handing word lists to ParseReportArgs and
 * looking at the ParsedArgs that comes back. Accepted lines are checked field by field, defaults
 * included, and refused ones by their outcome and the shape of their message. Directory and log
 * names are compared as text; the tests create nothing on disk for them.
 */
#include "report/report_args.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

TEST(ReportArgsTest, VerbsOptionsAndTheNightsNumbers) {
  ParsedArgs p =
      ParseReportArgs({"-C", "/bbs", "preview", "-5", " 70000", "thirty",
                       "--as-of", "2024-02-29", "--format=json"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun) << p.message;
  EXPECT_EQ(p.request.verb, Verb::kPreview);
  EXPECT_EQ(p.request.dir, "/bbs");
  EXPECT_EQ(p.request.format, Format::kJson);
  // A negative number is a word, not an option; 70000 keeps its low 16
  // bits and a word without digits is 0, as for kelvor itself.
  EXPECT_EQ(p.request.from_level, -5);
  // 70000 - 65536 = 4464; the blank before the digits does not stop the number from being read.
  EXPECT_EQ(p.request.to_level, 4464);
  EXPECT_EQ(p.request.days, 0);
  ASSERT_TRUE(p.request.has_as_of);
  EXPECT_EQ(p.request.as_of.year, 2024);
  EXPECT_EQ(p.request.as_of.month, 2);
  EXPECT_EQ(p.request.as_of.day, 29);

  p = ParseReportArgs(
      {"log", "old.log", "--user", "17", "-C", "d", "--format", "tsv"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun) << p.message;
  EXPECT_EQ(p.request.verb, Verb::kLog);
  EXPECT_TRUE(p.request.has_log_file);
  EXPECT_EQ(p.request.log_file, "old.log");
  EXPECT_EQ(p.request.user, 17);
  EXPECT_EQ(p.request.dir, "d");
  EXPECT_EQ(p.request.format, Format::kTsv);

  // The whole result is assigned anew, so the user and log file of the parse before cannot show
  // through in these defaults.
  p = ParseReportArgs({"log"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun);
  EXPECT_FALSE(p.request.has_log_file);
  EXPECT_EQ(p.request.user, 0);
  p = ParseReportArgs({"levels"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun);
  EXPECT_EQ(p.request.verb, Verb::kLevels);
  EXPECT_EQ(p.request.format, Format::kTable);
}

TEST(ReportArgsTest, HelpVersionAndBadCommandLines) {
  // Help wins even though this preview lacks its three numbers.
  EXPECT_EQ(ParseReportArgs({"preview", "--help"}).outcome, ArgsOutcome::kHelp);
  EXPECT_EQ(ParseReportArgs({"--version"}).outcome, ArgsOutcome::kVersion);
  EXPECT_EQ(ParseReportArgs({"--version"}).message, "kelvor-report 1.20\n");
  // User 0 is refused, as 0 in the request stands for no user given. 2023 has no 29 February, and
  // 1993-3-31 fails for its one-digit month.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"purge"},
      {"PREVIEW", "20", "10", "30"},
      {"preview", "20", "10"},
      {"preview", "20", "10", "30", "40"},
      {"preview", "20", "10", "30", "--as-of", "2023-02-29"},
      {"preview", "20", "10", "30", "--as-of", "1993-3-31"},
      {"preview", "20", "10", "30", "--as-of", "1993-13-01"},
      {"levels", "--format", "xml"},
      {"levels", "extra"},
      {"levels", "--user", "3"},
      {"log", "--user", "0"},
      {"log", "--user", "x"},
      {"log", "a", "b"},
      {"levels", "-C"},
  };
  for (const auto& args : bad) {
    const ParsedArgs p = ParseReportArgs(args);
    EXPECT_EQ(p.outcome, ArgsOutcome::kBad)
        << testing::PrintToString(args) << " " << p.message;
    EXPECT_FALSE(p.message.empty());
    // The message becomes one diagnostic line, so it must bring no line end.
    EXPECT_EQ(p.message.find('\n'), std::string::npos) << p.message;
  }
}

}  // namespace
}  // namespace kelvor
