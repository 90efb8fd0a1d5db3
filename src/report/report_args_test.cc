/*
 * Checks how a kelvor-report command line becomes a ReportRequest or a one-line refusal. Argument
 * vectors go straight to ParseReportArgs, with no files or processes involved, and the outcome is
 * looked at before the request or the message, since the outcome tells which of the two counts.
 * The first two tests follow accepted lines into the request's fields; the last two compare help,
 * version and error texts whole, so a change of wording in the parser or in a verb's table entry
 * has to be made here as well.
 */
#include "report/report_args.h"

#include <gtest/gtest.h>

#include "host/version.h"
#include "report/report_verbs.h"

namespace kelvor {
namespace {

TEST(ReportArgsTest, VerbsOptionsAndTheNightsNumbers) {
  ParsedArgs p =
      ParseReportArgs({"-C", "/bbs", "preview", "-5", " 70000", "thirty",
                       "--as-of", "2024-02-29", "--format=json"});
  // Stops the test on a refusal, printing the parser's reason, because the fields below mean
  // something only for a line that was accepted.
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun) << p.message;
  // Verbs are compared by address: the parser hands back the pointer held in kReportVerbs, not a
  // copy.
  EXPECT_EQ(p.request.verb, &kPreviewVerb);
  EXPECT_EQ(p.request.dir, "/bbs");
  EXPECT_EQ(p.request.format, Format::kJson);
  // A negative number is a word, not an option; 70000 keeps its low 16
  // bits and a word without digits is 0, as for kelvor itself.
  EXPECT_EQ(p.request.from_level, -5);
  // 70000 - 65536 = 4464, which fits int16_t; the blank before the digits does no harm.
  EXPECT_EQ(p.request.to_level, 4464);
  EXPECT_EQ(p.request.days, 0);
  ASSERT_TRUE(p.request.has_as_of);
  // 2024 is a leap year, so 29 February is accepted; the same day in 2023 is among the refusals
  // below.
  EXPECT_EQ(p.request.as_of.year, 2024);
  EXPECT_EQ(p.request.as_of.month, 2);
  EXPECT_EQ(p.request.as_of.day, 29);

