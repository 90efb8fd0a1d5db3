#include "undo/testing/undo_world.h"

#include "cli/testing/context_run.h"
#include "console/testing/fake_console.h"
#include "control/dispatch.h"
#include "control/program.h"
#include "control/testing/traced_run.h"
#include "journal/journal_format.h"
#include "settings/settings.h"
#include "undo/undo.h"

namespace kelvor {
namespace {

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

std::string UndoWorld::File(const std::string& name) const {
  const std::string* bytes = mem_.GetFile(name);
  return bytes == nullptr ? std::string() : *bytes;
}

bool UndoWorld::Exists(const std::string& name) const {
  return mem_.GetFile(name) != nullptr;
}

}  // namespace kelvor
