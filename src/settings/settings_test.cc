#include "settings/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "host/testing/env_wrapper.h"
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

  // Defaults that could not be written leave no file behind, and a file
  // that failed to read is reported: neither is settings for a night.
  {
    FaultEnv failing(real.get());
    failing.FailNth("KELVOR.DAT", FileOp::kWrite, 1, ENOSPC);
    SettingsRecord d;
    EXPECT_EQ(LoadSettings(failing, &d).error(), ENOSPC);
    EXPECT_EQ(LogPathText(d), kDefaultLogPath);
    EXPECT_FALSE(dir.Exists("KELVOR.DAT"));
    EXPECT_TRUE(LoadSettings(*real, &d).ok());
    EXPECT_EQ(dir.Read("KELVOR.DAT"), DefaultBytes());
    FaultEnv unreadable(real.get());
    unreadable.FailNth("KELVOR.DAT", FileOp::kRead, 1, EIO);
    EXPECT_EQ(LoadSettings(unreadable, &d).error(), EIO);
  }

  // A save that cannot open, write, cut or close the file says so, and
  // never leaves the file shorter than it was.
  const std::string old = std::string(57, 'Z');
  const auto record = EncodeSettings(s);
  const std::string saved(record.begin(), record.end());
  for (FileOp op :
       {FileOp::kOpen, FileOp::kWrite, FileOp::kTruncate, FileOp::kClose}) {
    SCOPED_TRACE(FileOpName(op));
    dir.Write("KELVOR.DAT", old);
    FaultEnv failing(real.get());
    failing.FailNth("KELVOR.DAT", op, 1, ENOSPC);
    EXPECT_EQ(SaveSettings(failing, s).error(), ENOSPC);
    const std::string after = dir.Read("KELVOR.DAT");
    if (op == FileOp::kOpen || op == FileOp::kWrite) {
      EXPECT_EQ(after, old);
    } else if (op == FileOp::kTruncate) {
      EXPECT_EQ(after, saved + "Z");
    } else {
      EXPECT_EQ(after, saved);
    }
  }
  // A save with no file to write over makes it whole or not at all.
  ::unlink(dir.File("KELVOR.DAT").c_str());
  for (FileOp op : {FileOp::kOpen, FileOp::kWrite}) {
    FaultEnv failing(real.get());
    // The first open finds no file; the second is the create's.
    failing.FailNth("KELVOR.DAT", op, op == FileOp::kOpen ? 2 : 1, ENOSPC);
    EXPECT_EQ(SaveSettings(failing, s).error(), ENOSPC) << FileOpName(op);
    EXPECT_FALSE(dir.Exists("KELVOR.DAT"));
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

// Another start makes the file between this one's open and its create: the
// file that is there wins, and is read or saved over as any other.
class CreatedMeanwhileEnv : public EnvWrapper {
 public:
  CreatedMeanwhileEnv(Env* base, std::string other)
      : EnvWrapper(base), other_(std::move(other)) {}
  IoStatus CreateWhole(const std::string& dos_name, const void* data,
                       size_t n) override {
    EnvWrapper::CreateWhole(dos_name, other_.data(), other_.size());
    return EnvWrapper::CreateWhole(dos_name, data, n);
  }

 private:
  std::string other_;
};

TEST(SettingsTest, AFileMadeMeanwhileByAnotherStartIsTheOneUsed) {
  std::string other = DefaultBytes();
  other[0] = 0;  // renewal off: not the defaults this start would write
  other.resize(20);
  TempDir dir;
  auto real = NewPosixEnv(dir.path());
  CreatedMeanwhileEnv env(real.get(), other);
  SettingsRecord s;
  EXPECT_TRUE(LoadSettings(env, &s).ok());
  EXPECT_EQ(dir.Read("KELVOR.DAT"), other);
  EXPECT_EQ(s.replace_stamp, 0);
  EXPECT_EQ(s.log_changes, 1);
  // Read as a 20-byte file reads over the record as it stood, not over the
  // defaults this start would have written.
  EXPECT_EQ(LogPathText(s), "C:\\SF\\WORK\\KEL");

  ::unlink(dir.File("KELVOR.DAT").c_str());
  SettingsRecord mine = DefaultSettings();
  SetLogPath(&mine, "MINE.LOG");
  EXPECT_TRUE(SaveSettings(env, mine).ok());
  const auto bytes = EncodeSettings(mine);
  EXPECT_EQ(dir.Read("KELVOR.DAT"), std::string(bytes.begin(), bytes.end()));
}

// The disk fills up as the settings are written: a child process under a
// file-size limit, so that writes fail as on a full disk (with SIGXFSZ
// ignored, EFBIG) while the test itself writes freely.
int UnderSizeLimit(rlim_t limit, const std::function<IoStatus()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit r = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::_exit(work().error() == EFBIG ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SettingsTest, AFullDiskLeavesNoFileAtFirstStartAndTheOldOneAtASave) {
  TempDir dir;
  auto env = NewPosixEnv(dir.path());
  SettingsRecord s;
  EXPECT_EQ(UnderSizeLimit(20, [&] { return LoadSettings(*env, &s); }), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            0);

  const std::string old(1000, 'Z');
  dir.Write("KELVOR.DAT", old);
  EXPECT_EQ(UnderSizeLimit(20, [&] { return SaveSettings(*env, s); }), 0);
  const std::string after = dir.Read("KELVOR.DAT");
  EXPECT_EQ(after.size(), old.size());
}

}  // namespace
}  // namespace kelvor
