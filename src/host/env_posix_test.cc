#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/env.h"
#include "host/testing/temp_dir.h"

namespace kelvor {
namespace {

// A failure names the operation, the host path the DOS name rules gave
// (the case found on disk, the missing parts as spelled) and the errno;
// a file that is not regular is refused in words of its own, but for a
// log, which may be a character device.
TEST(PosixEnvTest, FailuresCarryTheResolvedPathAndTheReason) {
  // Relative names resolve under `dir` and names with a drive letter under `root`, so the path in
  // each expected text shows which of the two was used.
  TempDir dir, root;
  dir.MakeDir("Work");
  dir.Write("Work/kelvor.dat", "x");
  dir.MakeDir("SFUSERS.DAT");
  // With nobody at the other end, a non-blocking open for reading succeeds at once and the pipe is
  // refused by the file type check; an open for writing already fails in open() itself.
  ASSERT_EQ(mkfifo(dir.File("PIPE.DAT").c_str(), 0600), 0);
  std::unique_ptr<Env> env = NewPosixEnv(dir.path(), root.path());
  struct Case {
    const char* name;
    OpenMode mode;
    int error;  // 0: opens
    std::string text;
  } cases[] = {
      {"WORK\\KELVOR.DAT", OpenMode::kRead, 0, ""},
      {"work\\nope\\x.dat", OpenMode::kRead, ENOENT,
       dir.File("Work/nope/x.dat") + ": " + std::strerror(ENOENT)},
      {"C:\\SF\\WORK\\KELVOR.LOG", OpenMode::kAppend, ENOENT,
       root.File("SF/WORK/KELVOR.LOG") + ": " + std::strerror(ENOENT)},
      {"sfusers.dat", OpenMode::kReadWriteExisting, EISDIR,
       dir.File("SFUSERS.DAT") + ": " + std::strerror(EISDIR)},
      {"PIPE.DAT", OpenMode::kRead, EINVAL,
       dir.File("PIPE.DAT") + ": not a regular file"},
      {"PIPE.DAT", OpenMode::kAppend, EINVAL, ""},  // no reader: ENXIO
      {"BAD\x01\x7F.LOG\n", OpenMode::kRead, ENOENT,
       dir.File("BAD??.LOG?") + ": " + std::strerror(ENOENT)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<File> f;
    const IoStatus s = env->Open(k.name, k.mode, &f);
    if (k.error == 0) {
      EXPECT_TRUE(s.ok()) << s.ToString();
      continue;
    }
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.op(), FileOp::kOpen);
    // A case with an empty text checks only that the open failed and was reported as an open; its
    // error number is not compared.
    if (!k.text.empty()) {
      EXPECT_EQ(s.error(), k.error);
      EXPECT_EQ(s.ToString(), k.text);
    }
  }
}

TEST(PosixEnvTest, OnlyTheAppendModesTakeACharacterDevice) {
  std::unique_ptr<Env> env = NewPosixEnv("/tmp", "/");
  std::unique_ptr<File> f;
  // With "/" as the root, the drive letter falls away and the name is matched to /dev/null
  // whatever its case.
  ASSERT_TRUE(env->Open("C:\\DEV\\NULL", OpenMode::kAppend, &f).ok());
  EXPECT_TRUE(f->Append("lines\r\n", 7).ok());
  EXPECT_TRUE(f->Close().ok());
  EXPECT_TRUE(env->Open("/dev/null", OpenMode::kAppendRead, &f).ok());
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWriteExisting}) {
    const IoStatus s = env->Open("/dev/null", mode, &f);
    EXPECT_EQ(s.ToString(), "/dev/null: not a regular file");
  }
}

TEST(PosixEnvTest, AFailedWriteNamesItsFileAndOperation) {
  std::unique_ptr<Env> env = NewPosixEnv("/tmp", "/");
  std::unique_ptr<File> f;
  // This device opens like any character device but answers each write with ENOSPC, so the failure
  // comes from the append and not from the open.
  ASSERT_TRUE(env->Open("/dev/full", OpenMode::kAppend, &f).ok());
  const IoStatus s = f->Append("x", 1);
  EXPECT_EQ(s.op(), FileOp::kAppend);
  EXPECT_EQ(s.error(), ENOSPC);
  EXPECT_EQ(s.ToString(), std::string("/dev/full: ") + std::strerror(ENOSPC));
}

