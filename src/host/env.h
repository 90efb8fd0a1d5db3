// Everything the program takes from the operating system apart from the
// console: files, the clock and the request to stop. It is passed in, so that
// tests can use a real directory, set the clock and inject one failure.
#ifndef KELVOR_HOST_ENV_H_
#define KELVOR_HOST_ENV_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/io_status.h"

namespace kelvor {

// The date and time of day read at start.
struct ClockReading {
  int year = 1980;  // full year, e.g. 1993
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..59
};

// Every mode opens regular files only, but for the two append modes, which
// also take a character device (a log sent to /dev/null).
enum class OpenMode {
  kRead,               // existing file, reading only
  kCreateTruncate,     // created if missing, emptied, writing only
  kReadWriteExisting,  // existing file, reading and writing, never created
  kAppend,             // created if missing, every write at the end
  kAppendRead,         // as kAppend, also open for reading
  // KELVOR's own files, which nobody else may turn: never opened through a
  // link (ELOOP where one stands), created with mode 0644 whatever the
  // umask adds, regular files only.
  kCreateNew,  // created where nothing stands (EEXIST), writing only
  kAppendOwn,  // as kAppend
};

// Why a record is not read or written whole: another program cut the file
// before its end.
constexpr const char kNoLongerWholeText[] =
    "the file no longer holds the whole record";
inline IoStatus NoLongerWhole() {
  return IoStatus::Refused(EIO, kNoLongerWholeText, {});
}
inline bool IsNoLongerWhole(const IoStatus& s) {
  return !s.ok() && s.reason() == kNoLongerWholeText;
}

enum class RenameMode { kReplace, kKeep };

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; *got is 0 at the end of the file. A short
  // count is returned only at the end of the file. A read that fails after
  // part of the way leaves in *got the bytes it delivered before.
  virtual IoStatus ReadAt(uint64_t offset, void* buf, size_t n,
                          size_t* got) = 0;
  // Writes all n bytes at offset, or fails.
  virtual IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) = 0;
  // Stores the n bytes at offset over bytes the file already holds, in a way
  // that cannot lengthen it, however another program cuts it meanwhile: a
  // plain write past the end of a file cut behind it would grow it back,
  // with a hole of zero bytes before the record. Where the file does not
  // reach offset + n at the moment of the store, no byte lands past its
  // end, its length stays what the cut left, and the call fails with
  // NoLongerWhole() (of the n bytes, those before the end may have been
  // stored). Fails otherwise as WriteAt does.
  virtual IoStatus WriteInPlace(uint64_t offset, const void* buf, size_t n) = 0;
  // Writes all n bytes at the end of the file (append modes), or fails.
  virtual IoStatus Append(const void* buf, size_t n) = 0;
  virtual IoStatus Size(uint64_t* size) = 0;
  // Cuts the file to `size` bytes (or lengthens it with zeros).
  virtual IoStatus Truncate(uint64_t size) = 0;
  // Puts the bytes written so far on the disk (fdatasync): once it
  // returns they survive a power cut, which nothing written is promised to
  // before. The journal is synced before the records it covers are written.
  virtual IoStatus Sync() = 0;
  // Closing reports a failure to the caller; a file not closed explicitly is
  // closed by its destructor, silently.
  virtual IoStatus Close() = 0;
};

// An exclusive advisory lock on a file, released when it is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// What a name leads to, learned without opening it, for a report that must
// change nothing and still say whether a night could open the file.
struct PathFacts {
  bool exists = false;
  bool regular = false;      // exists: a regular file
  bool char_device = false;  // exists: a character device (/dev/null)
  bool folder = false;       // exists: a folder
  uint64_t size = 0;         // exists
  // Whether this process may open it to read and to write, by its
  // effective ids (root may write a file without write permission bits). A
  // missing file is writable where it may be created in its folder.
  bool readable = false;
  bool writable = false;
  bool folder_exists = false;  // missing: the folder it would be made in
  // The name itself is a symbolic link, owned by `link_owner`; the other
  // facts are of what it leads to.
  bool link = false;
  uint32_t link_owner = 0;
  // Exists: its owner, whether that is the user this process runs as (by
  // its effective id), and its permission bits.
  uint32_t owner = 0;
  bool owned_by_runner = false;
  uint32_t mode = 0;
  // A link on the way that Open would not follow: its refusal ("a link
  // owned by uid 1001, not followed"); "" for none.
  std::string not_followed;
};

