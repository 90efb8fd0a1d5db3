#include "changelog/change_log_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "changelog/change_log_file.h"
#include "host/testing/mem_env.h"
#include "settings/settings.h"
#include "userfile/user_record.h"

namespace kelvor {
namespace {

TEST(ChangeLogLinesTest, RecognisesEachPieceTheNightWrites) {
  struct Case {
    std::string line;
    LogLineKind kind;
    long user = 0;
    std::string name = "";
    int to = 0;
    int from = 0;
    std::string date = "";
    long changed = 0;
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
      {"\xFE Added  To The Subscription Date Field", LogLineKind::kOther},
      {"\xFE Changed The Subscription Date Field To NON-SUBSCRIBER",
       LogLineKind::kCleared},
      {"--- Error: Run Stopped At User #601", LogLineKind::kStopped, 601},
      {"--- 17 User(s) Changed", LogLineKind::kTrailer, 0, "", 0, 0, "", 17},
      {"--- User(s) Changed", LogLineKind::kOther},
      {"hello", LogLineKind::kOther},
  };
  for (const Case& c : cases) {
    const LogLine got = ParseLogLine(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    if (got.kind != c.kind) continue;
    EXPECT_EQ(got.user, c.user) << c.line;
    EXPECT_EQ(got.name, c.name) << c.line;
    EXPECT_EQ(got.to_level, c.to) << c.line;
    EXPECT_EQ(got.from_level, c.from) << c.line;
    EXPECT_EQ(got.run_date, c.date) << c.line;
    EXPECT_EQ(got.changed, c.changed) << c.line;
  }
}

// Lines in the night's forms holding what the night cannot write: a date
// its clock cannot give or in digits it does not use, a user number past
// 32 bits, a level past 16. Each is another line, not a record; the
// widest the night does write still reads.
TEST(ChangeLogLinesTest, NumbersTheNightCannotWriteMakeAnotherLine) {
  const std::string head = "\xFE #";
  const std::string phrase = " BOB Security Lowered To ";
  const std::string added = "\xFE Added ";
  const std::string field = " To The Subscription Date Field";
  const struct {
    std::string line;
    LogLineKind kind;
    std::string date = "";
  } cases[] = {
      {"13-45-127 Maint Ran", LogLineKind::kOther},
      {"13-01-93 Maint Ran", LogLineKind::kOther},
      {"00-01-93 Maint Ran", LogLineKind::kOther},
      {"03-45-93 Maint Ran", LogLineKind::kOther},
      {"03-00-93 Maint Ran", LogLineKind::kOther},
      {"04-31-93 Maint Ran", LogLineKind::kOther},
      {"02-29-93 Maint Ran", LogLineKind::kOther},
      {"02-29-96 Maint Ran", LogLineKind::kHeader, "1996-02-29"},
      {"02-29-100 Maint Ran", LogLineKind::kHeader, "2000-02-29"},
      {"02-29-200 Maint Ran", LogLineKind::kOther},  // 2100: no leap year
      {"12-31-05 Maint Ran", LogLineKind::kHeader, "1905-12-31"},
      {"12-31-5 Maint Ran", LogLineKind::kOther},
      {"12-31-005 Maint Ran", LogLineKind::kOther},
      {"2-28-93 Maint Ran", LogLineKind::kOther},
      {"002-28-93 Maint Ran", LogLineKind::kOther},
      {"12-31-9999 Maint Ran", LogLineKind::kHeader, "11899-12-31"},
      {"03-31-12345 Maint Ran", LogLineKind::kOther},
      {added + "01-05-127" + field, LogLineKind::kRestamped},
      {added + "13-45-127" + field, LogLineKind::kOther},
      {added + "01-05-12345" + field, LogLineKind::kOther},
      {added + "01-05-127 " + field, LogLineKind::kOther},
      {head + "4294967295" + phrase + "10 From 20", LogLineKind::kLowered},
      {head + "4294967296" + phrase + "10 From 20", LogLineKind::kOther},
      {head + "123456789012345678901" + phrase + "1 From 2",
       LogLineKind::kOther},
      {head + "7" + phrase + "32767 From -32768", LogLineKind::kLowered},
      {head + "7" + phrase + "32768 From 20", LogLineKind::kOther},
      {head + "7" + phrase + "10 From -32769", LogLineKind::kOther},
      {head + "7" + phrase + "10 From 99999999999", LogLineKind::kOther},
  };
  for (const auto& c : cases) {
    const LogLine got = ParseLogLine(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.run_date, c.date) << c.line;
  }
}

TEST(ChangeLogLinesTest, LinesEndInCrLfOrLfAndAreCutAtTheirLimit) {
  const size_t max = LogLineReader::kMaxLogLine;
  // 260 lines of 1000 bytes, then one across the 256 KiB block boundary,
  // then one far over the limit.
  const std::string filler = std::string(998, 'x') + "\r\n";
  std::string file = "one\r\ntwo\n\r\n";
  for (int i = 0; i < 260; ++i) file += filler;
  const std::string across(5000, 'a');
  file += across + "\r\n" + std::string(max * 5, 'h') + "\r\nend\r";
  MemEnv env;
  env.SetFile("L", file);
  std::unique_ptr<File> opened;
  ASSERT_TRUE(env.Open("L", OpenMode::kRead, &opened).ok());
  LogLineReader reader(opened.get());
  std::vector<std::string> lines;
  for (std::string line; reader.Next(&line);) lines.push_back(line);
  EXPECT_TRUE(reader.status().ok());
  ASSERT_EQ(lines.size(), 266u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "");
  EXPECT_TRUE(lines[262] == filler.substr(0, 998));
  EXPECT_TRUE(lines[263] == across);
  EXPECT_TRUE(lines[264] == std::string(max, 'h'));
  EXPECT_EQ(lines[265], "end");
}

// The nightly run's writer and this reader, side by side: every line a
// night's ChangeLog writes must read back as the piece it was, with its
// fields.

constexpr const char* kToday = "01-05-100";
constexpr const char* kTodayRead = "2000-01-05";

// One lowered user as the night hands him to the log, and the name the log
// gives back.
struct Lowering {
  long user;
  std::string name;
  int16_t to;
  int16_t from;
  bool restamped;
  std::string read_name;
};

// Appends a night's pieces to the log in `env`; `stopped_at` 0: the walk
// was done.
void WriteNight(MemEnv* env, const std::vector<Lowering>& users,
                long stopped_at) {
  SettingsRecord settings;
  settings.log_changes = 1;
  SetLogPath(&settings, "KELVOR.LOG");
  ChangeLog log;
  log.Open(*env, settings);
  EXPECT_TRUE(log.Header(kToday));
  for (const Lowering& u : users) {
    EXPECT_TRUE(
        log.Lowered(u.user, u.name.c_str(), u.to, u.from, u.restamped, kToday));
  }
  if (stopped_at != 0) {
    EXPECT_TRUE(log.StoppedAt(stopped_at));
  }
  EXPECT_TRUE(log.Trailer(static_cast<long>(users.size())));
  EXPECT_TRUE(log.Close());
}

std::string NightBytes(const std::vector<Lowering>& users, long stopped_at) {
  MemEnv env;
  WriteNight(&env, users, stopped_at);
  return *env.GetFile("KELVOR.LOG");
}

LogLine Line(LogLineKind kind) {
  LogLine line;
  line.kind = kind;
  return line;
}

// The lines a night's log should read back as.
std::vector<LogLine> NightLines(const std::vector<Lowering>& users,
                                long stopped_at) {
  std::vector<LogLine> lines = {Line(LogLineKind::kBlank),
                                Line(LogLineKind::kHeader),
                                Line(LogLineKind::kRule)};
  lines[1].run_date = kTodayRead;
  for (const Lowering& u : users) {
    LogLine first = Line(LogLineKind::kLowered);
    first.user = u.user;
    first.name = u.read_name;
    first.to_level = u.to;
    first.from_level = u.from;
    lines.push_back(first);
    lines.push_back(
        Line(u.restamped ? LogLineKind::kRestamped : LogLineKind::kCleared));
  }
  if (stopped_at != 0) {
    lines.push_back(Line(LogLineKind::kStopped));
    lines.back().user = stopped_at;
  }
  lines.push_back(Line(LogLineKind::kTrailer));
  lines.back().changed = static_cast<long>(users.size());
  lines.push_back(Line(LogLineKind::kRule));
  return lines;
}

// Every field, so that a mismatch shows what differs.
std::string Show(const LogLine& l) {
  char levels[64];
  std::snprintf(levels, sizeof levels,
                "kind %d user %ld to %d from %d "
                "changed %ld date ",
                static_cast<int>(l.kind), l.user, l.to_level, l.from_level,
                l.changed);
  return levels + l.run_date + " name [" + l.name + "]";
}

struct ReadLine {
  std::string text;
  LogLine parsed;
};

std::vector<ReadLine> ReadBack(const std::string& bytes) {
  MemEnv env;
  env.SetFile("L", bytes);
  std::unique_ptr<File> file;
  EXPECT_TRUE(env.Open("L", OpenMode::kRead, &file).ok());
  LogLineReader reader(file.get());
  std::vector<ReadLine> lines;
  for (std::string text; reader.Next(&text);) {
    lines.push_back({text, ParseLogLine(text)});
  }
  EXPECT_TRUE(reader.status().ok());
  return lines;
}

void ExpectLines(const std::vector<ReadLine>& got,
                 const std::vector<LogLine>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(Show(got[i].parsed), Show(want[i])) << "line " << i;
  }
}

TEST(ChangeLogLinesTest, WhatTheNightWritesReadsBack) {
  // Names of every length the user file holds, of bytes the log keeps and
  // bytes it makes "?"; none ends in a blank, which padding would hide.
  const std::string raw =
      "A\x01z \xFE\x7f"
      "9\r\x80-\n#";
  const std::string kept = "A?z \xFE?9?\x80-?#";
  std::vector<Lowering> users;
  for (int n = 0; n <= kMaxNameLength; ++n) {
    std::string name, read;
    for (int i = 0; i < n; ++i) {
      name += raw[(n + i) % raw.size()];
      read += kept[(n + i) % kept.size()];
    }
    if (n > 0 && name.back() == ' ') name.back() = read.back() = 'Q';
    const int16_t to = n % 3 == 0 ? -32768 : static_cast<int16_t>(n - 64);
    const int16_t from = n % 5 == 0 ? 32767 : static_cast<int16_t>(n * 7);
    users.push_back({n * 7919L + 1, name, to, from, n % 2 == 0, read});
  }
  const std::string long_blank = std::string(35, 'L') + " ";
  const std::string phrase = "NAME Security Lowered To 1 From 2 AND MORE";
  const std::vector<Lowering> odd = {
      // A short name's own trailing blanks cannot be told from padding.
      {99999999, "TRAILING  ", 1, 2, true, "TRAILING"},
      {4, "   ", 1, 2, false, ""},
      {5, " LEADING", 1, 2, true, " LEADING"},
      {6, long_blank, 1, 2, false, long_blank},
      {7, phrase, 1, 2, true, phrase},
      {8, std::string(35, 'X'), 0, 0, false, std::string(35, 'X')},
  };
  users.insert(users.end(), odd.begin(), odd.end());

  // A stopped night and then a done one in the same log: the second
  // night's leading line end closes the first night's last rule.
  MemEnv env;
  WriteNight(&env, users, 601);
  WriteNight(&env, odd, 0);
  std::vector<LogLine> want = NightLines(users, 601);
  const std::vector<LogLine> second = NightLines(odd, 0);
  want.insert(want.end(), second.begin() + 1, second.end());
  ExpectLines(ReadBack(*env.GetFile("KELVOR.LOG")), want);
}

// `got` is what the reader made of `text`, a line of a log cut at some byte
// of `whole`'s line. The reader tells a cut line from a whole one wherever
// the cut leaves it short of its form; only a cut inside the number a line
// ends with cannot be told.
void ExpectWholeOrTold(const ReadLine& got, const ReadLine& whole) {
  if (got.text == whole.text) {
    EXPECT_EQ(Show(got.parsed), Show(whole.parsed));
    return;
  }
  if (got.parsed.kind == LogLineKind::kOther) return;
  EXPECT_EQ(got.parsed.kind, whole.parsed.kind) << got.text;
  ASSERT_TRUE(whole.text.starts_with(got.text)) << got.text;
  const std::string cut_off = whole.text.substr(got.text.size());
  EXPECT_EQ(cut_off.find_first_not_of("0123456789"), std::string::npos)
      << got.text << " passed off as whole";
}

// A run killed (or a disk filled) partway through a write leaves its log cut
// at any byte: what is there reads back, the cut line is not passed off as
// whole, and the next night's lines, appended after it, read back whole.
TEST(ChangeLogLinesTest, ALogCutAtAnyByteReadsBackAsFarAsItGoes) {
  const std::string long_name = "A NAME THAT IS LONGER THAN THE FIELD HERE";
  const std::vector<Lowering> users = {
      {1, "ALICE", 10, 20, true, "ALICE"},
      {22, "BAD\r\nNAME", -5, -32768, false, "BAD??NAME"},
      {333, long_name, 32767, 0, true, long_name},
      {4444, "", 1, 2, false, ""},
  };
  const std::string night = NightBytes(users, 4445);
  const std::vector<ReadLine> whole = ReadBack(night);
  ExpectLines(whole, NightLines(users, 4445));
  const std::vector<Lowering> next_users = {{7, "BOB", 1, 2, true, "BOB"}};
  const std::string next = NightBytes(next_users, 0);
  std::vector<LogLine> next_lines = NightLines(next_users, 0);
  next_lines.erase(next_lines.begin());  // its line end closes the cut one

  for (size_t k = 0; k <= night.size(); ++k) {
    SCOPED_TRACE("cut after byte " + std::to_string(k));
    const std::string cut = night.substr(0, k);
    const std::vector<ReadLine> got = ReadBack(cut);
    ASSERT_LE(got.size(), whole.size());
    for (size_t i = 0; i < got.size(); ++i) {
      if (i + 1 < got.size()) {
        EXPECT_EQ(got[i].text, whole[i].text);
        EXPECT_EQ(Show(got[i].parsed), Show(whole[i].parsed));
      } else {
        ExpectWholeOrTold(got[i], whole[i]);
      }
    }

    std::vector<ReadLine> again = ReadBack(cut + next);
    ASSERT_GE(again.size(), next_lines.size());
    const std::vector<ReadLine> tail(again.end() - next_lines.size(),
                                     again.end());
    ExpectLines(tail, next_lines);
    again.resize(again.size() - next_lines.size());
    // A cut at a line's end leaves the next night's line end a line of its
    // own.
    if (k == 0 || night[k - 1] == '\n') {
      ASSERT_FALSE(again.empty());
      EXPECT_EQ(again.back().parsed.kind, LogLineKind::kBlank);
      again.pop_back();
    }
    ASSERT_LE(again.size(), whole.size());
    for (size_t i = 0; i < again.size(); ++i) {
      ExpectWholeOrTold(again[i], whole[i]);
    }
  }
}

// A restore's pieces, written by the same ChangeLog, read back as the
// night's parts they play, each marked a restore's; a night's lines read
// through the same call are not.
TEST(ChangeLogLinesTest, WhatARestoreWritesReadsBack) {
  MemEnv env;
  WriteNight(&env, {{3, "ALICE", 10, 20, true, "ALICE"}}, 0);
  SettingsRecord settings;
  settings.log_changes = 1;
  SetLogPath(&settings, "KELVOR.LOG");
  RestoredRun night;
  night.number = 4294967295u;
  night.from_level = 20;
  night.to_level = 10;
  night.days = 30;
  night.started.year = 2027;
  night.started.month = 1;
  night.started.day = 1;
  RestoredRun utility = night;
  utility.kind = RestoredRun::kUtility;
  utility.level = -7;
  RestoredRun undo = night;
  undo.kind = RestoredRun::kUndo;
  ClockReading when;
  when.year = 1993;
  when.month = 3;
  when.day = 31;
  when.hour = 23;
  when.second = 58;
  const DateStamp stamp = PackStamp(when);
  const std::string long_name = "A NAME LONGER THAN THE FIELD Security Lowered";
  for (const RestoredRun& run : {night, utility, undo}) {
    ChangeLog log;
    log.Open(env, settings);
    EXPECT_TRUE(log.RestoreHeader(kToday, run));
    EXPECT_TRUE(log.Restored(3, "ALICE", 20, 10, stamp));
    EXPECT_TRUE(log.Restored(70000, long_name.c_str(), -32768, 32767, {}));
    if (run.kind == RestoredRun::kUtility) {
      EXPECT_TRUE(log.StoppedAt(70001));
    }
    EXPECT_TRUE(log.RestoreTrailer(2));
    EXPECT_TRUE(log.Close());
  }

  std::vector<LogLine> want =
      NightLines({{3, "ALICE", 10, 20, true, "ALICE"}}, 0);
  std::vector<bool> restore(want.size(), false);
  for (const RestoredRun& run : {night, utility, undo}) {
    const bool stopped = run.kind == RestoredRun::kUtility;
    std::vector<LogLine> lines =
        NightLines({{3, "ALICE", 20, 10, true, "ALICE"},
                    {70000, long_name, -32768, 32767, false, long_name}},
                   stopped ? 70001 : 0);
    lines[1].run_date = kTodayRead;
    // What it restores: after the rule, read as a blank.
    lines.insert(lines.begin() + 3, Line(LogLineKind::kBlank));
    lines.back().changed = 0;
    lines[lines.size() - 2].changed = 2;
    lines.erase(lines.begin());  // closes the last run's rule
    // Every line but the rules and the line end is a restore's own form;
    // the stopped line is the night's.
    for (const LogLine& l : lines) {
      want.push_back(l);
      restore.push_back(l.kind != LogLineKind::kRule &&
                        l.kind != LogLineKind::kStopped);
    }
  }
  const std::vector<ReadLine> got = ReadBack(*env.GetFile("KELVOR.LOG"));
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    bool is_restore = true;
    const LogLine parsed = ParseAnyLogLine(got[i].text, &is_restore);
    EXPECT_EQ(Show(parsed), Show(want[i]))
        << "line " << i << " " << got[i].text;
    EXPECT_EQ(is_restore, restore[i]) << "line " << i << " " << got[i].text;
  }
  // Logs written before runs kept their numbers say what they restore so.
  bool is_restore = false;
  EXPECT_EQ(ParseAnyLogLine("--- Restoring The Night Of 01-01-127 04:30:00 "
                            "(kelvor 20 10 30)",
                            &is_restore)
                .kind,
            LogLineKind::kBlank);
  EXPECT_TRUE(is_restore);
}

}  // namespace
}  // namespace kelvor
