#include "undo/undo.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/testing/table_width.h"
#include "control/testing/traced_run.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "report/testing/report_run.h"
#include "settings/settings.h"
#include "undo/testing/undo_world.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

using Json = nlohmann::json;

// Level-20 users, every other one lapsed by 31 March 1993 for 30 days,
// and a level-10 user between them.
std::string Users(int n = 12) {
  std::vector<UserRecord> users;
  for (int i = 0; i < n; ++i) {
    const uint16_t date =
        i % 2 == 0 ? PackDate(1992, 1 + i % 12, 3) : PackDate(1993, 3, 30);
    users.push_back(
        MakeUser("USER " + std::to_string(i + 1), i % 5 == 4 ? 10 : 20, date,
                 static_cast<uint16_t>(0x1000 + i), static_cast<uint8_t>(i)));
  }
  return Bytes(users);
}

Json Doc(const WorldRun& run) {
  EXPECT_EQ(run.status, 0) << run.reason;
  return Json::parse(run.out);
}

std::vector<std::string> Actions(const Json& doc) {
  std::vector<std::string> out;
  for (const Json& row : doc["rows"]) out.push_back(row["action"]);
  return out;
}

TEST(UndoTest, RestoreTakesANightBackAndIsItselfARunThatCanBeTakenBack) {
  UndoWorld w(Users());
  const std::string before = w.File("SFUSERS.DAT");
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  const std::string night = w.File("SFUSERS.DAT");
  ASSERT_NE(night, before);

  const Json restore = Doc(w.Undo({"restore", "1", "--format", "json"}));
  EXPECT_EQ(w.File("SFUSERS.DAT"), before);
  EXPECT_EQ(restore["kind"], "night");
  EXPECT_EQ(restore["summary"]["restored"], 5);
  for (const std::string& a : Actions(restore)) EXPECT_EQ(a, "restored");
  const Json first = restore["rows"][0];
  EXPECT_EQ(first["user"], 1);
  EXPECT_EQ(first["level"], 10);
  EXPECT_EQ(first["date"], "1993-03-31 22:15:42");
  EXPECT_EQ(first["to_level"], 20);
  EXPECT_EQ(first["to_date"], "1992-01-03 02:00:00");

  const Json list = Doc(w.Undo({"list", "--format", "json"}));
  ASSERT_EQ(list["rows"].size(), 2u);
  EXPECT_EQ(list["rows"][0]["kind"], "undo");
  EXPECT_EQ(list["rows"][0]["undone_by"], nullptr);
  EXPECT_EQ(list["rows"][0]["from_level"], nullptr);
  EXPECT_EQ(list["rows"][1]["kind"], "night");
  EXPECT_EQ(list["rows"][1]["from_level"], 20);
  EXPECT_EQ(list["rows"][1]["to_level"], 10);
  EXPECT_EQ(list["rows"][1]["days"], 30);
  EXPECT_EQ(list["rows"][1]["level"], nullptr);
  EXPECT_EQ(list["rows"][1]["changed"], 5);
  EXPECT_EQ(list["rows"][1]["ended"], "done");
  EXPECT_EQ(list["rows"][1]["started"], "1993-03-31 22:15:42");
  EXPECT_EQ(list["rows"][1]["undone_by"], 2);
  // Each run keeps its number: the night stays 1, the restore is 2.
  EXPECT_EQ(list["rows"][0]["run"], 2);
  EXPECT_EQ(list["rows"][1]["run"], 1);

  // The restore taken back: the night's values again.
  Doc(w.Undo({"restore", "2", "--format", "json"}));
  EXPECT_EQ(w.File("SFUSERS.DAT"), night);
  // The night once more, by the number it always had: every record holds
  // what it had before it.
  const Json again = Doc(w.Undo({"restore", "1", "--format", "json"}));
  EXPECT_EQ(w.File("SFUSERS.DAT"), before);
  EXPECT_EQ(again["summary"]["restored"], 5);
}