// The names in the folder, so that a temporary file left behind shows.
std::vector<std::string> Entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PosixEnvTest, CreateWholeMakesTheFileWholeOrNotAtAllAndNeverOverAnother) {
  TempDir dir;
  std::unique_ptr<Env> env = NewPosixEnv(dir.path());
  ASSERT_TRUE(env->CreateWhole("kelvor.dat", "whole", 5).ok());
  EXPECT_EQ(dir.Read("kelvor.dat"), "whole");
  // Made as any file the program creates, not private to its owner.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("kelvor.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  // Found under its DOS name: the one there is left as it is.
  const IoStatus again = env->CreateWhole("KELVOR.DAT", "other", 5);
  EXPECT_EQ(again.error(), EEXIST);
  EXPECT_EQ(again.shown_path(), dir.File("kelvor.dat"));
  EXPECT_EQ(dir.Read("kelvor.dat"), "whole");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"kelvor.dat"});

  // No folder to make it in: nothing made, the file named.
  const IoStatus nowhere = env->CreateWhole("NOPE\\X.DAT", "x", 1);
  EXPECT_EQ(nowhere.error(), ENOENT);
  EXPECT_EQ(nowhere.shown_path(), dir.File("NOPE/X.DAT"));

  // A disk that fills up while the bytes go in: a child under a file-size
  // limit, where writes fail as on a full disk (SIGXFSZ ignored, EFBIG).
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit r = {3, 3};
    ::setrlimit(RLIMIT_FSIZE, &r);
    const IoStatus s = env->CreateWhole("NEW.DAT", "whole", 5);
    ::_exit(s.error() == EFBIG && s.op() == FileOp::kWrite &&
                    s.shown_path() == dir.File("NEW.DAT")
                ? 0
                : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"kelvor.dat"});
}

// One walking run at a time: a second lock fails at once, whether another
// night, a sysop's flock(1) or another program's fcntl lock holds the file.
// A read-only tool asks about the night's lock and takes none (see
// ProbeLock).
TEST(PosixEnvTest, TheRunLockAndItsProbe) {
  TempDir dir;
  dir.Write("KELVOR.DAT", "settings");
  std::unique_ptr<Env> env = NewPosixEnv(dir.path());
  bool held = true;
  ASSERT_TRUE(env->ProbeLock("kelvor.dat", &held).ok());
  EXPECT_FALSE(held);

  std::unique_ptr<FileLock> night, second;
  ASSERT_TRUE(env->LockFile("KELVOR.DAT", &night).ok());
  ASSERT_TRUE(env->ProbeLock("KELVOR.DAT", &held).ok());
  EXPECT_TRUE(held);
  EXPECT_EQ(env->LockFile("KELVOR.DAT", &second).error(), EWOULDBLOCK);
  night.reset();
  ASSERT_TRUE(env->ProbeLock("KELVOR.DAT", &held).ok());
  EXPECT_FALSE(held);

  // A sysop's flock(1), and another program's write lock, keep it out too.
  const int fd = ::open(dir.File("KELVOR.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(env->LockFile("KELVOR.DAT", &second).error(), EWOULDBLOCK);
  ::flock(fd, LOCK_UN);
  struct flock foreign = {};
  foreign.l_type = F_WRLCK;
  foreign.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &foreign), 0);
  EXPECT_EQ(env->LockFile("KELVOR.DAT", &second).error(), EWOULDBLOCK);
  ::close(fd);
  EXPECT_TRUE(env->LockFile("KELVOR.DAT", &second).ok());

  EXPECT_EQ(env->ProbeLock("NONE.DAT", &held).error(), ENOENT);
}

TEST(IoStatusTest, ShownPathKeepsTheLineOneLine) {
  EXPECT_EQ(ShownPath("./SFUSERS.DAT"), "SFUSERS.DAT");
  // The tab, the escape and the delete byte each become "?", which leaves "[2J" as harmless text;
  // the two bytes of a UTF-8 letter pass unchanged.
  EXPECT_EQ(ShownPath("/bbs/a\tb\x1b[2J\x7f\xc3\xa9"), "/bbs/a?b?[2J?\xc3\xa9");
  EXPECT_EQ(IoStatus::Ok().ToString(), "OK");
  EXPECT_EQ(IoStatus::Error(EIO).ToString(), std::strerror(EIO));
  // An error built from errno 0 is stored as -1, so it keeps a nonzero number.
  EXPECT_EQ(IoStatus::Error(0).error(), -1);
  EXPECT_EQ(IoStatus::Error(ENOSPC, FileOp::kWrite, "./KELVOR.DAT")
                .ToString("not saved"),
            std::string("KELVOR.DAT: not saved: ") + std::strerror(ENOSPC));
  // Without a path the line starts at the caller's phrase, with no stray separator before it.
  EXPECT_EQ(IoStatus::Error(EIO, FileOp::kRead).ToString("read failed"),
            std::string("read failed: ") + std::strerror(EIO));
}

}  // namespace
}  // namespace kelvor
