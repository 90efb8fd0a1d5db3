/*
 * Runs kelvor and kelvor-undo inside the test's own process over a folder in memory, and checks
 * that what a run changed can be taken back. Kelvor() and Undo() put a new FaultEnv over the
 * lasting files, let the test arm it, run, then count the operations; KelvorIn() and UndoIn() do
 * only the run, over the Env they are given. ExpectWayBack() matches changed records to journal
 * entries and then carries out a real restore, so it changes the folder it checks.
 */
#include "undo/testing/undo_world.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/testing/context_run.h"
#include "console/testing/fake_console.h"
#include "control/dispatch.h"
#include "control/program.h"
#include "control/testing/traced_run.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"
#include "settings/settings.h"
#include "undo/undo.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

// Count() looks at these names only: work on a file not listed here shows in neither the total nor
// the map.
const std::vector<std::string> kWatched = {"SFUSERS.DAT", "KELVOR.DAT",
                                           "KELVOR.LOG", kJournalFileName,
                                           kJournalTempName};

}  // namespace

int WritesOf(const FaultEnv& env, const std::vector<std::string>& names) {
  int n = 0;
  for (const std::string& name : names) {
    n += env.Count(name, FileOp::kWrite) + env.Count(name, FileOp::kAppend) +
         env.Count(name, FileOp::kRename);
  }
  return n;
}

namespace {

void Count(const FaultEnv& env, WorldRun* run) {
  run->writes = WritesOf(env, kWatched);
  for (const std::string& name : kWatched) {
    for (FileOp op : kAllFileOps) run->counts[{name, op}] = env.Count(name, op);
  }
}

}  // namespace

UndoWorld::UndoWorld(const std::string& users) {
  SettingsRecord s;
  s.replace_stamp = 1;
  s.log_changes = 1;
  SetLogPath(&s, "KELVOR.LOG");
  const auto bytes = EncodeSettings(s);
  mem_.SetFile(kSettingsFileName, std::string(bytes.begin(), bytes.end()));
  mem_.SetFile("SFUSERS.DAT", users);
}

WorldRun UndoWorld::Kelvor(const std::vector<std::string>& args,
                           const std::string& keys, const Arm& arm) {
  // A new FaultEnv for each run starts its own counts, while mem_ below it keeps the files for the
  // next run. The clock is set before `arm` is called, so a test may still set another there.
  FaultEnv env(&mem_);
  env.SetNow(now_);
  if (arm) arm(env);
  WorldRun run = KelvorIn(env, args, keys);
  Count(env, &run);
  return run;
}

WorldRun UndoWorld::KelvorIn(Env& env, const std::vector<std::string>& args,
                             const std::string& keys) {
  FakeConsole fake;
  fake.keys = ScriptedKeys::FromText(keys);
  Program p;
  p.env = &env;
  p.console = &fake.console;
  // `out` stays empty here, and so do the counts, which need a FaultEnv and are filled in by
  // Kelvor().
  WorldRun run;
  run.status = RunProgram(p, args);
  run.reason = p.diag.reason();
  return run;
}

WorldRun UndoWorld::Undo(const std::vector<std::string>& args, const Arm& arm) {
  FaultEnv env(&mem_);
  env.SetNow(now_);
  if (arm) arm(env);
  WorldRun run = UndoIn(env, args);
  Count(env, &run);
  return run;
}

WorldRun UndoWorld::UndoIn(Env& env, const std::vector<std::string>& args) {
  WorldRun run;
  const ParsedUndoArgs parsed = ParseUndoArgs(args);
  // Help, version and a bad command line end before the folder is touched. Only a bad one puts its
  // message in `reason`; the others are output.
  if (parsed.outcome != ArgsOutcome::kRun) {
    run.status = parsed.outcome == ArgsOutcome::kBad ? kVerbBadUsage : kVerbOk;
    (parsed.outcome == ArgsOutcome::kBad ? run.reason : run.out) =
        parsed.message;
    return run;
  }
  const ContextRun ran = RunInContext(env, [&parsed](VerbContext& ctx) {
    return RunUndo(parsed.request, ctx);
  });
  run.status = ran.status;
  run.out = ran.out;
  run.reason = ran.reason;
  return run;
}

// A missing file and an empty one both give ""; Exists() tells them apart.
std::string UndoWorld::File(const std::string& name) const {
  const std::string* bytes = mem_.GetFile(name);
  return bytes == nullptr ? std::string() : *bytes;
}

bool UndoWorld::Exists(const std::string& name) const {
  return mem_.GetFile(name) != nullptr;
}

namespace {

// The file as `env` holds it, "<unreadable>" where it cannot be read.
std::string WholeFile(Env& env, const std::string& name) {
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!env.Open(name, OpenMode::kRead, &f).ok() || !f->Size(&size).ok()) {
    return "<unreadable>";
  }
  std::string bytes(size, '\0');
  size_t got = 0;
  if (!f->ReadAt(0, bytes.data(), bytes.size(), &got).ok() || got != size) {
    return "<unreadable>";
  }
  return bytes;
}

}  // namespace

void ExpectWayBack(Env& env, const std::string& before, uint32_t last_serial) {
  const std::string users = WholeFile(env, "SFUSERS.DAT");
  // Equal sizes are needed by the loop below, which compares both files at the same offsets.
  ASSERT_EQ(users.size(), before.size());
  Journal journal;
  std::string damage;
  ASSERT_TRUE(ReadJournal(env, kJournalFileName, 0, &journal, &damage).ok());
  ASSERT_EQ(damage, "");
  // The serial tells whether this run reached the journal: with last_serial 3, a newest run 4 is
  // ours, while a newest run 3 was there before.
  const bool ours =
      !journal.runs.empty() && journal.runs.back().start.serial > last_serial;
  // Stays empty when the run is not ours, so a single changed record then fails the test.
  std::vector<JournalEntry> entries;
  if (ours) {
    Journal kept;
    ASSERT_TRUE(ReadJournal(env, kJournalFileName,
                            journal.runs.back().start.serial, &kept, &damage)
                    .ok());
    entries = kept.runs.back().entries;
  }
  for (size_t i = 0; i * kUserRecordSize < users.size(); ++i) {
    const size_t at = i * kUserRecordSize;
    if (users.compare(at, kUserRecordSize, before, at, kUserRecordSize) == 0) {
      continue;
    }
    const UserRecord was = FromBytes(before, i);
    const UserRecord now = FromBytes(users, i);
    bool covered = false;
    // One entry must match on both sides. For a level lowered from 20 to 10 it has to hold 20 as
    // the old level and 10 as the new, with the stamps to go with them.
    for (const JournalEntry& e : entries) {
      covered = covered || (e.index == i &&
                            HoldsFields(e, was, e.old_level, e.old_stamp) &&
                            HoldsFields(e, now, e.new_level, e.new_stamp));
    }
    ASSERT_TRUE(covered) << "record " << i << " changed without its entry";
  }
  if (!ours) return;
  // The newest run listed is this one, whatever number it goes by.
  const WorldRun list = UndoWorld::UndoIn(env, {"list", "--format", "json"});
  ASSERT_EQ(list.status, 0) << list.reason;
  const nlohmann::json doc = nlohmann::json::parse(list.out);
  const std::string run = std::to_string(doc["rows"][0]["run"].get<long>());
  const WorldRun restore = UndoWorld::UndoIn(env, {"restore", run});
  EXPECT_EQ(restore.status, 0) << restore.reason;
  EXPECT_TRUE(WholeFile(env, "SFUSERS.DAT") == before) << "not given back";
}

}  // namespace kelvor
