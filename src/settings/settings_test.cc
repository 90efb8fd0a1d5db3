#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/testing/fault_env.h"
#include "host/testing/temp_dir.h"

namespace kelvor {
namespace {

std::string DefaultBytes() {
  std::string b("\x01\x00\x01\x00\x01\x00", 6);
  b += "C:\\SF\\WORK\\KELVOR.LOG";
  b.resize(kSettingsSize, '\0');
  return b;
}

TEST(SettingsTest, FirstLoadCreatesTheDefaultsAndAnExistingFileIsNotRewritten) {
  TempDir dir;
  auto env = NewPosixEnv(dir.path());
  SettingsRecord s;
  LoadSettings(*env, &s);
  EXPECT_EQ(dir.Read("KELVOR.DAT"), DefaultBytes());
  EXPECT_EQ(s.replace_stamp, 1);
  EXPECT_EQ(LogPathText(s), "C:\\SF\\WORK\\KELVOR.LOG");

  std::string mine = DefaultBytes();
  mine[0] = 0;
  mine[2] = 2;     // a flag stored as 2 is on and stays 2 in memory
  mine[40] = 'x';  // behind the path's zero byte: kept as it stands
  dir.Write("kelvor.dat", mine);
  ::unlink(dir.File("KELVOR.DAT").c_str());
  SettingsRecord t;
  LoadSettings(*env, &t);
  EXPECT_EQ(dir.Read("kelvor.dat"), mine);
  EXPECT_FALSE(dir.Exists("KELVOR.DAT"));
  EXPECT_EQ(t.replace_stamp, 0);
  EXPECT_EQ(t.direct_screen_writes, 2);
  EXPECT_EQ(EncodeSettings(t), EncodeSettings([&] {
              SettingsRecord r;
              DecodeSettings(reinterpret_cast<const uint8_t*>(mine.data()),
                             mine.size(), &r);
              return r;
            }()));
  std::string saved(reinterpret_cast<const char*>(EncodeSettings(t).data()),
                    kSettingsSize);
  EXPECT_EQ(saved, mine);
}

TEST(SettingsTest, DefaultsKeepTheBytesBehindThePathInHand) {
  TempDir dir;
  auto env = NewPosixEnv(dir.path());
  SettingsRecord s;
  s.log_changes = 7;
  s.log_path[40] = 'x';
  ASSERT_TRUE(LoadSettings(*env, &s).ok());
  std::string want = DefaultBytes();
  want[6 + 40] = 'x';
  EXPECT_EQ(dir.Read("KELVOR.DAT"), want);
  EXPECT_EQ(s.log_changes, 1);
  // Apart from those bytes, they are the defaults a reader is given.
  s.log_path[40] = 0;
  EXPECT_EQ(EncodeSettings(s), EncodeSettings(DefaultSettings()));
}

TEST(SettingsTest, ShortFilesFillOnlyTheBytesTheyHave) {
  TempDir dir;
  auto env = NewPosixEnv(dir.path());
  dir.Write("KELVOR.DAT", std::string("\x01\x00\x00\x00\x01\x00", 6));
  SettingsRecord s;
  LoadSettings(*env, &s);
  EXPECT_EQ(s.replace_stamp, 1);
  EXPECT_EQ(s.direct_screen_writes, 0);
  EXPECT_EQ(s.log_changes, 1);
  EXPECT_EQ(LogPathText(s), "");

  // Three bytes change the first flag and the low byte of the second only.
  SettingsRecord t;
  t.direct_screen_writes = 0x0100;
  SetLogPath(&t, "KEEP");
  dir.Write("KELVOR.DAT", std::string("\x05\x00\x07", 3));
  LoadSettings(*env, &t);
  EXPECT_EQ(t.replace_stamp, 5);
  EXPECT_EQ(t.direct_screen_writes, 0x0107);
  EXPECT_EQ(LogPathText(t), "KEEP");
}

TEST(SettingsTest, APathWithoutItsZeroByteIsItsFiftyBytes) {
  TempDir dir;
  auto env = NewPosixEnv(dir.path());
  std::string b("\x01\x00\x01\x00\x01\x00", 6);
  b += std::string(50, 'P');
  dir.Write("KELVOR.DAT", b);
  SettingsRecord s;
  LoadSettings(*env, &s);
  EXPECT_EQ(LogPathText(s), std::string(50, 'P'));
  SetLogPath(&s, std::string(60, 'Q'));  // at most 49 kept, then the zero
  EXPECT_EQ(LogPathText(s), std::string(49, 'Q'));
}

TEST(SettingsTest, UnreadableAndUnwritableFiles) {
  TempDir dir;
  auto real = NewPosixEnv(dir.path());
  FaultEnv env(real.get());
  env.FailNth("KELVOR.DAT", FileOp::kOpen, 1, EACCES);
  env.FailNth("KELVOR.DAT", FileOp::kOpen, 2, EACCES);
  SettingsRecord s;
  // Neither read nor created: all stays zero, and the caller is told.
  EXPECT_EQ(LoadSettings(env, &s).error(), EACCES);
  EXPECT_EQ(EncodeSettings(s), EncodeSettings(SettingsRecord{}));
  EXPECT_FALSE(dir.Exists("KELVOR.DAT"));

  // Defaults that could not be written, or a file that failed to read, are
  // no settings to run a night with.
  {
    FaultEnv failing(real.get());
    failing.FailNth("KELVOR.DAT", FileOp::kWrite, 1, ENOSPC);
    SettingsRecord d;
    EXPECT_EQ(LoadSettings(failing, &d).error(), ENOSPC);
    EXPECT_EQ(LogPathText(d), kDefaultLogPath);
    EXPECT_TRUE(LoadSettings(*real, &d).ok());  // the short file is there
    FaultEnv unreadable(real.get());
    unreadable.FailNth("KELVOR.DAT", FileOp::kRead, 1, EIO);
    EXPECT_EQ(LoadSettings(unreadable, &d).error(), EIO);
    ::unlink(dir.File("KELVOR.DAT").c_str());
  }

  // A save that cannot open, write or close the file says so.
  for (FileOp op : {FileOp::kOpen, FileOp::kWrite, FileOp::kClose}) {
    FaultEnv failing(real.get());
    failing.FailNth("KELVOR.DAT", op, 1, ENOSPC);
    EXPECT_FALSE(SaveSettings(failing, s).ok()) << static_cast<int>(op);
  }
  EXPECT_TRUE(SaveSettings(*real, s).ok());
  EXPECT_EQ(dir.Read("KELVOR.DAT"), std::string(kSettingsSize, '\0'));

  // A directory by that name can be neither read nor written.
  TempDir other;
  other.MakeDir("KELVOR.DAT");
  auto env2 = NewPosixEnv(other.path());
  SettingsRecord t;
  EXPECT_EQ(LoadSettings(*env2, &t).error(), EISDIR);
  EXPECT_EQ(t.log_changes, 0);
  EXPECT_FALSE(SaveSettings(*env2, t).ok());
}

TEST(SettingsTest, ReadingOnlyNeverCreatesAndTellsAMissingFileApart) {
  TempDir dir;
  auto real = NewPosixEnv(dir.path());
  SettingsRecord s;
  bool found = true;
  ASSERT_TRUE(ReadSettings(*real, &s, &found).ok());
  EXPECT_FALSE(found);
  EXPECT_FALSE(dir.Exists("KELVOR.DAT"));
  EXPECT_EQ(EncodeSettings(s), EncodeSettings(DefaultSettings()));

  // A short file fills what it has of an all-zero record, as at start-up.
  dir.Write("kelvor.dat", std::string("\x00\x00\x01\x00", 4));
  ASSERT_TRUE(ReadSettings(*real, &s, &found).ok());
  EXPECT_TRUE(found);
  EXPECT_EQ(s.replace_stamp, 0);
  EXPECT_EQ(s.direct_screen_writes, 1);
  EXPECT_EQ(s.log_changes, 0);
  EXPECT_EQ(LogPathText(s), "");

  // A file that is there and cannot be opened or read is an error, not the
  // defaults: those would preview a night that will not happen.
  for (FileOp op : {FileOp::kOpen, FileOp::kRead}) {
    FaultEnv failing(real.get());
    failing.FailNth("KELVOR.DAT", op, 1, EACCES);
    SettingsRecord t;
    EXPECT_EQ(ReadSettings(failing, &t, &found).error(), EACCES);
  }
  TempDir other;
  other.MakeDir("KELVOR.DAT");
  EXPECT_EQ(ReadSettings(*NewPosixEnv(other.path()), &s, &found).error(),
            EISDIR);
}

TEST(SettingsTest, ASaveLeavesExactlyTheRecordWhateverTheFileHeld) {
  TempDir dir;
  auto env = NewPosixEnv(dir.path());
  SettingsRecord s;
  s.log_changes = 1;
  SetLogPath(&s, "C:\\LOGS\\K.LOG");
  const auto bytes = EncodeSettings(s);
  const std::string want(bytes.begin(), bytes.end());
  for (size_t size :
       {size_t{0}, size_t{6}, size_t{56}, size_t{57}, size_t{1 << 20}}) {
    dir.Write("KELVOR.DAT", std::string(size, '\x5A'));
    EXPECT_TRUE(SaveSettings(*env, s).ok()) << size;
    EXPECT_EQ(dir.Read("KELVOR.DAT"), want) << size;
  }
}

}  // namespace
}  // namespace kelvor
