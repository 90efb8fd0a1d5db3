/*
 * Runs ResolveDosName against real scratch directories, since its answers depend on the entries
 * found on disk.
 */
#include "host/file_names.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kelvor