  // Each call returns a fresh ParsedArgs, so nothing of the preview request is carried over into
  // this one.
  p = ParseReportArgs(
      {"log", "old.log", "--user", "17", "-C", "d", "--format", "tsv"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun) << p.message;
  EXPECT_EQ(p.request.verb, &kLogVerb);
  EXPECT_TRUE(p.request.has_log_file);
  EXPECT_EQ(p.request.log_file, "old.log");
  EXPECT_EQ(p.request.user, 17);
  EXPECT_EQ(p.request.dir, "d");
  EXPECT_EQ(p.request.format, Format::kTsv);

  p = ParseReportArgs({"log"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun);
  // The flag, not an empty log_file, tells that no FILE was given; the log path then comes from
  // KELVOR.DAT.
  EXPECT_FALSE(p.request.has_log_file);
  EXPECT_EQ(p.request.user, 0);
  p = ParseReportArgs({"levels"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun);
  EXPECT_EQ(p.request.verb, &kLevelsVerb);
  EXPECT_EQ(p.request.format, Format::kTable);
}

// The verbs and the format's names in any letter case; the options' own
// names exactly.
TEST(ReportArgsTest, VerbsInAnyLetterCaseAndOptionsAnywhere) {
  // Values may be joined to their options, by an equals sign for --format and directly for -C. The
  // bare "--" is dropped: were it kept, preview would count four words and refuse the line.
  ParsedArgs p = ParseReportArgs(
      {"PREVIEW", "--format=TSV", "20", "-C/bbs", "10", "--", "--5"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun) << p.message;
  EXPECT_EQ(p.request.verb, &kPreviewVerb);
  EXPECT_EQ(p.request.format, Format::kTsv);
  EXPECT_EQ(p.request.dir, "/bbs");
  EXPECT_EQ(p.request.days, 0);  // "--5" after "--" is a word: no digits
  // The verb is not counted in words, so index 2 is DAYS, kept as typed beside the 0 it converts
  // to.
  EXPECT_EQ(p.request.words[2], "--5");
  p = ParseReportArgs({"Log", "--user=017", "--format", "Json"});
  ASSERT_EQ(p.outcome, ArgsOutcome::kRun) << p.message;
  // The leading zero does not make the number octal, which would give 15.
  EXPECT_EQ(p.request.user, 17);
  EXPECT_EQ(p.request.format, Format::kJson);
  EXPECT_EQ(ParseReportArgs({"levels", "--FORMAT", "tsv"}).outcome,
            ArgsOutcome::kBad);
}

// The usage and the verbs' lines are built from the verbs' table: a verb
// left out, or a line of it set wrong, shows here.
TEST(ReportArgsTest, HelpListsEveryVerbInItsPlace) {
  // Verb names are padded to 12 characters, two of them the indent, and each further help line
  // starts with 12 blanks to stay under the first.
  EXPECT_EQ(
      ParseReportArgs({"--help"}).message,
      "Usage:\n"
      "  kelvor-report preview FROM TO DAYS [--as-of YYYY-MM-DD] [--format "
      "table|tsv|json] [-C DIR]\n"
      "  kelvor-report levels [--format table|tsv|json] [-C DIR]\n"
      "  kelvor-report log [FILE] [--user N] [--format table|tsv|json] [-C "
      "DIR]\n"
      "  kelvor-report check [--format table|tsv|json] [-C DIR]\n"
      "  kelvor-report --help | --version\n"
      "\n"
      "Reads SFUSERS.DAT, KELVOR.DAT and the change log; never writes,\n"
      "creates or locks anything.\n"
      "\n"
      "  preview   the users \"kelvor FROM TO DAYS\" would lower if it ran "
      "now\n"
      "            (or on the night of --as-of)\n"
      "  levels    users per security level, with and without a subscription\n"
      "            date, and the oldest and newest date\n"
      "  log       the change log (FILE, or the log path in KELVOR.DAT) as\n"
      "            records; --user N keeps one user's history\n"
      "  check     whether a night would run here, and what to do where not\n"
      "\n"
      "  --format  table (the default), tsv or json\n"
      "  -C DIR    work in DIR instead of the current folder\n"
      "\n"
      "Exit status: 0 done, 1 a file could not be opened or read, 2 a bad\n"
      "command line. See kelvor-report(1).\n");
}

TEST(ReportArgsTest, HelpVersionAndBadCommandLines) {
  // Help is looked for before words are counted, so preview without its three numbers still gets
  // help and not a refusal.
  EXPECT_EQ(ParseReportArgs({"preview", "--help"}).outcome, ArgsOutcome::kHelp);
  EXPECT_EQ(ParseReportArgs({"--version"}).outcome, ArgsOutcome::kVersion);
  EXPECT_EQ(ParseReportArgs({"--version"}).message,
            "kelvor-report " KELVOR_VERSION "\n");
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // The rows also pin which fault is named. An option's owner is checked before its value is read
  // as a date or number, so "levels --as-of X" is told whose option it is, not that X is no date.
  // Words from the command line are quoted with control characters shown as '?': the two bytes C2
  // 9B are one character and give one '?'. The long user number is too large even for a 64-bit
  // long and must be refused, not cut down as preview's numbers are.
  const Case bad[] = {
      {{}, "no command given (preview, levels, log, check)"},
      {{"preveiw", "20", "10", "30"},
       "unknown command 'preveiw' (preview, levels, log, check)"},
      {{"\x1b]0;PWNED\x07"},
       "unknown command '?]0;PWNED?' (preview, levels, log, check)"},
      // A C1 control in UTF-8 and a byte that is no UTF-8 at all; a letter
      // beyond ASCII stays as it is.
      {{"\xC2\x9B"
        "2J\xFF\xC3\xA9"},
       "unknown command '?2J?\xC3\xA9' (preview, levels, log, check)"},
      {{"preview", "20", "10"},
       "preview needs three numbers, FROM TO DAYS, as the night takes them "
       "(preview 20 10 30); 2 given"},
      {{"preview", "20", "10", "30", "40"},
       "preview needs three numbers, FROM TO DAYS, as the night takes them "
       "(preview 20 10 30); 4 given"},
      {{"preview", "20", "10", "30", "--as-of", "2023-02-29"},
       "--as-of: a date as YYYY-MM-DD, not '2023-02-29'"},
      {{"preview", "20", "10", "30", "--as-of", "1993-3-31"},
       "--as-of: a date as YYYY-MM-DD, not '1993-3-31'"},
      {{"preview", "20", "10", "30", "--as-of", "\x1b]0;PWNED\x07"},
       "--as-of: a date as YYYY-MM-DD, not '?]0;PWNED?'"},
      {{"preview", "20", "10", "30", "--as-of"},
       "--as-of: a date as YYYY-MM-DD (none given)"},
      {{"levels", "--as-of", "X"}, "--as-of is for preview, not levels"},
      {{"levels", "--format", "xml"},
       "--format: table, tsv or json, not 'xml'"},
      {{"levels", "--format"}, "--format: table, tsv or json (none given)"},
      {{"levels", "extra"}, "unexpected word 'extra' (levels takes none)"},
      {{"check", "now"}, "unexpected word 'now' (check takes none)"},
      {{"levels", "--user", "3"}, "--user is for log, not levels"},
      {{"levels", "--colour"},
       "unknown option '--colour' (--format, -C, --as-of, --user, --help, "
       "--version)"},
      {{"log", "--user", "0"}, "--user: a user number from 1, not '0'"},
      {{"log", "--user", "abc"}, "--user: a user number from 1, not 'abc'"},
      {{"log", "--user", "99999999999999999999"},
       "--user: a user number from 1, not '99999999999999999999'"},
      {{"log", "--user"}, "--user: a user number from 1 (none given)"},
      {{"log", "a", "b"}, "unexpected word 'b' (log takes one FILE at most)"},
      {{"levels", "-C"}, "-C: a folder (none given)"},
  };
  for (const Case& c : bad) {
    const ParsedArgs p = ParseReportArgs(c.args);
    // The arguments are printed on a failure to show which row it was, and the loop goes on to the
    // remaining rows.
    EXPECT_EQ(p.outcome, ArgsOutcome::kBad) << testing::PrintToString(c.args);
    EXPECT_EQ(p.message, c.line) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace kelvor
