/*
 * Keeps a small file system in maps: a file's key leads to a shared string of bytes, with owners,
 * read-only marks and folders held under keys of the same form. Open hands out a MemFile that
 * shares the string, so handles on one file see each other's changes at once and go on working
 * after the name is removed or the MemEnv is gone. Writable handles count themselves in a table
 * that Rename consults, and a held lock is a key in a shared set. Failures come back as errno
 * codes in an IoStatus, except that StopRequested aborts the process when asked too often.
 */
#include "host/testing/mem_env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/testing/file_key.h"

namespace kelvor {
namespace {

using Writers = std::map<const std::string*, int>;

class MemFile : public File {
 public:
  MemFile(std::shared_ptr<std::string> data, bool readable, bool writable,
          std::string name, std::shared_ptr<Writers> writers)
      : data_(std::move(data)),
        readable_(readable),
        writable_(writable),
        name_(std::move(name)),
        writers_(std::move(writers)) {
    // Counted by the address of the bytes, not by name, so the count follows them through a
    // rename. data_ is used because the parameter has been moved from.
    if (writable_) ++(*writers_)[data_.get()];
  }
  // Covers a handle dropped without Close.
  ~MemFile() override { Done(); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    if (!readable_) return IoStatus::Error(EBADF, FileOp::kRead, name_);
    // A read at or past the end succeeds with 0 bytes, and this test keeps the subtraction below
    // from wrapping. In a 10-byte file, 5 bytes asked for at offset 8 give 2.
    if (offset >= data_->size()) return IoStatus::Ok();
    *got = std::min<size_t>(n, data_->size() - offset);
    std::memcpy(buf, data_->data() + offset, *got);
    return IoStatus::Ok();
  }
  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return IoStatus::Error(EBADF, FileOp::kWrite, name_);
    // A gap before the offset is filled with zeros: 2 bytes written at offset 5 of a 3-byte file
    // make it 7 long, with bytes 3 and 4 zero.
    if (data_->size() < offset + n) data_->resize(offset + n, '\0');
    std::memcpy(data_->data() + offset, buf, n);
    return IoStatus::Ok();
  }
  // Of a store the file does not hold whole, nothing is kept (the real
  // one may keep the part before the end): what a test expects of it is
  // then one file.
  IoStatus WriteInPlace(uint64_t offset, const void* buf, size_t n) override {
    if (!writable_) return IoStatus::Error(EBADF, FileOp::kWrite, name_);
    // In a 10-byte file, 4 bytes at offset 6 just fit; at offset 7 they are refused, and the file
    // never grows here.
    if (offset + n > data_->size()) return NoLongerWhole();
    std::memcpy(data_->data() + offset, buf, n);
    return IoStatus::Ok();
  }
  IoStatus Append(const void* buf, size_t n) override {
    if (!writable_) return IoStatus::Error(EBADF, FileOp::kAppend, name_);
    data_->append(static_cast<const char*>(buf), n);
    return IoStatus::Ok();
  }
  IoStatus Size(uint64_t* size) override {
    *size = data_->size();
    return IoStatus::Ok();
  }
  IoStatus Truncate(uint64_t size) override {
    if (!writable_) return IoStatus::Error(EINVAL, FileOp::kTruncate, name_);
    // A size beyond the end lengthens the file with zeros.
    data_->resize(size, '\0');
    return IoStatus::Ok();
  }
  // A file in memory is as lasting as it will ever be; the crash double
  // (crash_env.h) keeps what a power cut would lose.
  IoStatus Sync() override { return IoStatus::Ok(); }
  IoStatus Close() override {
    Done();
    return IoStatus::Ok();
  }

 private:
  // No longer a writer of the bytes.
  void Done() {
    // Close and the destructor both come here; closed_ keeps the handle from being subtracted
    // twice.
    if (!writable_ || closed_) return;
    closed_ = true;
    // The entry must go at zero, since Rename takes its mere presence to mean a writer is open.
    if (--(*writers_)[data_.get()] == 0) writers_->erase(data_.get());
  }

  std::shared_ptr<std::string> data_;
  bool readable_;
  bool writable_;
  std::string name_;  // as opened, for the diagnostics
  std::shared_ptr<Writers> writers_;
  bool closed_ = false;
};

class MemLock : public FileLock {
 public:
  MemLock(std::shared_ptr<std::set<std::string>> locked, std::string key)
      : locked_(std::move(locked)), key_(std::move(key)) {}
  // The lock lasts as long as this object; dropping it frees the key for the next LockFile.
  ~MemLock() override { locked_->erase(key_); }