TEST(UndoTest, ARecordChangedSinceIsLeftAloneAndOneAsBeforeIsSaidSo) {
  UndoWorld w(Users());
  const std::string before = w.File("SFUSERS.DAT");
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  // The BBS renews user 3 after the night; user 7 is put back by hand.
  std::string users = w.File("SFUSERS.DAT");
  UserRecord renewed = FromBytes(users, 2);
  SetStamp(&renewed, DateStamp{0, PackDate(1993, 4, 1)});
  users.replace(2 * kUserRecordSize, kUserRecordSize, Bytes(renewed));
  users.replace(6 * kUserRecordSize, kUserRecordSize,
                before.substr(6 * kUserRecordSize, kUserRecordSize));
  w.SetFile("SFUSERS.DAT", users);

  const Json restore = Doc(w.Undo({"restore", "1", "--format", "json"}));
  EXPECT_EQ(Actions(restore),
            (std::vector<std::string>{"restored", "changed since", "as before",
                                      "restored", "restored"}));
  EXPECT_EQ(restore["summary"]["changed_since"], 1);
  EXPECT_EQ(restore["summary"]["as_before"], 1);
  std::string expected = before;
  expected.replace(2 * kUserRecordSize, kUserRecordSize, Bytes(renewed));
  EXPECT_TRUE(w.File("SFUSERS.DAT") == expected)
      << "user 3 as the BBS left him, all others as before the night";
}

TEST(UndoTest, ADryRunWritesNothingAnywhere) {
  UndoWorld w(Users());
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  const std::string users = w.File("SFUSERS.DAT");
  const std::string journal = w.File(kJournalFileName);
  const std::string log = w.File("KELVOR.LOG");
  const WorldRun dry =
      w.Undo({"restore", "1", "--dry-run", "--format", "json"});
  const Json doc = Doc(dry);
  EXPECT_EQ(dry.writes, 0);
  EXPECT_EQ(doc["summary"]["to_restore"], 5);
  for (const std::string& a : Actions(doc)) EXPECT_EQ(a, "restore");
  EXPECT_EQ(w.File("SFUSERS.DAT"), users);
  EXPECT_EQ(w.File(kJournalFileName), journal);
  EXPECT_EQ(w.File("KELVOR.LOG"), log);
  // The table says the same counts in words, the run on a line of its own.
  const std::string table = w.Undo({"restore", "1", "--dry-run"}).out;
  const std::string counts =
      ":\n5 to restore, 0 changed since, 0 as before.\n"
      "A dry run: nothing was changed.\n";
  ASSERT_GE(table.size(), counts.size());
  EXPECT_EQ(table.substr(table.size() - counts.size()), counts);
  EXPECT_NE(table.find("\n\nRun 1, "), std::string::npos) << table;
}

TEST(UndoTest, TheUtilityIsJournaledAndTakenBackStampsOnly) {
  UndoWorld w(Users());
  const std::string before = w.File("SFUSERS.DAT");
  ASSERT_EQ(w.Kelvor({"UTILITY"}, "Y20\r").status, 0);
  ASSERT_NE(w.File("SFUSERS.DAT"), before);
  const Json list = Doc(w.Undo({"list", "--format", "json"}));
  ASSERT_EQ(list["rows"].size(), 1u);
  EXPECT_EQ(list["rows"][0]["kind"], "utility");
  EXPECT_EQ(list["rows"][0]["level"], 20);
  EXPECT_EQ(list["rows"][0]["days"], nullptr);
  EXPECT_EQ(list["rows"][0]["changed"], 10);
  // A user raised by the BBS meanwhile keeps his new level and gets his
  // old stamp back: the utility never set the level.
  std::string users = w.File("SFUSERS.DAT");
  UserRecord raised = FromBytes(users, 0);
  SetSecurityLevel(&raised, 30);
  users.replace(0, kUserRecordSize, Bytes(raised));
  w.SetFile("SFUSERS.DAT", users);
  Doc(w.Undo({"restore", "1", "--format", "json"}));
  UserRecord expected = FromBytes(before, 0);
  SetSecurityLevel(&expected, 30);
  EXPECT_EQ(w.File("SFUSERS.DAT").substr(0, kUserRecordSize), Bytes(expected));
  EXPECT_EQ(w.File("SFUSERS.DAT").substr(kUserRecordSize),
            before.substr(kUserRecordSize));
}

