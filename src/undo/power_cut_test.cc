// The power fails after each call of a night, a utility and a restore,
// and the disk comes back with what it had synced and any part of the rest:
// every unsynced change lost, one file's lost, none, or a random choice.
// In every such state each record that differs from its bytes before the
// run has its entry in the journal as read back, and kelvor-undo's restore
// of the run, run over that state, gives the file before the run back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/crash_env.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"
#include "undo/testing/undo_world.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

const std::vector<std::string> kFiles = {"SFUSERS.DAT", "KELVOR.DAT",
                                         "KELVOR.LOG", kJournalFileName,
                                         kJournalTempName};

// Three blocks of users, every 40th due for the night and the utility.
std::string Users() {
  std::vector<UserRecord> users;
  for (int i = 0; i < 1800; ++i) {
    // Appended, not "U" + ...: g++ 12 at -O3 takes a literal put before a
    // string for a copy that may overlap and warns (-Wrestrict), wrongly.
    users.push_back(MakeUser(std::string("U").append(std::to_string(i)),
                             i % 40 == 0 ? 20 : 30,
                             PackDate(1992, 1 + i % 12, 1 + i % 28)));
  }
  return Bytes(users);
}

struct Tally {
  long points = 0;
  long states = 0;
};

// The world's files, to start each crash from.
std::map<std::string, std::string> Snapshot(const UndoWorld& w) {
  std::map<std::string, std::string> files;
  for (const std::string& name : kFiles) {
    if (w.Exists(name)) files[name] = w.File(name);
  }
  return files;
}

// The runs' clock: the world's MemEnv gives it to the doubles over it.
ClockReading g_now;

UndoWorld WorldOf(const std::map<std::string, std::string>& files) {
  UndoWorld w(files.at("SFUSERS.DAT"));
  w.mem().SetNow(g_now);
  for (const auto& [name, bytes] : files) w.SetFile(name, bytes);
  // The settings' log path is kept; a log the crash lost is gone.
  if (files.count("KELVOR.LOG") == 0) w.mem().Remove("KELVOR.LOG");
  return w;
}

// Checks one crashed state: `before` the user file before the run,
// `last_serial` the newest run the journal held before it.
void CheckState(const std::map<std::string, std::string>& crashed,
                const std::string& before, uint32_t last_serial,
                const std::string& what) {
  SCOPED_TRACE(what);
  UndoWorld w = WorldOf(crashed);
  ExpectWayBack(w.mem(), before, last_serial);
}

// Crashes `run` over `start` after each of its calls, in each drop.
void CrashEveryCall(const std::map<std::string, std::string>& start,
                    const std::function<WorldRun(Env&)>& run, Tally* tally) {
  const std::string before = start.at("SFUSERS.DAT");
  Journal journal;
  std::string damage;
  {
    UndoWorld w = WorldOf(start);
    ASSERT_TRUE(
        ReadJournal(w.mem(), kJournalFileName, 0, &journal, &damage).ok());
  }
  long calls = 0;
  {
    UndoWorld w = WorldOf(start);
    CrashEnv clean(&w.mem(), kFiles);
    const WorldRun ran = run(clean);
    ASSERT_EQ(ran.status, 0) << ran.reason;
    calls = clean.calls();
  }
  ASSERT_GT(calls, 20);
  for (long n = 1; n <= calls; ++n) {
    UndoWorld w = WorldOf(start);
    CrashEnv crash(&w.mem(), kFiles);
    crash.CrashAfter(n);
    run(crash);
    ++tally->points;
    std::vector<CrashDrop> drops = {{CrashDrop::kAll, {}, 0},
                                    {CrashDrop::kNothing, {}, 0}};
    for (const std::string& file : crash.FilesWithUnsyncedBytes()) {
      drops.push_back({CrashDrop::kOneFile, file, 0});
    }
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      drops.push_back({CrashDrop::kRandom, {}, seed * 7919 + uint32_t(n)});
    }
    for (const CrashDrop& drop : drops) {
      ++tally->states;
      CheckState(crash.CrashedFiles(drop), before, journal.last_serial,
                 "crash after call " + std::to_string(n) + ", drop " +
                     std::to_string(drop.kind) + " " + drop.file + " " +
                     std::to_string(drop.seed));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(PowerCutTest, EveryCrashOfANightAUtilityAndARestoreLeavesItRestorable) {
  Tally tally;
  UndoWorld w(Users());
  g_now = {1993, 3, 31, 4, 30, 0};
  w.SetNow(g_now);
  // A night over a new journal.
  CrashEveryCall(
      Snapshot(w),
      [](Env& env) {
        return UndoWorld::KelvorIn(env, {"20", "10", "30"});
      },
      &tally);
  // A utility appending to it.
  ASSERT_EQ(w.Kelvor({"20", "10", "30"}).status, 0);
  CrashEveryCall(
      Snapshot(w),
      [](Env& env) { return UndoWorld::KelvorIn(env, {"UTILITY"}, "Y10\r"); },
      &tally);
  // A restore of the night.
  CrashEveryCall(
      Snapshot(w),
      [](Env& env) {
        return UndoWorld::UndoIn(env, {"restore", "1"});
      },
      &tally);
  // A night at the journal's bound, whose runs are written afresh under
  // the temporary name.
  for (int k = 0; k < kJournalRuns; ++k) {
    w.SetNow({1993, 4, 1 + k, 4, 30, 0});
    ASSERT_EQ(w.Kelvor({"UTILITY"}, "Y10\r").status, 0);
  }
  g_now = {1993, 5, 1, 4, 30, 0};
  w.SetNow(g_now);
  CrashEveryCall(
      Snapshot(w),
      [](Env& env) {
        return UndoWorld::KelvorIn(env, {"10", "5", "7"});
      },
      &tally);
  std::printf("power cuts: %ld crash points, %ld crashed states\n",
              tally.points, tally.states);
}

}  // namespace
}  // namespace kelvor
