/*
 * Pins down how single log lines are recognised and how raw bytes are split into lines. The first
 * test hands strings straight to ParseLogLine; the second lets a LogLineReader run to the end of
 * an in-memory file and checks the lines where a block boundary, the length limit or an odd line
 * end comes into play.
 */
#include "report/change_log_lines.h"

#include <gtest/gtest.h>

#include "host/testing/mem_env.h"

namespace kelvor {
namespace {

TEST(ChangeLogLinesTest, RecognisesEachPieceTheNightWrites) {
  struct Case {
    std::string line;
    LogLineKind kind;
    // These defaults equal those of LogLine, so a row that leaves them out also checks that the
    // parser left them alone: the kOther row with "#7 BOB" must come back with user 0, though the
    // number itself could be read.
    long user = 0;
    std::string name = "";
    int to = 0;
    int from = 0;
    std::string date = "";
  };
  const std::string pad35 = "BOB" + std::string(32, ' ');
  const Case cases[] = {
      {"", LogLineKind::kBlank},
      {std::string(79, '-'), LogLineKind::kRule},
      {std::string(78, '-'), LogLineKind::kOther},
      {"03-31-93 Maint Ran", LogLineKind::kHeader, 0, "", 0, 0, "1993-03-31"},
      {"01-05-100 Maint Ran", LogLineKind::kHeader, 0, "", 0, 0, "2000-01-05"},
      {"03-31-93 Maint Ran ", LogLineKind::kOther},
      {"\xFE #7 " + pad35 + " Security Lowered To 10 From 20",
       LogLineKind::kLowered, 7, "BOB", 10, 20},
      // Longer than 35: no padding, the name's own blanks stay; levels are
      // read from the line's end, whatever the name holds.
      {"\xFE #12345 A NAME THAT IS LONGER THAN THIRTY-FIVE  Security Lowered "
       "To 1 From 2 Security Lowered To -5 From -32768",
       LogLineKind::kLowered, 12345,
       "A NAME THAT IS LONGER THAN THIRTY-FIVE  Security Lowered To 1 From 2",
       -5, -32768},
      {"\xFE #1 " + std::string(35, ' ') + " Security Lowered To 0 From 0",
       LogLineKind::kLowered, 1, "", 0, 0},
      {"\xFE #7 BOB Security Lowered To 10 From", LogLineKind::kOther},
      {"\xFE #7 " + pad35 + " Secu", LogLineKind::kOther},
      {"\xFE #x BOB Security Lowered To 10 From 20", LogLineKind::kOther},
      {"\xFE Added 03-31-93 To The Subscription Date Field",
       LogLineKind::kRestamped},
      {"\xFE Changed The Subscription Date Field To NON-SUBSCRIBER",
       LogLineKind::kCleared},
      {"--- Error: Run Stopped At User #601", LogLineKind::kStopped, 601},
      {"--- 17 User(s) Changed", LogLineKind::kTrailer},
      {"--- User(s) Changed", LogLineKind::kOther},
      {"hello", LogLineKind::kOther},
  };
  for (const Case& c : cases) {
    const LogLine got = ParseLogLine(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    // With the wrong kind the fields would fail as well and only repeat the news.
    if (got.kind != c.kind) continue;
    EXPECT_EQ(got.user, c.user) << c.line;
    EXPECT_EQ(got.name, c.name) << c.line;
    EXPECT_EQ(got.to_level, c.to) << c.line;
    EXPECT_EQ(got.from_level, c.from) << c.line;
    EXPECT_EQ(got.run_date, c.date) << c.line;
  }
}

TEST(ChangeLogLinesTest, LinesEndInCrLfOrLfAndAreCutAtTheirLimit) {
  const size_t max = LogLineReader::kMaxLogLine;
  // 260 lines of 1000 bytes, then one across the 256 KiB block boundary,
  // then one far over the limit.
  const std::string filler = std::string(998, 'x') + "\r\n";
  std::string file = "one\r\ntwo\n\r\n";
  // The three short lines take 5 + 4 + 2 = 11 bytes and the filler 260,000, so the line of 'a'
  // starts at 260,011 and runs over the boundary at 262,144.
  for (int i = 0; i < 260; ++i) file += filler;
  const std::string across(5000, 'a');
  // The 'h' line is 327,680 bytes, more than a whole block, so skipping its tail has to carry on
  // through a refill. The final "end\r" has no LF and must still lose its CR.
  file += across + "\r\n" + std::string(max * 5, 'h') + "\r\nend\r";
  MemEnv env;
  env.SetFile("L", file);
  std::unique_ptr<File> opened;
  ASSERT_TRUE(env.Open("L", OpenMode::kRead, &opened).ok());
  LogLineReader reader(opened.get());
  std::vector<std::string> lines;
  for (std::string line; reader.Next(&line);) lines.push_back(line);
  // Next gives false for a failed read too, so the status has to confirm that this was the end.
  EXPECT_TRUE(reader.status().ok());
  // 3 short lines, 260 of filler, then the crossing, the cut and the last line: 266. The filler
  // fills indexes 3 to 262.
  ASSERT_EQ(lines.size(), 266u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "");
  EXPECT_TRUE(lines[262] == filler.substr(0, 998));
  EXPECT_TRUE(lines[263] == across);
  EXPECT_TRUE(lines[264] == std::string(max, 'h'));
  EXPECT_EQ(lines[265], "end");
}

}  // namespace
}  // namespace kelvor