TEST(UndoTest, TheLogTellsTheRestoreAndTheReportReadsItBack) {
  UndoWorld w(Users());
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  const std::string night_log = w.File("KELVOR.LOG");
  Doc(w.Undo({"restore", "1", "--format", "json"}));
  const std::string log = w.File("KELVOR.LOG");
  ASSERT_EQ(log.substr(0, night_log.size()), night_log) << "only appended";
  const std::string added = log.substr(night_log.size());
  EXPECT_EQ(added.substr(0, 22), "\r\n03-31-93 Undo Ran\r\n-");
  EXPECT_NE(added.find("--- Restoring Run 1, The Night Of 03-31-93 22:15:42 "
                       "(kelvor 20 10 30)\r\n"),
            std::string::npos);
  EXPECT_NE(added.find("\xFE #1 USER 1" + std::string(29, ' ') +
                       " Security Restored To 20 From 10\r\n"
                       "\xFE Restored The Subscription Date Field To "
                       "01-03-92 02:00:00\r\n"),
            std::string::npos);
  EXPECT_NE(added.find("--- 5 User(s) Restored\r\n" + std::string(79, '-')),
            std::string::npos);

  FileSet files{{"KELVOR.LOG", log}};
  const ReportRun report =
      RunReportOver(files, {"log", "KELVOR.LOG", "--format", "json"},
                    ClockReading{1993, 3, 31, 23, 0, 0});
  ASSERT_EQ(report.status, 0) << report.error;
  const Json doc = Json::parse(report.out);
  ASSERT_EQ(doc["rows"].size(), 10u);
  EXPECT_EQ(doc["rows"][0]["action"], "restamp");
  EXPECT_EQ(doc["rows"][5]["action"], "restore");
  EXPECT_EQ(doc["rows"][5]["user"], 1);
  EXPECT_EQ(doc["rows"][5]["from_level"], 10);
  EXPECT_EQ(doc["rows"][5]["to_level"], 20);
  EXPECT_EQ(doc["rows"][5]["stopped"], false);
  EXPECT_EQ(doc["summary"]["runs"], 2);
  EXPECT_EQ(doc["summary"]["other_lines"], 0);

  // A log written before runs kept their numbers reads the same.
  std::string unnumbered = log;
  const size_t at = unnumbered.find("Restoring Run 1, The ");
  ASSERT_NE(at, std::string::npos);
  unnumbered.replace(at, 21, "Restoring The ");
  FileSet old_files{{"KELVOR.LOG", unnumbered}};
  const ReportRun old_report =
      RunReportOver(old_files, {"log", "KELVOR.LOG", "--format", "json"},
                    ClockReading{1993, 3, 31, 23, 0, 0});
  ASSERT_EQ(old_report.status, 0) << old_report.error;
  EXPECT_EQ(Json::parse(old_report.out)["summary"]["other_lines"], 0);
}

TEST(UndoTest, AStopEndsARestoreBetweenTwoRecordsAndItCanBeFinished) {
  UndoWorld w(Users());
  const std::string before = w.File("SFUSERS.DAT");
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  const WorldRun stopped = w.Undo({"restore", "1", "--format", "json"},
                                  [](FaultEnv& env) { env.StopAtCheck(3); });
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.reason, "stopped at user #7");
  EXPECT_EQ(Actions(Json::parse(stopped.out)),
            (std::vector<std::string>{"restored", "restored"}));
  EXPECT_NE(w.File("KELVOR.LOG")
                .find("--- Error: Run Stopped At User #7\r\n"
                      "--- 2 User(s) Restored\r\n"),
            std::string::npos);
  const Json list = Doc(w.Undo({"list", "--format", "json"}));
  EXPECT_EQ(list["rows"][0]["ended"], "stopped");
  EXPECT_EQ(list["rows"][1]["undone_by"], 2);

  const Json rest = Doc(w.Undo({"restore", "1", "--format", "json"}));
  EXPECT_EQ(Actions(rest),
            (std::vector<std::string>{"as before", "as before", "restored",
                                      "restored", "restored"}));
  EXPECT_TRUE(w.File("SFUSERS.DAT") == before);
}

