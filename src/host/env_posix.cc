#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "host/env.h"
#include "host/fd_write.h"
#include "host/file_names.h"
#include "host/stop_signal.h"

namespace kelvor {
namespace {

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    char* p = static_cast<char*>(buf);
    while (done < n) {
      const ssize_t r =
          ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return IoStatus::Error(errno, FileOp::kRead, path_);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return IoStatus::Ok();
  }

  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    return Status(WriteAllAt(fd_, offset, buf, n), FileOp::kWrite);
  }

  IoStatus Append(const void* buf, size_t n) override {
    return Status(WriteAll(fd_, buf, n), FileOp::kAppend);
  }

  IoStatus Size(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      return IoStatus::Error(errno, FileOp::kSize, path_);
    }
    *size = static_cast<uint64_t>(st.st_size);
    return IoStatus::Ok();
  }

  // Hands the descriptor over; the file no longer closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  IoStatus Close() override {
    if (fd_ < 0) return IoStatus::Ok();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      return IoStatus::Error(errno, FileOp::kClose, path_);
    }
    return IoStatus::Ok();
  }

 private:
  IoStatus Status(int error, FileOp op) const {
    return error == 0 ? IoStatus::Ok() : IoStatus::Error(error, op, path_);
  }

  int fd_;
  std::string path_;  // as resolved, for the diagnostics
};

class PosixLock : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }  // and with it the lock
  PosixLock(const PosixLock&) = delete;
  PosixLock& operator=(const PosixLock&) = delete;

 private:
  int fd_;
};

bool Appends(OpenMode mode) {
  return mode == OpenMode::kAppend || mode == OpenMode::kAppendRead;
}

class PosixEnv : public Env {
 public:
  PosixEnv(std::string base_dir, std::string root_dir)
      : base_dir_(std::move(base_dir)), root_dir_(std::move(root_dir)) {}

  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override {
    const std::string path = ResolveDosName(dos_name, base_dir_, root_dir_);
    // Non-blocking so that a named pipe or device spelled like one of our
    // files cannot hang the open; such files are refused below, and the
    // flag means nothing to a regular file.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
      case OpenMode::kRead:
        flags |= O_RDONLY;
        break;
      case OpenMode::kCreateTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
      case OpenMode::kReadWriteExisting:
        flags |= O_RDWR;
        break;
      case OpenMode::kAppend:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
      case OpenMode::kAppendRead:
        flags |= O_RDWR | O_CREAT | O_APPEND;
        break;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return IoStatus::Error(errno, FileOp::kOpen, path);
    // Records are read from regular files only: a directory or a device
    // opened by name would be read as garbage or block the run. A log is
    // only appended to, so a character device (/dev/null) serves as one.
    struct stat st;
    IoStatus refused;
    if (::fstat(fd, &st) != 0) {
      refused = IoStatus::Error(errno, FileOp::kOpen, path);
    } else if (S_ISDIR(st.st_mode)) {
      refused = IoStatus::Error(EISDIR, FileOp::kOpen, path);
    } else if (!S_ISREG(st.st_mode) &&
               !(S_ISCHR(st.st_mode) && Appends(mode))) {
      refused = IoStatus::Refused(EINVAL, "not a regular file", path);
    }
    if (!refused.ok()) {
      ::close(fd);
      return refused;
    }
    *file = std::make_unique<PosixFile>(fd, path);
    return IoStatus::Ok();
  }

  IoStatus LockFile(const std::string& dos_name,
                    std::unique_ptr<FileLock>* lock) override {
    std::unique_ptr<File> opened;
    IoStatus s = Open(dos_name, OpenMode::kRead, &opened);
    if (!s.ok()) return s;
    // flock, not fcntl: its lock belongs to this open of the file, so
    // closing some other descriptor of the same file does not drop it.
    const int fd = static_cast<PosixFile&>(*opened).Release();
    int r;
    do {
      r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      const int err = errno;
      ::close(fd);
      return IoStatus::Error(err, FileOp::kLock,
                             ResolveDosName(dos_name, base_dir_, root_dir_));
    }
    *lock = std::make_unique<PosixLock>(fd);
    return IoStatus::Ok();
  }

  IoStatus Rename(const std::string& from_dos, const std::string& to_dos,
                  RenameMode mode) override {
    const std::string from = ResolveDosName(from_dos, base_dir_, root_dir_);
    const std::string to = ResolveDosName(to_dos, base_dir_, root_dir_);
    if (mode == RenameMode::kReplace) {
      if (::rename(from.c_str(), to.c_str()) != 0) {
        return IoStatus::Error(errno, FileOp::kRename, to);
      }
      return IoStatus::Ok();
    }
    // link fails where `to` exists, so nothing there is ever lost; the old
    // name goes only once the new one stands.
    if (::link(from.c_str(), to.c_str()) != 0) {
      return IoStatus::Error(errno, FileOp::kRename, to);
    }
    if (::unlink(from.c_str()) != 0) {
      return IoStatus::Error(errno, FileOp::kRename, from);
    }
    return IoStatus::Ok();
  }

  ClockReading Now() override {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    ClockReading r;
    r.year = tm.tm_year + 1900;
    r.month = tm.tm_mon + 1;
    r.day = tm.tm_mday;
    r.hour = tm.tm_hour;
    r.minute = tm.tm_min;
    r.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second
    return r;
  }

  bool StopRequested() override { return StopSignalled(); }

 private:
  std::string base_dir_;
  std::string root_dir_;
};

}  // namespace

std::unique_ptr<Env> NewPosixEnv(std::string base_dir, std::string root_dir) {
  return std::make_unique<PosixEnv>(std::move(base_dir), std::move(root_dir));
}

}  // namespace kelvor
