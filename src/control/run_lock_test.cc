#include "control/run_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/fake_console.h"
#include "control/dispatch.h"
#include "control/program.h"
#include "control/testing/night_walk_fixture.h"
#include "host/exit_status.h"
#include "host/testing/env_wrapper.h"
#include "host/testing/temp_dir.h"

namespace kelvor {
namespace {

struct Second {
  int status = -1;
  std::string reason;
  std::string row1;
};

// A run of the real program over `dir` with its own Env, as another
// process would make it.
Second RunBeside(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& keys) {
  std::unique_ptr<Env> env = NewPosixEnv(dir.path());
  FakeConsole fake;
  fake.keys = ScriptedKeys::FromText(keys);
  Program p;
  p.env = env.get();
  p.console = &fake.console;
  Second s;
  s.status = RunProgram(p, args);
  s.reason = p.diag.reason();
  s.row1 = RowText(fake.console.screen, 1, 1, 43);
  return s;
}

// Starts the other runs once the first one is under way: at its first read
// of the user file.
class StartOthersEnv : public EnvWrapper {
 public:
  StartOthersEnv(Env* base, const TempDir* dir) : EnvWrapper(base), dir_(dir) {}
  IoStatus Open(const std::string& name, OpenMode mode,
                std::unique_ptr<File>* file) override {
    IoStatus s = EnvWrapper::Open(name, mode, file);
    if (s.ok() && name == kUsers && !started_) {
      started_ = true;
      night = RunBeside(*dir_, {"20", "10", "30"}, "");
      utility = RunBeside(*dir_, {"UTILITY"}, "Y20\r");
      menu = RunBeside(*dir_, {"CONFIG"}, "Q");
    }
    return s;
  }
  Second night, utility, menu;

 private:
  const TempDir* dir_;
  bool started_ = false;
};

TEST(RunLockTest, ASecondWalkingRunEndsAtOnceAndNothingIsDoneTwice) {
  TempDir dir;
  for (const auto& [name, bytes] : NightFiles()) dir.Write(name, bytes);
  const std::string users_before = dir.Read(kUsers);
  std::unique_ptr<Env> real = NewPosixEnv(dir.path());
  StartOthersEnv env(real.get(), &dir);
  FakeConsole fake;
  Program p;
  p.env = &env;
  p.console = &fake.console;
  EXPECT_EQ(RunProgram(p, {"20", "10", "30"}), kExitOk);
  EXPECT_EQ(p.diag.reason(), "");

  for (const Second* s : {&env.night, &env.utility}) {
    EXPECT_EQ(s->status, kExitFailure);
    EXPECT_EQ(s->row1, "KELVOR Is Already Running; Try Again Later.");
    // The folder named whole: a crontab may run several boards.
    EXPECT_EQ(s->reason, "another kelvor is running in " + dir.path() +
                             " (KELVOR.DAT is locked)");
  }
  // The menu walks nothing and takes no lock.
  EXPECT_EQ(env.menu.status, kExitOk);
  EXPECT_EQ(env.menu.reason, "");

  // One header, and every lowered user once: with today's clock every
  // user at level 20 is lapsed, two in three of them.
  const std::string log = dir.Read(kLog);
  long lowered = 0;
  LogLinesBefore(log, 1 << 30, &lowered);
  EXPECT_EQ(lowered, kNightAtLevel20);
  EXPECT_EQ(log.find(" Maint Ran"), log.rfind(" Maint Ran"));
  EXPECT_NE(dir.Read(kUsers), users_before);

  // Once the run is over, the lock is free again.
  EXPECT_EQ(RunBeside(dir, {"UTILITY"}, "N").status, kExitOk);
}

}  // namespace
}  // namespace kelvor
