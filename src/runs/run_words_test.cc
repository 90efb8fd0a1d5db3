#include "runs/run_words.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "host/testing/fault_env.h"
#include "host/testing/mem_env.h"
#include "settings/settings.h"

namespace kelvor {
namespace {

// Only another run's lock refuses a run: a settings file that is not there,
// or a lock the host cannot give for some other reason, lets it go on.
TEST(RunWordsTest, OnlyAnotherRunsLockRefusesTheFolder) {
  MemEnv mem;
  std::unique_ptr<FileLock> first, second;
  IoStatus s;
  EXPECT_TRUE(TakeFolderLock(mem, &first, &s));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(s.error(), ENOENT);

  mem.SetFile(kSettingsFileName, "");
  ASSERT_TRUE(TakeFolderLock(mem, &first, &s));
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(TakeFolderLock(mem, &second, &s));
  EXPECT_EQ(second, nullptr);
  first.reset();
  EXPECT_TRUE(TakeFolderLock(mem, &second, &s));
  EXPECT_NE(second, nullptr);
  second.reset();

  FaultEnv env(&mem);
  env.FailNth(kSettingsFileName, FileOp::kLock, 1, ENOLCK);
  EXPECT_TRUE(TakeFolderLock(env, &first, &s));
  EXPECT_EQ(s.error(), ENOLCK);
}

TEST(RunWordsTest, TheLockedFolderIsNamedFromTheSettingsPath) {
  const struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"KELVOR.DAT", "another kelvor is running here (KELVOR.DAT is locked)"},
      {"/KELVOR.DAT", "another kelvor is running in / (KELVOR.DAT is locked)"},
      {"/sf/work/KELVOR.DAT",
       "another kelvor is running in /sf/work (KELVOR.DAT is locked)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnotherKelvorRunning(c.path), c.line) << c.path;
  }
}

}  // namespace
}  // namespace kelvor
