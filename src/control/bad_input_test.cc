// Settings files of odd sizes and contents, as a whole run reads them: the
// flags and the log path that a nightly run then acts on, and the file
// itself left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/testing/fake_console.h"
#include "control/dispatch.h"
#include "host/file_names.h"
#include "host/testing/mem_env.h"
#include "userfile/user_record.h"

namespace kelvor {
namespace {

std::string Flags(uint16_t replace, uint16_t direct, uint16_t log) {
  std::string b;
  for (uint16_t v : {replace, direct, log}) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  }
  return b;
}

// Flags, then the path and zero bytes up to `size` bytes in all.
std::string Settings(const std::string& flags, const std::string& path,
                     size_t size) {
  std::string b = flags + path;
  b.resize(size, '\0');
  return b;
}

// One level-20 user stamped 1 February 1993.
std::string OneLapsedUser() {
  UserRecord r;
  r.bytes.fill(0xAA);
  r.bytes[0] = 5;
  std::memcpy(&r.bytes[1], "Alice", 5);
  SetSecurityLevel(&r, 20);
  SetStamp(&r, DateStamp{0, (13 << 9) | (2 << 5) | 1});
  return std::string(r.bytes.begin(), r.bytes.end());
}

TEST(BadInputTest, SettingsFilesOfOddSizesDriveTheRunAsRead) {
  const std::string p49(49, 'P');
  const std::string p50(50, 'Q');
  std::string huge = Settings(Flags(1, 1, 1), "BIG.LOG", kSettingsSize);
  huge.resize(1024 * 1024, '\xFF');
  struct Case {
    const char* what;
    std::string file;
    bool restamp;     // else cleared
    std::string log;  // "" for none
  } cases[] = {
      {"flags only", Flags(1, 0, 1), true, ""},
      {"55 bytes", Settings(Flags(0, 0, 1), p49, 55), false, p49},
      {"57 bytes", Settings(Flags(1, 0, 1), "A.LOG", 56) + "X", true, "A.LOG"},
      {"1 MiB", huge, true, "BIG.LOG"},
      {"path without zero", Flags(1, 0, 1) + p50, true, p50},
      {"flags high byte only", Settings(Flags(0x0100, 0, 0xFF00), "H.LOG", 56),
       true, "H.LOG"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MemEnv env;
    env.SetFile("KELVOR.DAT", k.file);
    env.SetFile("SFUSERS.DAT", OneLapsedUser());
    FakeConsole f;
    Program p;
    p.env = &env;
    p.console = &f.console;
    EXPECT_EQ(RunProgram(p, {"20", "10", "30"}), kExitOk);

    EXPECT_EQ(*env.GetFile("KELVOR.DAT"), k.file);
    UserRecord after;
    const std::string* users = env.GetFile("SFUSERS.DAT");
    ASSERT_EQ(users->size(), static_cast<size_t>(kUserRecordSize));
    std::memcpy(after.bytes.data(), users->data(), kUserRecordSize);
    EXPECT_EQ(SecurityLevel(after), 10);
    EXPECT_EQ(GetStamp(after).date != 0, k.restamp);
    if (k.log.empty()) {
      EXPECT_EQ(env.GetFile(kDefaultLogPath), nullptr);
    } else {
      const std::string* log = env.GetFile(k.log);
      ASSERT_NE(log, nullptr);
      EXPECT_NE(log->find(" #1 Alice"), std::string::npos);
    }
  }
  // Logging off with a path: the log is created, and nothing is written.
  MemEnv env;
  env.SetFile("KELVOR.DAT", Settings(Flags(1, 0, 0), "OFF.LOG", 56));
  env.SetFile("SFUSERS.DAT", OneLapsedUser());
  FakeConsole f;
  Program p;
  p.env = &env;
  p.console = &f.console;
  EXPECT_EQ(RunProgram(p, {"20", "10", "30"}), kExitOk);
  ASSERT_NE(env.GetFile("OFF.LOG"), nullptr);
  EXPECT_EQ(*env.GetFile("OFF.LOG"), "");
}

// A file shorter than the three switches holds no settings: the night
// stops before anything is opened, naming the size; the menu and the
// utility go on with what it has, as with any short file.
TEST(BadInputTest, SettingsShorterThanTheSwitchesStopOnlyTheNight) {
  const std::string flags = Flags(1, 1, 1);
  for (size_t n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    const std::string file = flags.substr(0, n);
    for (const char* mode : {"night", "UTILITY", "CONFIG"}) {
      SCOPED_TRACE(mode);
      MemEnv env;
      env.SetFile("KELVOR.DAT", file);
      env.SetFile("SFUSERS.DAT", OneLapsedUser());
      FakeConsole f;
      Program p;
      p.env = &env;
      p.console = &f.console;
      if (std::string(mode) == "night") {
        EXPECT_EQ(RunProgram(p, {"20", "10", "30"}), kExitFailure);
        EXPECT_EQ(RowText(f.console.screen, 1, 1, 49),
                  "Error Opening KELVOR.DAT; Or Could Not Locate It.");
        EXPECT_EQ(p.diag.reason(),
                  AbsoluteHostPath("KELVOR.DAT") + ": holds no settings (" +
                      std::to_string(n) + (n == 1 ? " byte)" : " bytes)"));
        EXPECT_EQ(*env.GetFile("SFUSERS.DAT"), OneLapsedUser());
        EXPECT_EQ(env.GetFile(kDefaultLogPath), nullptr);
      } else if (std::string(mode) == "UTILITY") {
        f.keys = ScriptedKeys::FromText("Y20\r");
        EXPECT_EQ(RunProgram(p, {"UTILITY"}), kExitOk) << p.diag.reason();
        EXPECT_NE(*env.GetFile("SFUSERS.DAT"), OneLapsedUser());
      } else {
        f.keys = ScriptedKeys::FromText("Q");
        EXPECT_EQ(RunProgram(p, {"CONFIG"}), kExitOk) << p.diag.reason();
      }
      EXPECT_EQ(*env.GetFile("KELVOR.DAT"), file);
    }
  }
}

// A name whose length byte reaches over the level (offsets 114 and 115) is
// logged as it was read, before the run changed the level under it.
TEST(BadInputTest, ALongNameIsLoggedAsReadNotAsRewritten) {
  UserRecord r;
  r.bytes[0] = 120;
  std::memset(&r.bytes[1], 'N', 113);
  SetSecurityLevel(&r, 20);  // name bytes 114 and 115: "\x14\0"
  MemEnv env;
  env.SetFile("KELVOR.DAT", Settings(Flags(0, 0, 1), "A.LOG", 56));
  env.SetFile("SFUSERS.DAT", std::string(r.bytes.begin(), r.bytes.end()));
  FakeConsole f;
  Program p;
  p.env = &env;
  p.console = &f.console;
  // To level 0x4141: the rewritten record's name would read "...NNNAA".
  ASSERT_EQ(RunProgram(p, {"20", "16705", "0"}), kExitOk);
  const std::string want = "\xFE #1 " + std::string(113, 'N') +
                           "? Security Lowered To 16705 From 20";
  EXPECT_NE(env.GetFile("A.LOG")->find(want), std::string::npos)
      << *env.GetFile("A.LOG");
}

}  // namespace
}  // namespace kelvor