 private:
  std::shared_ptr<std::set<std::string>> locked_;
  std::string key_;
};

}  // namespace

IoStatus MemEnv::CreateWhole(const std::string& dos_name, const void* data,
                             size_t n) {
  const std::string key = FileKey(dos_name);
  if (files_.count(key) != 0) {
    return IoStatus::Error(EEXIST, FileOp::kOpen, dos_name);
  }
  files_[key] =
      std::make_shared<std::string>(static_cast<const char*>(data), n);
  return IoStatus::Ok();
}

IoStatus MemEnv::LockFile(const std::string& dos_name,
                          std::unique_ptr<FileLock>* lock) {
  const std::string key = FileKey(dos_name);
  if (files_.count(key) == 0) {
    return IoStatus::Error(ENOENT, FileOp::kOpen, dos_name);
  }
  // insert tells whether the key was new, so testing and taking the lock are one step. A second
  // request fails at once instead of waiting.
  if (!locked_->insert(key).second) {
    return IoStatus::Error(EWOULDBLOCK, FileOp::kLock, dos_name);
  }
  *lock = std::make_unique<MemLock>(locked_, key);
  return IoStatus::Ok();
}

IoStatus MemEnv::Rename(const std::string& from_dos, const std::string& to_dos,
                        RenameMode mode) {
  auto from = files_.find(FileKey(from_dos));
  if (from == files_.end()) {
    return IoStatus::Error(ENOENT, FileOp::kRename, from_dos);
  }
  // Asks about the bytes being moved; writers on a file that the rename replaces do not stop it.
  if (writers_->count(from->second.get()) != 0) {
    return IoStatus::Refused(EBUSY, "still open for writing", from_dos);
  }
  const std::string to = FileKey(to_dos);
  if (mode == RenameMode::kKeep && files_.count(to) != 0) {
    return IoStatus::Error(EEXIST, FileOp::kRename, to_dos);
  }
  // The bytes and the owner are copied out before the erasures below, which end the iterators.
  // Erasing first also lets a replacing rename of a file onto its own name put both back.
  std::shared_ptr<std::string> data = from->second;
  const auto owner = owners_.find(from->first);
  const bool owned = owner != owners_.end();
  const Owner was = owned ? owner->second : Owner{};
  if (owned) owners_.erase(owner);
  files_.erase(from);
  files_[to] = std::move(data);
  if (owned) {
    owners_[to] = was;
  } else {
    // The owner of a replaced file must not pass to the new bytes, which fall back to the default
    // of uid 0 and mode 0644.
    owners_.erase(to);
  }
  return IoStatus::Ok();
}

IoStatus MemEnv::Remove(const std::string& dos_name) {
  const std::string key = FileKey(dos_name);
  // Handles still open keep the bytes through their own pointer.
  if (files_.erase(key) == 0) {
    return IoStatus::Error(ENOENT, FileOp::kRemove, dos_name);
  }
  // Otherwise a later file of this name could inherit the old owner.
  owners_.erase(key);
  return IoStatus::Ok();
}

void MemEnv::SetOwner(const std::string& dos_name, uint32_t uid,
                      uint32_t mode) {
  owners_[FileKey(dos_name)] = Owner{uid, mode};
}

int MemEnv::OpenWriters(const std::string& dos_name) const {
  const auto it = files_.find(FileKey(dos_name));
  if (it == files_.end()) return 0;
  // Handles opened before SetFile replaced the bytes are on the old string and do not count here.
  const auto w = writers_->find(it->second.get());
  return w == writers_->end() ? 0 : w->second;
}

void MemEnv::SetFile(const std::string& dos_name, std::string bytes) {
  // A new string is put in place, so handles already open stay on the old bytes.
  files_[FileKey(dos_name)] = std::make_shared<std::string>(std::move(bytes));
}

const std::string* MemEnv::GetFile(const std::string& dos_name) const {
  auto it = files_.find(FileKey(dos_name));
  // Later writes show through this pointer. It stays valid only while the file or a handle still
  // holds the string.
  return it == files_.end() ? nullptr : it->second.get();
}

std::string MemEnv::Key(const std::string& dos_name) {
  return FileKey(dos_name);
}

bool MemEnv::FolderExists(const std::string& key) const {
  if (key.empty() || folders_.count(key) != 0) return true;
  // The separator keeps "DATA" from matching "DATA2\X". Keys with this prefix sort together from
  // lower_bound on, so looking at the first one is enough.
  const std::string inside = key + "\\";
  const auto it = files_.lower_bound(inside);
  return it != files_.end() && it->first.rfind(inside, 0) == 0;
}

