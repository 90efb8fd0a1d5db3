#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "host/env.h"
#include "host/fd_write.h"
#include "host/file_names.h"
#include "host/mapped_store_posix.h"
#include "host/stop_signal.h"

namespace kelvor {
namespace {

// A failure names the file by its absolute path (the diagnostics' line says
// which board's file failed); the name is made only when something failed.
IoStatus Failed(int error, FileOp op, const std::string& path) {
  return IoStatus::Error(error, op, AbsoluteHostPath(path));
}

// flock without waiting, `how` LOCK_EX or LOCK_SH; 0 or -1 with errno.
int TryLock(int fd, int how) {
  int r;
  do {
    r = ::flock(fd, how | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r;
}

// An open-file-description lock of the whole file without waiting: 0, or
// the errno.
int OfdLock(int fd, int command, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;  // from byte 0 to the end, however it grows
  int r;
  do {
    r = ::fcntl(fd, command, &lock);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

// KELVOR's own files get these bits whatever the umask adds: a journal made
// group-writable by a umask of 002 would not be trusted by the next night.
constexpr mode_t kOwnFileMode = 0644;

// fdatasync: the data and the size that reads depend on, not the times.
// 0 or the errno.
int SyncData(int fd) {
  int r;
  do {
    r = ::fdatasync(fd);
  } while (r != 0 && errno == EINTR);
  // A log sent to a device (/dev/null) has nothing to put on a disk.
  if (r != 0 && errno == EINVAL) return 0;
  return r == 0 ? 0 : errno;
}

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
        return Failed(errno, FileOp::kRead, path_);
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

  IoStatus WriteInPlace(uint64_t offset, const void* buf, size_t n) override {
    bool past_end = false;
    const int error = store_.Store(fd_, offset, buf, n, &past_end);
    if (error != 0) return Failed(error, FileOp::kWrite, path_);
    return past_end ? NoLongerWhole() : IoStatus::Ok();
  }

  IoStatus Append(const void* buf, size_t n) override {
    return Status(WriteAll(fd_, buf, n), FileOp::kAppend);
  }

  // The end found by a seek, not by fstat: the size is asked before every
  // record write, and fstat cost a night with many changes about twice its
  // time where a seek costs next to nothing. Every read and write here
  // gives its own offset (or appends), so the position it moves is never
  // used.
  IoStatus Size(uint64_t* size) override {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return Failed(errno, FileOp::kSize, path_);
    *size = static_cast<uint64_t>(end);
    return IoStatus::Ok();
  }

  IoStatus Truncate(uint64_t size) override {
    int r;
    do {
      r = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (r != 0 && errno == EINTR);
    return r == 0 ? IoStatus::Ok() : Failed(errno, FileOp::kTruncate, path_);
  }

  IoStatus Sync() override { return Status(SyncData(fd_), FileOp::kSync); }

  // Hands the descriptor over; the file no longer closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

  IoStatus Close() override {
    store_.Unmap();
    if (fd_ < 0) return IoStatus::Ok();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      return Failed(errno, FileOp::kClose, path_);
    }
    return IoStatus::Ok();
  }

 private:
  IoStatus Status(int error, FileOp op) const {
    return error == 0 ? IoStatus::Ok() : Failed(error, op, path_);
  }

  int fd_;
  std::string path_;   // as resolved, for the diagnostics
  MappedStore store_;  // the window records are stored through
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

// A file made under a temporary name, removed by its destructor: once
// linked into place the file lives on under its real name, and on every
// other way out nothing of it is left.
class TempName {
 public:
  explicit TempName(std::string path) : path_(std::move(path)) {}
  ~TempName() { ::unlink(path_.c_str()); }
  TempName(const TempName&) = delete;
  TempName& operator=(const TempName&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Opens a new file beside `path` under a name nobody else uses, so that two
// first starts at once, or the leftover of a killed one, cannot meet there.
// -1 with errno set when none could be made.
int OpenTempBeside(const std::string& path, std::string* temp) {
  const size_t slash = path.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string leaf =
      slash == std::string::npos ? path : path.substr(slash + 1);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%ld.%u.tmp",
                  static_cast<long>(::getpid()), attempt);
    *temp = dir + "." + leaf + tail;
    int fd;
    do {
      fd = ::open(temp->c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  kOwnFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The folder that holds `path`, as a path.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "."
         : slash == 0               ? "/"
                                    : path.substr(0, slash);
}

// Syncs the folder's entries, where the names created, linked or renamed in
// it are kept. 0 or the errno.
int SyncFolderAt(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  const int error = r == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

bool Appends(OpenMode mode) {
  return mode == OpenMode::kAppend || mode == OpenMode::kAppendRead ||
         mode == OpenMode::kAppendOwn;
}

// The parts of `path` between its separators, in order.
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    if (to > from) parts.push_back(path.substr(from, to - from));
    from = to + 1;
  }
  return parts;
}

// Walks `path` as the kernel would, link by link, and refuses it at the
// first link that Linux's protected-symlink rule would not follow in a
// sticky folder: one owned by neither this process's user nor the owner of
// the folder it stands in (a link planted by another account that may
// write there). A part that is not there ends the walk: nothing stands
// there to follow. Ok where every link on the way may be followed.
IoStatus CheckLinks(const std::string& path) {
  std::vector<std::string> rest = PathParts(path);
  std::reverse(rest.begin(), rest.end());  // the next part last
  std::string done = !path.empty() && path[0] == '/' ? "/" : "";
  const uid_t me = ::geteuid();
  for (int links = 0; !rest.empty();) {
    const std::string part = std::move(rest.back());
    rest.pop_back();
    std::string at = done;
    if (!at.empty() && at.back() != '/') at.push_back('/');
    at.append(part);
    struct stat st;
    if (part == "." || part == ".." || ::lstat(at.c_str(), &st) != 0 ||
        !S_ISLNK(st.st_mode)) {
      done = at;
      continue;
    }
    // As many as the kernel follows: past them the open fails by itself.
    if (++links > 40) return IoStatus::Ok();
    struct stat folder;
    const std::string in = done.empty() ? "." : done;
    if (st.st_uid != me &&
        (::stat(in.c_str(), &folder) != 0 || folder.st_uid != st.st_uid)) {
      char why[64];
      std::snprintf(why, sizeof why, "a link owned by uid %lu, not followed",
                    static_cast<unsigned long>(st.st_uid));
      return IoStatus::RefusedBecause(EACCES, why, AbsoluteHostPath(at));
    }
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) {
      return IoStatus::Ok();  // changed meanwhile: the open decides
    }
    target.resize(static_cast<size_t>(n));
    if (!target.empty() && target[0] == '/') done.assign(1, '/');
    std::vector<std::string> more = PathParts(target);
    for (auto it = more.rbegin(); it != more.rend(); ++it) {
      rest.push_back(std::move(*it));
    }
  }
  return IoStatus::Ok();
}

// Whether this process may open `path` so, by its effective ids, as
// open(2) decides.
bool May(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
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
      case OpenMode::kCreateNew:
        flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
      case OpenMode::kAppendOwn:
        flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
        break;
    }
    const bool own =
        mode == OpenMode::kCreateNew || mode == OpenMode::kAppendOwn;
    // Our own files are opened without following a link at all; the
    // folders on the way to them, like every other path, keep to the rule.
    if (IoStatus s = CheckLinks(own ? FolderOf(path) : path); !s.ok()) {
      return s;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, own ? kOwnFileMode : 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failed(errno, FileOp::kOpen, path);
    // Records are read from regular files only: a directory or a device
    // opened by name would be read as garbage or block the run. A log is
    // only appended to, so a character device (/dev/null) serves as one.
    struct stat st;
    IoStatus refused;
    if (::fstat(fd, &st) != 0) {
      refused = Failed(errno, FileOp::kOpen, path);
    } else if (S_ISDIR(st.st_mode)) {
      refused = Failed(EISDIR, FileOp::kOpen, path);
    } else if (!S_ISREG(st.st_mode) &&
               !(S_ISCHR(st.st_mode) && Appends(mode) && !own)) {
      refused = IoStatus::Refused(EINVAL, "not a regular file",
                                  AbsoluteHostPath(path));
    }
    if (!refused.ok()) {
      ::close(fd);
      return refused;
    }
    *file = std::make_unique<PosixFile>(fd, path);
    return IoStatus::Ok();
  }

  IoStatus CreateWhole(const std::string& dos_name, const void* data,
                       size_t n) override {
    // Failures name the file asked for: the temporary one is ours alone.
    const std::string path = ResolveDosName(dos_name, base_dir_, root_dir_);
    std::string temp_path;
    const int fd = OpenTempBeside(path, &temp_path);
    if (fd < 0) return Failed(errno, FileOp::kOpen, path);
    const TempName temp(std::move(temp_path));
    int error = WriteAllAt(fd, 0, data, n);
    // On the disk before its name is: a power cut after the link must not
    // leave a settings file of no bytes under it.
    FileOp failed = FileOp::kWrite;
    if (error == 0 && (error = SyncData(fd)) != 0) failed = FileOp::kSync;
    if (::close(fd) != 0 && errno != EINTR && error == 0) {
      error = errno;
      failed = FileOp::kClose;
    }
    if (error != 0) return Failed(error, failed, path);
    // link, not rename: it never replaces a file that appeared meanwhile.
    if (::link(temp.path().c_str(), path.c_str()) != 0) {
      return Failed(errno, FileOp::kOpen, path);
    }
    if (const int e = SyncFolderAt(FolderOf(path)); e != 0) {
      return Failed(e, FileOp::kSync, path);
    }
    return IoStatus::Ok();
  }

  IoStatus LockFile(const std::string& dos_name,
                    std::unique_ptr<FileLock>* lock) override {
    std::unique_ptr<File> opened;
    IoStatus s = Open(dos_name, OpenMode::kRead, &opened);
    if (!s.ok()) return s;
    // flock, not fcntl: its lock belongs to this open of the file, so
    // closing some other descriptor of the same file does not drop it,
    // and flock(1) in a sysop's own script keeps a night out.
    const int fd = static_cast<PosixFile&>(*opened).Release();
    int err = TryLock(fd, LOCK_EX) == 0 ? 0 : errno;
    // Beside it a lock of this open file description, which a read-only
    // tool can test without taking anything (ProbeLock). Shared: the file
    // may be open for reading only. A host without such locks keeps the
    // flock alone; one that another holds is a night running.
    if (err == 0) {
      const int ofd = OfdLock(fd, F_OFD_SETLK, F_RDLCK);
      if (ofd == EAGAIN || ofd == EACCES) err = EWOULDBLOCK;
    }
    if (err != 0) {
      ::close(fd);
      return Failed(err, FileOp::kLock,
                    ResolveDosName(dos_name, base_dir_, root_dir_));
    }
    *lock = std::make_unique<PosixLock>(fd);
    return IoStatus::Ok();
  }

  IoStatus Inspect(const std::string& dos_name, PathFacts* facts) override {
    const std::string path = ResolveDosName(dos_name, base_dir_, root_dir_);
    *facts = PathFacts{};
    if (const IoStatus links = CheckLinks(path); !links.ok()) {
      facts->not_followed = links.ToString();
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      facts->link = true;
      facts->link_owner = static_cast<uint32_t>(st.st_uid);
    }
    if (::stat(path.c_str(), &st) == 0) {
      facts->exists = true;
      facts->owner = static_cast<uint32_t>(st.st_uid);
      facts->owned_by_runner = st.st_uid == ::geteuid();
      facts->mode = static_cast<uint32_t>(st.st_mode & 07777);
      facts->regular = S_ISREG(st.st_mode);
      facts->char_device = S_ISCHR(st.st_mode);
      facts->folder = S_ISDIR(st.st_mode);
      facts->size = static_cast<uint64_t>(st.st_size);
      facts->readable = May(path, R_OK);
      facts->writable = May(path, W_OK);
      return IoStatus::Ok();
    }
    if (errno != ENOENT) return Failed(errno, FileOp::kOpen, path);
    const std::string folder = FolderOf(path);
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      facts->folder_exists = true;
      facts->writable = May(folder, W_OK | X_OK);
    }
    return IoStatus::Ok();
  }

  IoStatus ProbeLock(const std::string& dos_name, bool* held) override {
    *held = false;
    std::unique_ptr<File> opened;
    IoStatus s = Open(dos_name, OpenMode::kRead, &opened);
    if (!s.ok()) return s;
    // Asked, not taken: a night that starts meanwhile must never find a
    // read-only tool in its way.
    const int fd = static_cast<PosixFile&>(*opened).Release();
    struct flock probe = {};
    probe.l_type = F_WRLCK;  // in the way of any lock another open holds
    probe.l_whence = SEEK_SET;
    const int err = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 ? 0 : errno;
    ::close(fd);
    if (err != 0) {
      return Failed(err, FileOp::kLock,
                    ResolveDosName(dos_name, base_dir_, root_dir_));
    }
    *held = probe.l_type != F_UNLCK;
    return IoStatus::Ok();
  }

  IoStatus Rename(const std::string& from_dos, const std::string& to_dos,
                  RenameMode mode) override {
    const std::string from = ResolveDosName(from_dos, base_dir_, root_dir_);
    const std::string to = ResolveDosName(to_dos, base_dir_, root_dir_);
    if (mode == RenameMode::kReplace) {
      if (::rename(from.c_str(), to.c_str()) != 0) {
        return Failed(errno, FileOp::kRename, to);
      }
      return IoStatus::Ok();
    }
    // link fails where `to` exists, so nothing there is ever lost; the old
    // name goes only once the new one stands.
    if (::link(from.c_str(), to.c_str()) != 0) {
      return Failed(errno, FileOp::kRename, to);
    }
    if (::unlink(from.c_str()) != 0) {
      return Failed(errno, FileOp::kRename, from);
    }
    return IoStatus::Ok();
  }

  IoStatus Remove(const std::string& dos_name) override {
    const std::string path = ResolveDosName(dos_name, base_dir_, root_dir_);
    if (::unlink(path.c_str()) != 0) {
      return Failed(errno, FileOp::kRemove, path);
    }
    return IoStatus::Ok();
  }

  IoStatus SyncFolder(const std::string& dos_name) override {
    const std::string path = ResolveDosName(dos_name, base_dir_, root_dir_);
    const int error = SyncFolderAt(FolderOf(path));
    return error == 0 ? IoStatus::Ok() : Failed(error, FileOp::kSync, path);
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
