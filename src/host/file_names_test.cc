#include "host/file_names.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/testing/temp_dir.h"

namespace kelvor {
namespace {

// Base and root are separate directories, so each expected path also shows where the name started:
// "bbs\logs\maint.log" keeps its spelling because only the root has a "bbs".
TEST(ResolveDosNameTest, CaseSeparatorsAndDriveLetter) {
  TempDir base, root;
  base.Write("sfusers.dat", "");
  base.Write("Kelvor.Dat", "");
  root.MakeDir("bbs/Logs");
  root.Write("bbs/Logs/maint.log", "");

  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"SFUSERS.DAT", base.File("sfusers.dat")},
      {"KELVOR.DAT", base.File("Kelvor.Dat")},
      // Missing files keep the spelling given.
      {"NEW.LOG", base.File("NEW.LOG")},
      {"C:\\BBS\\LOGS\\MAINT.LOG", root.File("bbs/Logs/maint.log")},
      {"c:/bbs/logs/MAINT.log", root.File("bbs/Logs/maint.log")},
      {"\\BBS\\LOGS\\MAINT.LOG", root.File("bbs/Logs/maint.log")},
      {"C:\\BBS\\\\LOGS\\NEW.LOG", root.File("bbs/Logs/NEW.LOG")},
      {"C:\\NOPE\\X.LOG", root.File("NOPE/X.LOG")},
      {"bbs\\logs\\maint.log", base.File("bbs/logs/maint.log")},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ResolveDosName(k.dos, base.path(), root.path()), k.host) << k.dos;
  }
}

// The three files differ only in letter case, so this needs a case-sensitive file system;
// elsewhere they would be one file. The root given is "/", which plays no part, as no name here
// has a drive letter or leading separator.
TEST(ResolveDosNameTest, ExactSpellingWinsOverOtherCases) {
  TempDir base;
  base.Write("KELVOR.DAT", "upper");
  base.Write("kelvor.dat", "lower");
  base.Write("Kelvor.dat", "mixed");
  EXPECT_EQ(ResolveDosName("kelvor.dat", base.path(), "/"),
            base.File("kelvor.dat"));
  EXPECT_EQ(ResolveDosName("KELVOR.DAT", base.path(), "/"),
            base.File("KELVOR.DAT"));
  // No exact match: the first in name order, the same every time.
  EXPECT_EQ(ResolveDosName("KELVOR.dat", base.path(), "/"),
            base.File("KELVOR.DAT"));
}

// Works in `dir` with $PWD as given (unset for nullptr) for its lifetime,
// then puts both back.
class WorkingIn {
 public:
  WorkingIn(const std::string& dir, const char* pwd) {
    char old[PATH_MAX];
    EXPECT_NE(getcwd(old, sizeof old), nullptr);
    old_dir_ = old;
    if (const char* p = std::getenv("PWD")) old_pwd_ = p;
    EXPECT_EQ(chdir(dir.c_str()), 0);
    if (pwd != nullptr) {
      setenv("PWD", pwd, 1);
    } else {
      unsetenv("PWD");
    }
  }
  ~WorkingIn() {
    EXPECT_EQ(chdir(old_dir_.c_str()), 0);
    setenv("PWD", old_pwd_.c_str(), 1);
  }

 private:
  std::string old_dir_;
  std::string old_pwd_;
};

TEST(AbsoluteHostPathTest, RelativePathsStartWhereTheShellSaysItIs) {
  TempDir d;
  d.MakeDir("srv/one");
  ASSERT_EQ(symlink(d.File("srv/one").c_str(), d.File("one").c_str()), 0);
  char real[PATH_MAX];
  ASSERT_NE(realpath(d.File("srv/one").c_str(), real), nullptr);
  const std::string link = d.File("one");
  const std::string physical = real;

  {
    // The folder the sysop went to through a link is named as they named
    // it; the parts of the path are cleaned, not looked up.
    WorkingIn in(link, link.c_str());
    EXPECT_EQ(AbsoluteHostPath("SFUSERS.DAT"), link + "/SFUSERS.DAT");
    EXPECT_EQ(AbsoluteHostPath("./LOGS/./NEW//KELVOR.LOG"),
              link + "/LOGS/NEW/KELVOR.LOG");
    EXPECT_EQ(AbsoluteHostPath("../KELVOR.LOG"), link + "/../KELVOR.LOG");
    EXPECT_EQ(AbsoluteHostPath("/bbs//one/./SFUSERS.DAT"),
              "/bbs/one/SFUSERS.DAT");
    EXPECT_EQ(AbsoluteHostPath("/"), "/");
  }
  // A $PWD that is not this folder, or not plainly spelled, or none: the
  // system's name for it.
  const std::string dotted = link + "/../one";
  for (const char* pwd :
       {d.path().c_str(), dotted.c_str(), static_cast<const char*>(nullptr)}) {
    WorkingIn in(link, pwd);
    EXPECT_EQ(AbsoluteHostPath("SFUSERS.DAT"), physical + "/SFUSERS.DAT")
        << (pwd != nullptr ? pwd : "(unset)");
  }
}

}  // namespace
}  // namespace kelvor