TEST(UndoTest, ALockedFolderAnUnknownRunAndABadCommandLineFail) {
  UndoWorld w(Users());
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  const std::string night = w.File("SFUSERS.DAT");
  {
    std::unique_ptr<FileLock> held;
    ASSERT_TRUE(w.mem().LockFile(kSettingsFileName, &held).ok());
    const WorldRun locked = w.Undo({"restore", "1"});
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(locked.reason,
              "another kelvor is running here (KELVOR.DAT is locked)");
  }
  const WorldRun unknown = w.Undo({"restore", "2"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.reason,
            "run 2 is not in the journal KELVOR.UND (it holds run 1)");
  // A number past any a journal gives is a bad command line, said as one.
  const WorldRun huge = w.Undo({"restore", "9223372036854775807"});
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.reason.find("from 1 to 4294967295, not '9223372036854775807'"),
            std::string::npos)
      << huge.reason;
  for (const std::vector<std::string>& bad : {std::vector<std::string>{},
                                              {"restore"},
                                              {"restore", "0"},
                                              {"restore", "x"},
                                              {"list", "--format", "xml"},
                                              {"undo"}}) {
    EXPECT_EQ(w.Undo(bad).status, 2) << ::testing::PrintToString(bad);
  }
  EXPECT_EQ(w.File("SFUSERS.DAT"), night);
  // No journal: no rows, and that is no failure.
  UndoWorld empty(Users());
  const Json list = Doc(empty.Undo({"list", "--format", "json"}));
  EXPECT_TRUE(list["rows"].empty());
}

// The list's count and what was kept aside, in the table's words and as
// the JSON summary's members, with a journal and without one.
TEST(UndoTest, TheListSaysItsCountInTheTableAndInJson) {
  UndoWorld w(Users());
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  EXPECT_NE(w.Undo({"list"}).out.find("\n1 run(s) in the journal "),
            std::string::npos);
  const Json doc = Doc(w.Undo({"list", "--format", "json"}));
  EXPECT_EQ(doc["summary"]["runs"], 1);
  EXPECT_EQ(doc["summary"]["kept_aside"], 0);
  UndoWorld empty(Users());
  const std::string none = empty.Undo({"list"}).out;
  EXPECT_NE(none.find("No journal: "), std::string::npos);
  EXPECT_EQ(none.find("run(s) in the journal"), std::string::npos);
  EXPECT_EQ(Doc(empty.Undo({"list", "--format", "json"}))["summary"]["runs"],
            0);
}