IoStatus MemEnv::Inspect(const std::string& dos_name, PathFacts* facts) {
  const std::string key = FileKey(dos_name);
  *facts = PathFacts{};
  if (folders_.count(key) != 0) {
    facts->exists = facts->folder = facts->readable = facts->writable = true;
    return IoStatus::Ok();
  }
  if (const auto it = files_.find(key); it != files_.end()) {
    facts->exists = facts->regular = facts->readable = true;
    facts->size = it->second->size();
    facts->writable = read_only_.count(key) == 0;
    const auto owner = owners_.find(key);
    // Must give the same default as a file without an owner entry has after Rename.
    const Owner o = owner == owners_.end() ? Owner{} : owner->second;
    facts->owner = o.uid;
    facts->owned_by_runner = o.uid == running_uid_;
    facts->mode = o.mode;
    return IoStatus::Ok();
  }
  // "DATA\X" is looked up under "DATA"; a name without a separator has the empty key, which
  // FolderExists takes as present.
  const size_t sep = key.rfind('\\');
  facts->folder_exists =
      FolderExists(sep == std::string::npos ? "" : key.substr(0, sep));
  // A read-only name that is not there cannot be created.
  facts->writable = facts->folder_exists && read_only_.count(key) == 0;
  return IoStatus::Ok();
}

IoStatus MemEnv::ProbeLock(const std::string& dos_name, bool* held) {
  const std::string key = FileKey(dos_name);
  *held = false;
  if (folders_.count(key) != 0) {
    return IoStatus::Error(EISDIR, FileOp::kOpen, dos_name);
  }
  if (files_.count(key) == 0) {
    return IoStatus::Error(ENOENT, FileOp::kOpen, dos_name);
  }
  *held = locked_->count(key) != 0;
  return IoStatus::Ok();
}

IoStatus MemEnv::Open(const std::string& dos_name, OpenMode mode,
                      std::unique_ptr<File>* file) {
  const std::string key = FileKey(dos_name);
  if (folders_.count(key) != 0) {
    return IoStatus::Error(EISDIR, FileOp::kOpen, dos_name);
  }
  // Tested before the lookup, so opening a missing read-only name for writing gives EACCES, not
  // ENOENT.
  if (mode != OpenMode::kRead && read_only_.count(key) != 0) {
    return IoStatus::Error(EACCES, FileOp::kOpen, dos_name);
  }
  auto it = files_.find(key);
  if (mode == OpenMode::kCreateNew && it != files_.end()) {
    return IoStatus::Error(EEXIST, FileOp::kOpen, dos_name);
  }
  const bool creates =
      mode == OpenMode::kCreateTruncate || mode == OpenMode::kAppend ||
      mode == OpenMode::kAppendRead || mode == OpenMode::kCreateNew ||
      mode == OpenMode::kAppendOwn;
  if (it == files_.end()) {
    if (!creates) return IoStatus::Error(ENOENT, FileOp::kOpen, dos_name);
    // No folder has to be made first: once this key is in files_, FolderExists finds the folder it
    // lies in.
    it = files_.emplace(key, std::make_shared<std::string>()).first;
    owners_[key] = Owner{running_uid_, 0644};
  }
  // Cleared in place, so handles already open see the file empty too.
  if (mode == OpenMode::kCreateTruncate) it->second->clear();
  // The modes not listed give write-only handles, whose reads fail with EBADF.
  const bool readable = mode == OpenMode::kRead ||
                        mode == OpenMode::kReadWriteExisting ||
                        mode == OpenMode::kAppendRead;
  const bool writable = mode != OpenMode::kRead;
  *file = std::make_unique<MemFile>(it->second, readable, writable, dos_name,
                                    writers_);
  return IoStatus::Ok();
}

IoStatus MemEnv::SyncFolder(const std::string& dos_name) {
  const std::string key = FileKey(dos_name);
  const size_t sep = key.rfind('\\');
  // There is nothing to flush, so only the folder is checked; the file itself need not exist.
  if (!FolderExists(sep == std::string::npos ? "" : key.substr(0, sep))) {
    return IoStatus::Error(ENOENT, FileOp::kSync, dos_name);
  }
  return IoStatus::Ok();
}

bool MemEnv::StopRequested() {
  // Counts over the life of the MemEnv; question 1,000,001 ends the process.
  if (++stop_questions_ > kRunawayStopQuestions) {
    std::fprintf(stderr,
                 "MemEnv: more than %ld stop questions: the run went "
                 "round without end\n",
                 kRunawayStopQuestions);
    std::abort();
  }
  return false;
}

}  // namespace kelvor