class Env {
 public:
  virtual ~Env() = default;
  // Opens a file named as on DOS ("SFUSERS.DAT", "C:\SF\WORK\KELVOR.LOG"):
  // every name the program opens goes through here and so through the
  // host's file-name resolution. A symbolic link on the way is followed
  // only where it is owned by the user this process runs as or by the
  // owner of the folder it stands in, as Linux follows one in a sticky
  // folder; any other is not, and the open fails with "a link owned by uid
  // N, not followed".
  virtual IoStatus Open(const std::string& dos_name, OpenMode mode,
                        std::unique_ptr<File>* file) = 0;
  // Creates the regular file `dos_name` holding exactly the `n` bytes of
  // `data`, or leaves nothing: the bytes are written under a temporary name
  // in the same folder, which is then linked into place, never over a file
  // that exists (EEXIST, that file left as it is), and removed on every way
  // out. So a reader never finds the file there but whole.
  virtual IoStatus CreateWhole(const std::string& dos_name, const void* data,
                               size_t n) = 0;
  // Takes an exclusive lock on the existing regular file `dos_name` without
  // waiting, held by *lock, and beside it one that ProbeLock sees. Fails
  // with EWOULDBLOCK when another process (or another lock of this one)
  // holds it, else as an open for reading would.
  virtual IoStatus LockFile(const std::string& dos_name,
                            std::unique_ptr<FileLock>* lock) = 0;
  // What `dos_name` leads to (see PathFacts); fails only where the name
  // cannot be looked up at all (a part of it not a folder, a folder that
  // may not be searched). An Env that cannot tell fails with ENOSYS.
  virtual IoStatus Inspect(const std::string& dos_name, PathFacts* facts) {
    (void)dos_name;
    *facts = PathFacts{};
    return IoStatus::Error(ENOSYS, FileOp::kOpen);
  }
  // Whether another open of the existing regular file `dos_name` holds the
  // lock LockFile takes, learned by asking without taking any lock, so
  // that a night starting meanwhile never finds the asker in its way.
  // Fails as an open for reading would; an Env that cannot tell fails
  // with ENOSYS.
  virtual IoStatus ProbeLock(const std::string& dos_name, bool* held) {
    (void)dos_name;
    *held = false;
    return IoStatus::Error(ENOSYS, FileOp::kLock);
  }
  // Renames the file `from_dos` to `to_dos` in one step, so that the name
  // always stands for a whole file: `to_dos` is replaced where kReplace
  // allows it, and with kKeep the rename fails (EEXIST) rather than lose a
  // file already under that name.
  virtual IoStatus Rename(const std::string& from_dos,
                          const std::string& to_dos, RenameMode mode) = 0;
  // Puts on the disk the names of the folder that holds `dos_name`: a file
  // created, linked or renamed there survives a power cut under its new
  // name once this returns, and not before.
  virtual IoStatus SyncFolder(const std::string& dos_name) = 0;
  // Removes the name `dos_name` (a link itself, never what it leads to).
  virtual IoStatus Remove(const std::string& dos_name) = 0;
  // The local date and time.
  virtual ClockReading Now() = 0;
  // True once SIGINT, SIGTERM or SIGHUP asked the program to stop.
  virtual bool StopRequested() = 0;
};

// The real thing. Relative names are taken from `base_dir`, names with a
// drive letter or a leading separator from `root_dir`.
std::unique_ptr<Env> NewPosixEnv(std::string base_dir = ".",
                                 std::string root_dir = "/");

}  // namespace kelvor

#endif  // KELVOR_HOST_ENV_H_
