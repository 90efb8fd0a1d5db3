#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "report/testing/report_run.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

using Json = nlohmann::json;

// The code points of `utf8`, or none where it is not valid UTF-8 (an
// overlong form, a surrogate, a cut or stray continuation byte).
std::optional<std::u32string> CodePoints(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const size_t n = b < 0x80       ? 1
                     : b >> 5 == 6  ? 2
                     : b >> 4 == 14 ? 3
                     : b >> 3 == 30 ? 4
                                    : 0;
    if (n == 0 || i + n > utf8.size()) return std::nullopt;
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<uint8_t>(utf8[i + k]);
      if (c >> 6 != 2) return std::nullopt;
      cp = cp << 6 | (c & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Where `output` is not UTF-8 or holds a control character (C0, DEL or
// C1) other than those `allowed`: what a terminal or a parser would trip
// on. "" when there is none.
std::string Unclean(std::string_view output, std::u32string_view allowed) {
  const std::optional<std::u32string> cps = CodePoints(output);
  if (!cps) return "not UTF-8";
  for (const char32_t cp : *cps) {
    if ((cp < 32 || (cp >= 127 && cp <= 0x9F)) &&
        allowed.find(cp) == allowed.npos) {
      return "control character " + std::to_string(static_cast<long>(cp));
    }
  }
  return "";
}

size_t Characters(const std::string& utf8) {
  return CodePoints(utf8).value_or(U"").size();
}

// The restamp flag decides which second line a lowered user gets in the log, and so whether the
// report says "restamp" or "clear". The path must match the key under which the test stores the
// log.
std::string Settings(bool restamp) {
  SettingsRecord s;
  s.replace_stamp = restamp;
  s.log_changes = 1;
  SetLogPath(&s, "LOGS\\KELVOR.LOG");
  const auto b = EncodeSettings(s);
  return std::string(b.begin(), b.end());
}

// Users whose names try everything a name can do to a log line.
std::string Users() {
  std::vector<UserRecord> users;
  // Built from plain literals, so the last entry ends at its NUL and holds just "ZERO". The loop
  // below therefore passes that name again with its full length, 4 + 1 + 6 = 11 bytes.
  const std::string names[] = {
      "PLAIN USER",
      "BAD\nNAME\x07\r\t",
      "\xFE #9 FORGED Security Lowered To 1 From 2",
      "A NAME OF MORE THAN THIRTY-FIVE CHARACTERS",
      "\x80\x9B\xE1\xDB\xFF",
      "",
      "ZERO\0HIDDEN",
  };
  // Name, date and level go by i modulo 7, 2 and 5. These repeat together only after 70 users, so
  // among 60 no two share the same combination.
  for (int i = 0; i < 60; ++i) {
    const std::string& name = names[i % 7];
    // Every other user lapsed at 20; the rest at 20 but young, or at 10.
    const uint16_t date =
        i % 2 == 0 ? PackDate(1992, 1 + i % 12, 1) : PackDate(1993, 3, 30);
    // For an even i the latest stamp is 1992-11-01, five months before the first night; an odd i
    // gets 1993-03-30, the day before it.
    users.push_back(
        MakeUser(i % 7 == 6 ? std::string("ZERO\0HIDDEN", 11) : name,
                 i % 5 == 4 ? 10 : 20, date, 0x1234, static_cast<uint8_t>(i)));
  }
  return Bytes(users);
}

// The rows a preview gives, as the log's records of that night must be:
// user, name, levels and action.
Json Expected(const FileSet& files, const std::vector<std::string>& night,
              const ClockReading& now, long before_user, bool stopped) {
  const ReportRun preview = RunReportOver(
      files, {"preview", night[0], night[1], night[2], "--format", "json"},
      now);
  EXPECT_EQ(preview.status, 0) << preview.error;
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month,
                now.day);
  Json rows = Json::array();
  const Json doc = Json::parse(preview.out);
  for (const Json& row : doc["rows"]) {
    if (row["user"].get<long>() >= before_user) break;
    rows.push_back({{"run_date", date},
                    {"user", row["user"]},
                    {"name", row["name"]},
                    {"from_level", std::stoi(night[0])},
                    {"to_level", row["to_level"]},
                    {"action", row["action"]},
                    {"stopped", stopped},
                    {"cut", false}});
  }
  return rows;
}

TEST(LogReportTest, ReadsBackWhatTheNightsWroteStoppedRunsAndAll) {
  const ClockReading first{1993, 3, 31, 22, 15, 42};
  const ClockReading second{2000, 1, 5, 4, 30, 0};  // TodayText 01-05-100
  FileSet files{{"SFUSERS.DAT", Users()}, {"KELVOR.DAT", Settings(true)}};
  // The log's folder exists: an empty file in it stands for it in memory.
  files["LOGS\\KELVOR.LOG"] = "";

  const std::vector<std::string> night1 = {"20", "10", "30"};
  Json expected = Expected(files, night1, first, 1 << 30, false);
  RunOutcome ran =
      RunOver(files, night1, "", [&](FaultEnv& e) { e.SetNow(first); });
  ASSERT_EQ(ran.status, 0);
  files = ran.files;

  // The second night clears stamps and is stopped at user 41.
  files["KELVOR.DAT"] = Settings(false);
  const std::vector<std::string> night2 = {"10", "5", "0"};
  for (const Json& row : Expected(files, night2, second, 41, true)) {
    expected.push_back(row);
  }
  ran = RunOver(files, night2, "", [&](FaultEnv& e) {
    e.SetNow(second);
    e.StopAtCheck(41);
  });
  ASSERT_EQ(ran.status, 1);
  files = ran.files;
  ASSERT_NE(files["LOGS\\KELVOR.LOG"].find("Run Stopped At User #41"),
            std::string::npos);

  const ReportRun log =
      RunReportOver(files, {"log", "--format", "json"}, first);
  ASSERT_EQ(log.status, 0) << log.error;
  const Json doc = Json::parse(log.out);
  EXPECT_EQ(doc["rows"], expected);
  EXPECT_GT(expected.size(), 30u);
  EXPECT_EQ(doc["summary"], Json::parse(R"({"runs":2,"stopped_runs":1,
                "records":)" + std::to_string(expected.size()) +
                                        R"(,"other_lines":0})"));
  EXPECT_EQ(log.files, files);

  // One user's history, across both nights, from a log named on the
  // command line.
  const ReportRun one = RunReportOver(
      files, {"log", "LOGS/KELVOR.LOG", "--user", "1", "--format", "json"},
      first);
  ASSERT_EQ(one.status, 0) << one.error;
  Json history = Json::array();
  for (const Json& row : expected) {
    if (row["user"] == 1) history.push_back(row);
  }
  EXPECT_EQ(history.size(), 2u);
  EXPECT_EQ(Json::parse(one.out)["rows"], history);
  // One user lowered on two nights is one user changed twice, not two.
  const ReportRun table = RunReportOver(files, {"log", "--user", "1"}, first);
  EXPECT_NE(table.out.find("; user #1 changed twice.\n"), std::string::npos)
      << table.out;
}

TEST(LogReportTest, AKilledRunAndLinesOfAnotherFormInTheTable) {
  const std::string rule(79, '-');
  const std::string pad = std::string(32, ' ');
  const std::string log =
      "\r\n03-31-93 Maint Ran\r\n" + rule + "\r\n" + "\xFE #3 BOB" + pad +
      " Security Lowered To 10 From 20\r\n" +
      "\xFE Added 03-31-93 To The Subscription Date Field\r\n" +
      "hand-written note\r\n" + "--- 1 User(s) Changed\r\n" + rule +
      // A run killed in the middle of a user's first line.
      "\r\n04-01-93 Maint Ran\r\n" + rule + "\r\n" + "\xFE #4 EVE" + pad +
      " Security Lowered To 10 From 20\r\n" +
      "\xFE Changed The Subscription Date Field To NON-SUBSCRIBER\r\n" +
      "\xFE #5 ZED" + pad + " Secu";
  const FileSet files{{"KELVOR.LOG", log}};
  const ReportRun table =
      RunReportOver(files, {"log", "kelvor.log"}, ClockReading{});
  ASSERT_EQ(table.status, 0) << table.error;
  EXPECT_EQ(
      table.out,
      "RUN DATE       USER  NAME                         FROM     TO  ACTION"
      "   STOPPED\n"
      "1993-03-31        3  BOB                            20     10  "
      "restamp\n"
      "hand-written note\n"
      "1993-04-01        4  EVE                            20     10  clear"
      "    stopped\n"
      "\u25A0 #5 ZED" +
          pad +
          " Secu\n"
          "\n"
          "2 run(s), 1 of them stopped; 2 changes to users.\n"
          "2 line(s) not in the log's form.\n"
          "Change log: kelvor.log.\n");
  // Every line, the summary's too, fits the night's 80 columns.
  size_t begin = 0;
  for (size_t end; (end = table.out.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    EXPECT_LE(Characters(table.out.substr(begin, end - begin)), 80u)
        << table.out.substr(begin, end - begin);
  }

  const ReportRun tsv = RunReportOver(
      files, {"log", "KELVOR.LOG", "--format", "tsv"}, ClockReading{});
  EXPECT_EQ(tsv.out,
            "run_date\tuser\tname\tfrom_level\tto_level\taction\tstopped\tcut\n"
            "1993-03-31\t3\tBOB\t20\t10\trestamp\tfalse\tfalse\n"
            "1993-04-01\t4\tEVE\t20\t10\tclear\ttrue\tfalse\n");
}

TEST(LogReportTest, EveryByteOfTheLogPathAndItsLinesComesOutAsUtf8) {
  // A forged log: a user's name and a line of another form each hold every
  // byte but the line end.
  std::string every;
  for (int b = 1; b < 256; ++b) {
    if (b != '\n') every.push_back(static_cast<char>(b));
  }
  const std::string log = "\r\n01-05-100 Maint Ran\r\n" + std::string(79, '-') +
                          "\r\n\xFE #1 " + every +
                          " Security Lowered To 10 From 20\r\n"
                          "\xFE Added 01-05-100 To The Subscription Date "
                          "Field\r\n" +
                          every + "\r\n--- 1 User(s) Changed\r\n";
  // Every byte of a path, in pieces that fit KELVOR.DAT's 50.
  for (int first = 1; first < 256; first += 43) {
    std::string path;
    for (int b = first; b < std::min(first + 43, 256); ++b) {
      path.push_back(static_cast<char>(b));
    }
    SettingsRecord s;
    SetLogPath(&s, path.c_str());
    const auto settings = EncodeSettings(s);
    const FileSet files{
        {"KELVOR.DAT", std::string(settings.begin(), settings.end())},
        {path, log}};
    std::string shown_path;
    for (const char* format : {"json", "table", "tsv"}) {
      const ReportRun run =
          RunReportOver(files, {"log", "--format", format}, ClockReading{});
      ASSERT_EQ(run.status, 0) << run.error;
      const std::u32string allowed =
          format == std::string("tsv") ? U"\t\n" : U"\n";
      EXPECT_EQ(Unclean(run.out, allowed), "") << format << " " << first;
      if (format == std::string("json")) {
        const Json doc = Json::parse(run.out);
        // One character for every byte.
        shown_path = doc["log"].get<std::string>();
        EXPECT_EQ(Characters(shown_path), path.size());
        ASSERT_EQ(doc["rows"].size(), 1u) << first;
        EXPECT_EQ(Characters(doc["rows"][0]["name"].get<std::string>()),
                  every.size());
        EXPECT_EQ(doc["summary"]["other_lines"], 1);
      } else if (format == std::string("table")) {
        EXPECT_NE(run.out.find("\nChange log: " + shown_path + ".\n"),
                  std::string::npos);
      }
    }
    // 0x9B is no CSI and 0xE9 no Latin-1 letter: both are their glyphs.
    if (path.find('\x9B') != std::string::npos) {
      EXPECT_NE(shown_path.find("\u00A2"), std::string::npos);
    }
    if (path.find('\xE9') != std::string::npos) {
      EXPECT_NE(shown_path.find("\u0398"), std::string::npos);
    }
  }
}

// Runs cut short while writing a user's lines, and a header that is not
// the night's: a record whose second line never came says so, whether the
// log ends there or the next night's lines follow it.
TEST(LogReportTest, ARecordCutShortSaysSoAndAForgedHeaderIsNoRun) {
  const std::string rule = "\r\n" + std::string(79, '-') + "\r\n";
  const auto lowered = [](const std::string& user, const std::string& name,
                          const std::string& from) {
    return "\xFE #" + user + " " + name + std::string(32, ' ') +
           " Security Lowered To 10 From " + from;
  };
  const std::string log =
      "\r\n03-31-93 Maint Ran" + rule + lowered("3", "BOB", "20") +
      "\r\n\xFE Added 03-31-93 To The Subscription Date Field\r\n" +
      lowered("4", "EVE", "20") + "\r\n\xFE Chan" +
      // The next night; a forged header in it starts no run.
      "\r\n04-01-93 Maint Ran" + rule + "13-45-127 Maint Ran\r\n" +
      lowered("6", "ALF", "20") +
      "\r\n\xFE Changed The Subscription Date Field To NON-SUBSCRIBER\r\n" +
      lowered("7", "ZED", "2") + "\r\n04-02-93 Maint Ran" + rule +
      lowered("8", "KIM", "20") + "\r\n";
  const FileSet files{{"KELVOR.LOG", log}};
  const ReportRun json = RunReportOver(
      files, {"log", "KELVOR.LOG", "--format", "json"}, ClockReading{});
  ASSERT_EQ(json.status, 0) << json.error;
  const Json doc = Json::parse(json.out);
  const struct {
    long user;
    const char* run_date;
    int from;
    Json action;
    bool cut;
  } want[] = {
      {3, "1993-03-31", 20, "restamp", false},
      {4, "1993-03-31", 20, nullptr, true},
      {6, "1993-04-01", 20, "clear", false},
      {7, "1993-04-01", 2, nullptr, true},
      {8, "1993-04-02", 20, nullptr, true},
  };
  ASSERT_EQ(doc["rows"].size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const Json& row = doc["rows"][i];
    EXPECT_EQ(row["user"], want[i].user);
    EXPECT_EQ(row["run_date"], want[i].run_date);
    EXPECT_EQ(row["from_level"], want[i].from);
    EXPECT_EQ(row["action"], want[i].action);
    EXPECT_EQ(row["cut"], want[i].cut);
    EXPECT_EQ(row["stopped"], true);  // no run closed with its count
  }
  EXPECT_EQ(doc["summary"], Json::parse(R"({"runs":3,"stopped_runs":3,
                "records":5,"other_lines":2})"));

  const ReportRun tsv = RunReportOver(
      files, {"log", "KELVOR.LOG", "--format", "tsv"}, ClockReading{});
  EXPECT_NE(tsv.out.find("\n1993-04-01\t7\tZED\t2\t10\t\ttrue\ttrue\n"),
            std::string::npos)
      << tsv.out;
  // The table says it where the stamp's action would stand.
  const ReportRun table =
      RunReportOver(files, {"log", "KELVOR.LOG"}, ClockReading{});
  for (const char* user : {"4", "7", "8"}) {
    const size_t row = table.out.find(std::string("  ") + user + "  ");
    ASSERT_NE(row, std::string::npos) << user;
    const std::string line =
        table.out.substr(row, table.out.find('\n', row) - row);
    EXPECT_NE(line.find("  log cut  "), std::string::npos) << line;
  }
  EXPECT_EQ(table.out.find("  ?  "), std::string::npos) << table.out;
}

TEST(LogReportTest, BeforeTheFirstNightNoNightHasLoggedYet) {
  // The log is not there, its folder is: no rows (and no heading over
  // none), status 0.
  const FileSet files{{"LOGS\\KEEP", ""}, {"KELVOR.DAT", Settings(true)}};
  const ReportRun table = RunReportOver(files, {"log"}, ClockReading{});
  EXPECT_EQ(table.status, 0) << table.error;
  EXPECT_EQ(table.out,
            "No night has logged yet: the first night creates the change log.\n"
            "Change log: LOGS\\KELVOR.LOG (not there yet).\n");
  EXPECT_EQ(table.notice, "");
  // Nor over a log whose rows are none of the user asked for.
  const ReportRun nobody = RunReportOver(
      {{"L", "\r\n03-31-93 Maint Ran\r\n--- 0 User(s) Changed\r\n"}},
      {"log", "L", "--user", "7"}, ClockReading{});
  EXPECT_EQ(nobody.out,
            "1 run(s), 0 of them stopped; user #7 never changed.\n"
            "0 line(s) not in the log's form.\n"
            "Change log: L.\n");
  const ReportRun json =
      RunReportOver(files, {"log", "--format", "json"}, ClockReading{});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(Json::parse(json.out),
            Json::parse(R"({"log":"LOGS\\KELVOR.LOG","rows":[],"summary":
                {"runs":0,"stopped_runs":0,"records":0,"other_lines":0}})"));
  const ReportRun tsv = RunReportOver(
      files, {"log", "LOGS/NEW.LOG", "--format", "tsv"}, ClockReading{});
  EXPECT_EQ(tsv.status, 0);
  EXPECT_EQ(
      tsv.out,
      "run_date\tuser\tname\tfrom_level\tto_level\taction\tstopped\tcut\n");
  EXPECT_EQ(tsv.notice, "no night has logged yet: LOGS/NEW.LOG is not there");
  EXPECT_EQ(tsv.files, files);

  // A path of code page 437 bytes comes out as UTF-8 here as well.
  SettingsRecord s;
  s.log_changes = 1;
  SetLogPath(&s, "LOGS\\\x80\xE9.LOG");
  const auto b = EncodeSettings(s);
  const FileSet cp437{{"LOGS\\KEEP", ""},
                      {"KELVOR.DAT", std::string(b.begin(), b.end())}};
  for (const char* format : {"table", "tsv", "json"}) {
    const ReportRun run =
        RunReportOver(cp437, {"log", "--format", format}, ClockReading{});
    EXPECT_EQ(run.status, 0) << format;
    EXPECT_EQ(Unclean(run.out, U"\t\n"), "") << format;
    EXPECT_EQ(Unclean(run.notice, U""), "") << format;
    const std::string shown = "LOGS\\\u00C7\u0398.LOG";
    if (format == std::string("json")) {
      EXPECT_EQ(Json::parse(run.out)["log"], shown);
    } else {
      EXPECT_NE((run.out + run.notice).find(shown), std::string::npos)
          << format << ": " << run.out << run.notice;
    }
  }
}

TEST(LogReportTest, ALogThatIsNotThereIsAnError) {
  const ClockReading now{1993, 3, 31, 0, 0, 0};
  SettingsRecord none;
  const auto bytes = EncodeSettings(none);
  struct Case {
    FileSet files;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{},
       {"log", "LOGS\\OLD.LOG"},
       "change log LOGS\\OLD.LOG: No such file or directory"},
      {{},
       {"log"},
       "change log C:\\SF\\WORK\\KELVOR.LOG: No such file or directory (the "
       "default path: KELVOR.DAT is not there)"},
      {{{"KELVOR.DAT", std::string(bytes.begin(), bytes.end())}},
       {"log"},
       "KELVOR.DAT names no change log; give the log as FILE"},
  };
  for (const Case& c : cases) {
    const ReportRun run = RunReportOver(c.files, c.args, now);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, c.line);
    EXPECT_EQ(run.out, "");
  }
  const ReportRun unreadable =
      RunReportOver({{"L", "x\r\n"}}, {"log", "L"}, now,
                    [](FaultEnv& e) { e.FailNth("L", FileOp::kRead, 1, EIO); });
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.error, "change log L: Input/output error");
}

}  // namespace
}  // namespace kelvor