// A journal whose frames all pass their checks but whose entries are not
// what the run says it did: the restore changes nothing.
TEST(UndoTest, ARunWhoseEntriesDoNotFitItIsRefused) {
  UndoWorld w(Users());
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  const std::string night = w.File("SFUSERS.DAT");
  Journal j;
  std::string damage;
  ASSERT_TRUE(ReadJournal(w.mem(), kJournalFileName, 1, &j, &damage).ok());
  ASSERT_EQ(j.runs.size(), 1u);
  const JournalRun run = j.runs[0];

  struct Case {
    const char* what;
    void (*change)(RunStart*, std::vector<JournalEntry>*, uint32_t* ended);
    const char* says;
  };
  const Case cases[] = {
      {"an entry to level 255",
       [](RunStart*, std::vector<JournalEntry>* e, uint32_t*) {
         (*e)[1].new_level = 255;
       },
       "its entry for user #3 does not go from its FROM level to its TO "
       "level"},
      {"a stamp the night never gave",
       [](RunStart*, std::vector<JournalEntry>* e, uint32_t*) {
         (*e)[0].new_stamp = {0, PackDate(2000, 1, 1)};
       },
       "gives a date the night does not"},
      {"an entry more than the end says",
       [](RunStart*, std::vector<JournalEntry>* e, uint32_t*) {
         e->push_back(e->back());
       },
       "its end says 5 change(s), it holds 6 entries"},
      {"an undo of a run it does not take back",
       [](RunStart* s, std::vector<JournalEntry>*, uint32_t*) {
         s->kind = RunKind::kUndo;
         s->serial = 2;
         s->restores = 1;
       },
       "takes back nothing the run it restored did"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunStart start = run.start;
    std::vector<JournalEntry> entries = run.entries;
    uint32_t ended = static_cast<uint32_t>(entries.size());
    c.change(&start, &entries, &ended);
    std::string bytes;
    AppendJournalHeader(&bytes);
    if (start.kind == RunKind::kUndo) {
      // The night it claims to take back, as it was.
      AppendStartFrame(&bytes, run.start);
      AppendChangesFrame(&bytes, run.entries);
      AppendEndFrame(&bytes, RunEnd::kDone, 5, 5);
    }
    AppendStartFrame(&bytes, start);
    AppendChangesFrame(&bytes, entries);
    AppendEndFrame(&bytes, RunEnd::kDone, 5, ended);
    w.SetFile(kJournalFileName, bytes);
    const WorldRun restore = w.Undo({"restore", std::to_string(start.serial)});
    EXPECT_EQ(restore.status, 1);
    EXPECT_NE(
        restore.reason.find("KELVOR.UND: run " + std::to_string(start.serial) +
                            " does not fit its entries, not restored: "),
        std::string::npos)
        << restore.reason;
    EXPECT_NE(restore.reason.find(c.says), std::string::npos) << restore.reason;
    EXPECT_EQ(w.File("SFUSERS.DAT"), night);
    EXPECT_EQ(w.File(kJournalFileName), bytes);
  }
}

// A journal of the version before, without names: its runs list and
// restore, and the first run after it writes the journal afresh in this
// version with the old runs in it.
TEST(UndoTest, AJournalOfTheVersionBeforeStillListsAndRestores) {
  UndoWorld w(Users());
  const std::string before = w.File("SFUSERS.DAT");
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  const std::string night = w.File("SFUSERS.DAT");
  Journal j;
  std::string damage;
  ASSERT_TRUE(ReadJournal(w.mem(), kJournalFileName, 1, &j, &damage).ok());
  const JournalRun& run = j.runs.at(0);
  std::string old;
  AppendJournalHeader(&old, kUnnamedJournalVersion);
  AppendStartFrame(&old, run.start);
  AppendUnnamedChangesFrame(&old, run.entries);
  AppendUnnamedEndFrame(&old, RunEnd::kDone, run.changed);
  w.SetFile(kJournalFileName, old);

  const WorldRun restore = w.Undo({"restore", "1"});
  ASSERT_EQ(restore.status, 0) << restore.reason;
  EXPECT_EQ(w.File("SFUSERS.DAT"), before);
  const Json list = Doc(w.Undo({"list", "--format", "json"}));
  ASSERT_EQ(list["rows"].size(), 2u);
  EXPECT_EQ(list["rows"][1]["undone_by"], 2);
  EXPECT_EQ(w.File(kJournalFileName).substr(4, 2), std::string("\x02\0", 2));
  const WorldRun again = w.Undo({"restore", "2"});
  ASSERT_EQ(again.status, 0) << again.reason;
  EXPECT_EQ(w.File("SFUSERS.DAT"), night);
}

// Numbers never wrap: after the last one, a night fails before it changes
// anybody, and the journal stays as it was.
TEST(UndoTest, ANightAfterTheLastRunNumberFailsCleanly) {
  UndoWorld w(Users());
  RunStart last;
  last.serial = UINT32_MAX;
  last.kind = RunKind::kUtility;
  last.level = 99;
  std::string bytes;
  AppendJournalHeader(&bytes);
  AppendStartFrame(&bytes, last);
  w.SetFile(kJournalFileName, bytes);
  const std::string before = w.File("SFUSERS.DAT");
  const WorldRun night = w.Kelvor({"20", "10", "30"});
  EXPECT_EQ(night.status, 1);
  EXPECT_NE(night.reason.find("its last run number"), std::string::npos)
      << night.reason;
  EXPECT_EQ(w.File("SFUSERS.DAT"), before);
  EXPECT_EQ(w.File(kJournalFileName), bytes);
  const Json list = Doc(w.Undo({"list", "--format", "json"}));
  ASSERT_EQ(list["rows"].size(), 1u);
  EXPECT_EQ(list["rows"][0]["run"], 4294967295u);
}

TEST(UndoTest, TheJournalKeepsTheLastEightRunsThatChangedRecords) {
  UndoWorld w(Users());
  for (int night = 0; night < 11; ++night) {
    w.SetNow(ClockReading{1993, 4, 1 + night, 4, 30, 0});
    // Restamps every level-20 user: a change every night.
    ASSERT_EQ(w.Kelvor({"20", "20", "0"}).status, 0);
    // A night that changes nothing leaves the journal as it was.
    const std::string journal = w.File(kJournalFileName);
    ASSERT_EQ(w.Kelvor({"99", "10", "0"}).status, 0);
    ASSERT_EQ(w.File(kJournalFileName), journal);
  }
  const Json list = Doc(w.Undo({"list", "--format", "json"}));
  ASSERT_EQ(list["rows"].size(), 8u);
  EXPECT_EQ(list["rows"][0]["started"], "1993-04-11 04:30:00");
  EXPECT_EQ(list["rows"][7]["started"], "1993-04-04 04:30:00");
  EXPECT_EQ(list["rows"][0]["run"], 11) << "dropping runs moves no number";
  EXPECT_EQ(list["rows"][7]["run"], 4);
  EXPECT_FALSE(w.Exists(kJournalTempName));
}

TEST(UndoTest, ADamagedJournalIsKeptAsideNeverOverwritten) {
  UndoWorld w(Users());
  const std::string before = w.File("SFUSERS.DAT");
  w.SetFile(kJournalFileName, "not a journal");
  const WorldRun listed = w.Undo({"list"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.reason,
            "undo journal KELVOR.UND: cannot be read: not an undo journal");

  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  EXPECT_EQ(w.File("KELVOR.U01"), "not a journal");
  // Another program's damage the next time: the first one is kept too.
  std::string journal = w.File(kJournalFileName);
  journal[journal.size() - 6] ^= 0x40;
  w.SetFile(kJournalFileName, journal);
  EXPECT_EQ(w.Undo({"list"}).status, 1);
  w.SetNow(ClockReading{1993, 4, 1, 4, 30, 0});
  ASSERT_EQ(w.Kelvor({"10", "20", "0"}).status, 0);
  EXPECT_EQ(w.File("KELVOR.U01"), "not a journal");
  EXPECT_EQ(w.File("KELVOR.U02"), journal);

  const WorldRun list = w.Undo({"list"});
  ASSERT_EQ(list.status, 0) << list.reason;
  EXPECT_NE(list.out.find("kept aside as KELVOR.U01"), std::string::npos);
  EXPECT_NE(list.out.find("kept aside as KELVOR.U02"), std::string::npos);
  // The new journal goes on after the numbers the damaged one held.
  EXPECT_EQ(Doc(w.Undo({"list", "--format", "json"}))["rows"][0]["run"], 2);
  EXPECT_EQ(Doc(w.Undo({"list", "--format", "json"}))["summary"]["kept_aside"],
            2);
}

TEST(UndoTest, AJournalThatCannotBeWrittenStopsTheWalkBeforeAnyChange) {
  struct Case {
    const char* what;
    bool second_night;  // the journal exists: appended to
    std::vector<std::string> args;
    std::string keys;
  };
  const Case cases[] = {
      {"a night's new journal", false, {"20", "10", "30"}, ""},
      {"a night's append", true, {"20", "10", "30"}, ""},
      {"the utility's new journal", false, {"UTILITY"}, "Y20\r"},
      {"the utility's append", true, {"UTILITY"}, "Y20\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UndoWorld w(Users());
    if (c.second_night) {
      ASSERT_EQ(w.Kelvor({"10", "10", "0"}).status, 0);
      w.SetNow(ClockReading{1993, 4, 1, 4, 30, 0});
    }
    const std::string users = w.File("SFUSERS.DAT");
    const std::string journal = w.File(kJournalFileName);
    const WorldRun run = w.Kelvor(c.args, c.keys, [&](FaultEnv& env) {
      if (c.second_night) {
        env.FailNth(kJournalFileName, FileOp::kAppend, 1, ENOSPC);
      } else {
        env.FailNth(kJournalTempName, FileOp::kWrite, 2, ENOSPC);
      }
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.reason.substr(0, 13), "undo journal ");
    EXPECT_NE(run.reason.find("not written before user #1 was"),
              std::string::npos)
        << run.reason;
    EXPECT_NE(run.reason.find("No space left on device"), std::string::npos);
    EXPECT_EQ(w.File("SFUSERS.DAT"), users);
    EXPECT_EQ(w.File(kJournalFileName), journal);
  }
}

// Every call on the journal fails once, for a night that begins the
// journal, one that appends to it and one that shortens it: whatever
// failed, the night's exit status says so, and restoring what the journal
// holds of the night gives the user file back as it was.
TEST(UndoTest, EveryFailedJournalCallLeavesTheNightRestorable) {
  // Three blocks of users, every third due.
  std::string users;
  for (int i = 0; i < 2000; ++i) {
    // Appended, not "U" + ...: g++ 12 at -O3 takes a literal put before a
    // string for a copy that may overlap and warns (-Wrestrict), wrongly.
    users += Bytes(MakeUser(std::string("U").append(std::to_string(i)),
                            i % 3 == 0 ? 20 : 30,
                            PackDate(1992, 1 + i % 12, 1 + i % 28)));
  }
  for (int earlier : {0, 2, kJournalRuns}) {
    SCOPED_TRACE(std::to_string(earlier) + " runs before");
    auto world = [&] {
      auto w = std::make_unique<UndoWorld>(users);
      for (int k = 0; k < earlier; ++k) {
        w->SetNow(ClockReading{1993, 3, 1 + k, 4, 30, 0});
        EXPECT_EQ(w->Kelvor({"UTILITY"}, "Y30\r").status, 0);
      }
      w->SetNow(ClockReading{1993, 3, 31, 4, 30, 0});
      return w;
    };
    const WorldRun clean = world()->Kelvor({"20", "10", "30"});
    ASSERT_EQ(clean.status, 0) << clean.reason;
    int failed = 0;
    for (const char* name : {kJournalFileName, kJournalTempName}) {
      for (FileOp op : kAllFileOps) {
        const auto it = clean.counts.find({name, op});
        const int calls = it == clean.counts.end() ? 0 : it->second;
        for (int n = 1; n <= calls; ++n) {
          SCOPED_TRACE(std::string(name) + " " + FileOpName(op) + " #" +
                       std::to_string(n));
          auto w = world();
          const std::string before = w->File("SFUSERS.DAT");
          const WorldRun night =
              w->Kelvor({"20", "10", "30"}, "",
                        [&](FaultEnv& env) { env.FailNth(name, op, n); });
          ++failed;
          EXPECT_EQ(night.status, 1);
          EXPECT_EQ(night.status != 0, !night.reason.empty());
          const Json list = Doc(w->Undo({"list", "--format", "json"}));
          if (!list["rows"].empty() && list["rows"][0]["kind"] == "night") {
            const WorldRun restore = w->Undo(
                {"restore", std::to_string(int{list["rows"][0]["run"]})});
            EXPECT_EQ(restore.status, 0) << restore.reason;
          }
          EXPECT_TRUE(w->File("SFUSERS.DAT") == before);
        }
      }
    }
    EXPECT_GT(failed, 3);
  }
}

TEST(UndoTest, TablesFit80ColumnsWithNamesOfTheFieldsFullLengthCutThereOnly) {
  // Names of every length up to the field's, in ASCII and in code page
  // 437's letters (three UTF-8 bytes to a column for some), every user
  // lapsed, restamped and lowered by the night.
  std::vector<UserRecord> users;
  for (int n = 0; n <= kMaxNameLength; ++n) {
    std::string name(static_cast<size_t>(n), n % 2 == 0 ? 'W' : '\xDB');
    users.push_back(MakeUser(name, 20, PackDate(1990, 1, 1), 0xBF7D,
                             static_cast<uint8_t>(n)));
  }
  UndoWorld w(Bytes(users));
  // The widest numbers a run has: the utility, then two nights a year
  // apart, the second at level -32768 lowering to -32768.
  ASSERT_EQ(w.Kelvor({"UTILITY"}, "Y20\r").status, 0);
  w.SetNow({1994, 6, 1, 4, 30, 0});
  ASSERT_EQ(w.Kelvor({"20", "-32768", "30"}).status, 0);
  w.SetNow({1995, 6, 1, 4, 30, 59});
  ASSERT_EQ(w.Kelvor({"-32768", "-32768", "30"}).status, 0);
  const WorldRun dry = w.Undo({"restore", "3", "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.reason;
  ExpectFits80(dry.out, "restore --dry-run");
  const WorldRun restore = w.Undo({"restore", "3"});
  ASSERT_EQ(restore.status, 0) << restore.reason;
  ExpectFits80(restore.out, "restore");
  EXPECT_NE(restore.out.find(std::string(15, 'W') + "\u2026"),
            std::string::npos);
  EXPECT_NE(restore.out.find("  1995-06-01  -32768  1994-06-01  restored\n"),
            std::string::npos)
      << restore.out;
  const WorldRun list = w.Undo({"list"});
  ASSERT_EQ(list.status, 0) << list.reason;
  ExpectFits80(list.out, "list");
  EXPECT_NE(list.out.find("  1995-06-01 04:30  -32768 -32768 30  "),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("  level 20  "), std::string::npos) << list.out;
  // Cut in the table only: TSV and JSON keep the whole name, the stamps to
  // the second and each number in its field.
  const WorldRun tsv = w.Undo({"restore", "1", "--dry-run", "--format=tsv"});
  ASSERT_EQ(tsv.status, 0) << tsv.reason;
  EXPECT_NE(tsv.out.find(std::string(112, 'W')), std::string::npos);
  EXPECT_EQ(tsv.out.find("\u2026"), std::string::npos);
  EXPECT_NE(tsv.out.find("\t1990-01-01 23:59:58\tchanged since\n"),
            std::string::npos);
  const Json runs = Doc(w.Undo({"list", "--format", "json"}));
  EXPECT_EQ(runs["rows"][0]["kind"], "undo");
  EXPECT_EQ(runs["rows"][1]["from_level"], -32768);
  EXPECT_EQ(runs["rows"][1]["started"], "1995-06-01 04:30:59");
}

TEST(UndoTest, ARestoreNeverWritesPastTheEndOfAFileCutBehindIt) {
  // The BBS cuts the file to ten records at every moment of the restore in
  // turn: the eleventh user, whom the night lowered, is then no longer in
  // it, and writing him back would leave a hole of zero bytes before him.
  const size_t cut = 10 * kUserRecordSize;
  int cuts = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    UndoWorld w(Users());
    ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
    const std::string night = w.File("SFUSERS.DAT");
    const WorldRun run = w.Undo({"restore", "1"}, [&](FaultEnv& env) {
      env.CutAfterRead("SFUSERS.DAT", n, cut);
    });
    if (run.counts.at({"SFUSERS.DAT", FileOp::kRead}) < n) break;
    const std::string users = w.File("SFUSERS.DAT");
    EXPECT_EQ(users.size(), cut);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.reason.ends_with(
        "SFUSERS.DAT: read failed at user #11: the file no longer holds the "
        "whole record"))
        << run.reason;
    ++cuts;
  }
  // Every read was a moment to cut at: at least the two of each of the
  // five users lowered, the last one just before his write.
  EXPECT_GE(cuts, 10);
}

}  // namespace
}  // namespace kelvor
