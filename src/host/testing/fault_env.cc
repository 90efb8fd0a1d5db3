/*
 * Lets a test make one chosen call on one chosen file go wrong. Open wraps the file it gets from
 * the underlying Env in a FaultFile, and file operations on either object take the same path: Hit
 * counts the call under the file's key and may answer with an armed error, Trace records it, and
 * the wrapped call follows. Counting comes first because the cut lookups go by the number Hit has
 * just given out. Counts, armed errors and cuts live in the FaultEnv, so they carry on from one
 * open of a file to the next.
 */
#include "host/testing/fault_env.h"

#include <gtest/gtest.h>

#include "host/testing/file_key.h"

namespace kelvor {

namespace {

class FaultFile : public FileWrapper {
 public:
  FaultFile(FaultEnv* env, std::string key, std::unique_ptr<File> base)
      : FileWrapper(std::move(base)), env_(env), key_(std::move(key)) {}

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    size_t delivered = 0;
    // Hit sets delivered only for an armed read, hence the 0 it starts from.
    if (IoStatus s = env_->Hit(key_, FileOp::kRead, &delivered); !s.ok()) {
      *got = 0;
      if (delivered != 0) {
        // The status of this inner read is dropped, since the caller is to see the armed error;
        // got still tells how many bytes came. With 40 armed, a read of 100 delivers at most 40
        // and a read of 10 at most 10.
        FileWrapper::ReadAt(offset, buf, delivered < n ? delivered : n, got);
      }
      return s;
    }
    env_->Trace(key_, FileOp::kRead, offset, n);
    IoStatus read = FileWrapper::ReadAt(offset, buf, n, got);
    // The cut follows the read, so buf holds bytes of the uncut file. It goes straight to the
    // wrapped file and is neither counted nor traced.
    if (uint64_t size = 0; env_->CutDue(key_, &size)) {
      FileWrapper::Truncate(size);
    }
    return read;
  }
  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kWrite); !s.ok()) return s;
    env_->Trace(key_, FileOp::kWrite, offset, n);
    return FileWrapper::WriteAt(offset, buf, n);
  }
  // Counted and failed as a write; a cut armed for it comes between the
  // call and its store, as a truncate that is still running would.
  IoStatus WriteInPlace(uint64_t offset, const void* buf, size_t n) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kWrite); !s.ok()) return s;
    env_->Trace(key_, FileOp::kWrite, offset, n);
    if (uint64_t size = 0; env_->CutInWriteDue(key_, &size)) {
      FileWrapper::Truncate(size);
    }
    return FileWrapper::WriteInPlace(offset, buf, n);
  }
  IoStatus Append(const void* buf, size_t n) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kAppend); !s.ok()) return s;
    env_->Trace(key_, FileOp::kAppend, 0, n);
    return FileWrapper::Append(buf, n);
  }
  IoStatus Size(uint64_t* size) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kSize); !s.ok()) return s;
    env_->Trace(key_, FileOp::kSize, 0, 0);
    return FileWrapper::Size(size);
  }
  IoStatus Truncate(uint64_t size) override {
    if (IoStatus s = env_->Hit(key_, FileOp::kTruncate); !s.ok()) return s;
    env_->Trace(key_, FileOp::kTruncate, size, 0);
    return FileWrapper::Truncate(size);
  }
  IoStatus Sync() override {
    if (IoStatus s = env_->Hit(key_, FileOp::kSync); !s.ok()) return s;
    env_->Trace(key_, FileOp::kSync, 0, 0);
    return FileWrapper::Sync();
  }
  IoStatus Close() override {
    // A close that fails has closed all the same.
    env_->Trace(key_, FileOp::kClose, 0, 0);
    // The wrapped file is closed before Hit is asked, so an armed error cannot leave it open. That
    // error then takes precedence over the real result.
    IoStatus real = FileWrapper::Close();
    if (IoStatus s = env_->Hit(key_, FileOp::kClose); !s.ok()) return s;
    return real;
  }

 private:
  // Not owned, and used by every operation above, so the FaultEnv must outlive its files.
  FaultEnv* env_;
  std::string key_;
};

}  // namespace

void FaultEnv::FailNth(const std::string& dos_name, FileOp op, int n,
                       int error) {
  // Arming the same number again replaces its error. Numbers run from the FaultEnv's first call,
  // so one already passed has no effect.
  armed_[{FileKey(dos_name), op}][n] = error;
}

int FaultEnv::Count(const std::string& dos_name, FileOp op) const {
  auto it = counts_.find({FileKey(dos_name), op});
  return it == counts_.end() ? 0 : it->second;
}

void FaultEnv::FailReadPartway(const std::string& dos_name, int n,
                               size_t delivered, int error) {
  FailNth(dos_name, FileOp::kRead, n, error);
  // armed_ makes the read fail and partway_ only says how much comes first, so both entries are
  // needed.
  partway_[{FileKey(dos_name), n}] = delivered;
}

void FaultEnv::CutAfterRead(const std::string& dos_name, int n, uint64_t size) {
  cuts_[{FileKey(dos_name), n}] = size;
}

void FaultEnv::CutInWrite(const std::string& dos_name, int n, uint64_t size) {
  // The number is taken from the one kWrite count that WriteAt, WriteInPlace and CreateWhole
  // share: after a single WriteAt, the next write in place is number 2.
  write_cuts_[{FileKey(dos_name), n}] = size;
}

bool FaultEnv::CutInWriteDue(const std::string& key, uint64_t* size) const {
  auto count = counts_.find({key, FileOp::kWrite});
  if (count == counts_.end()) return false;
  // The count is also the number of the latest write: after the third, only a cut armed for 3
  // matches. Hit must therefore have run first.
  auto cut = write_cuts_.find({key, count->second});
  if (cut == write_cuts_.end()) return false;
  *size = cut->second;
  return true;
}

bool FaultEnv::CutDue(const std::string& key, uint64_t* size) const {
  auto count = counts_.find({key, FileOp::kRead});
  if (count == counts_.end()) return false;
  auto cut = cuts_.find({key, count->second});
  if (cut == cuts_.end()) return false;
  *size = cut->second;
  return true;
}

IoStatus FaultEnv::Hit(const std::string& key, FileOp op, size_t* delivered) {
  // A missing counter starts at 0, so the first call is number 1.
  const int n = ++counts_[{key, op}];
  // Call 1,000,000 still passes and the next is refused, as is each one after it, whatever is
  // armed.
  if (n > kRunawayCount) {
    RanAway("calls of one operation on " + key);
    return IoStatus::Refused(EIO, "the run went round without end", key);
  }
  auto it = armed_.find({key, op});
  if (it != armed_.end()) {
    auto hit = it->second.find(n);
    if (hit != it->second.end()) {
      if (delivered != nullptr && op == FileOp::kRead) {
        auto part = partway_.find({key, n});
        *delivered = part == partway_.end() ? 0 : part->second;
      }
      return IoStatus::Error(hit->second, op, key);
    }
  }
  return IoStatus::Ok();
}

void FaultEnv::Trace(const std::string& key, FileOp op, uint64_t offset,
                     size_t size) {
  // Without a list from the test, nothing is recorded.
  if (calls_ != nullptr) calls_->push_back({key, op, offset, size});
}

IoStatus FaultEnv::Open(const std::string& dos_name, OpenMode mode,
                        std::unique_ptr<File>* file) {
  const std::string key = FileKey(dos_name);
  if (IoStatus s = Hit(key, FileOp::kOpen); !s.ok()) return s;
  Trace(key, FileOp::kOpen, 0, 0);
  std::unique_ptr<File> base;
  // An open that the underlying Env refuses has by now been counted and traced. *file is left
  // alone unless the open succeeds.
  IoStatus s = EnvWrapper::Open(dos_name, mode, &base);
  if (!s.ok()) return s;
  *file = std::make_unique<FaultFile>(this, key, std::move(base));
  return s;
}

IoStatus FaultEnv::CreateWhole(const std::string& dos_name, const void* data,
                               size_t n) {
  const std::string key = FileKey(dos_name);
  if (IoStatus s = Hit(key, FileOp::kOpen); !s.ok()) return s;
  Trace(key, FileOp::kOpen, 0, 0);
  // Both faults are checked before anything is created, so a failed write leaves no file, though
  // its open is already in the trace.
  if (IoStatus s = Hit(key, FileOp::kWrite); !s.ok()) return s;
  Trace(key, FileOp::kWrite, 0, n);
  return EnvWrapper::CreateWhole(dos_name, data, n);
}

IoStatus FaultEnv::LockFile(const std::string& dos_name,
                            std::unique_ptr<FileLock>* lock) {
  const std::string key = FileKey(dos_name);
  if (IoStatus s = Hit(key, FileOp::kLock); !s.ok()) return s;
  Trace(key, FileOp::kLock, 0, 0);
  return EnvWrapper::LockFile(dos_name, lock);
}

IoStatus FaultEnv::Rename(const std::string& from_dos,
                          const std::string& to_dos, RenameMode mode) {
  // Counted under the old name; counts and armed errors do not move to the new one.
  const std::string key = FileKey(from_dos);
  if (IoStatus s = Hit(key, FileOp::kRename); !s.ok()) return s;
  Trace(key, FileOp::kRename, 0, 0);
  return EnvWrapper::Rename(from_dos, to_dos, mode);
}

IoStatus FaultEnv::Remove(const std::string& dos_name) {
  const std::string key = FileKey(dos_name);
  if (IoStatus s = Hit(key, FileOp::kRemove); !s.ok()) return s;
  Trace(key, FileOp::kRemove, 0, 0);
  return EnvWrapper::Remove(dos_name);
}

// Counted on the file named, as a sync of that file's own entry.
IoStatus FaultEnv::SyncFolder(const std::string& dos_name) {
  const std::string key = FileKey(dos_name);
  // Shares its count with Sync on the file: after one Sync, this is kSync number 2.
  if (IoStatus s = Hit(key, FileOp::kSync); !s.ok()) return s;
  Trace(key, FileOp::kSync, 0, 0);
  return EnvWrapper::SyncFolder(dos_name);
}

bool FaultEnv::StopRequested() {
  ++checks_;
  if (checks_ > kRunawayCount) {
    RanAway("stop questions");
    return true;
  }
  // checks_ only grows, so once the answer is true it stays true: StopAtCheck(3) gives false,
  // false, true, true. A value of 0 asks for no stop.
  return stop_at_check_ > 0 && checks_ >= stop_at_check_;
}

void FaultEnv::RanAway(const std::string& what) {
  // Calls past the limit keep coming here until the run ends; the flag keeps it to one reported
  // failure.
  if (ran_away_) return;
  ran_away_ = true;
  ADD_FAILURE() << "more than " << kRunawayCount << " " << what
                << ": the run went round without end";
}

const TracedCall* NthCall(const std::vector<TracedCall>& calls,
                          const std::string& file, FileOp op, int n) {
  const std::string key = FileKey(file);
  for (const TracedCall& call : calls) {
    // n drops only on a call that matches both file and op, so for n = 2 the first match leaves 1
    // and the second is returned. The pointer leads into calls and is lost if that vector
    // reallocates.
    if (call.file == key && call.op == op && --n == 0) return &call;
  }
  return nullptr;
}

}  // namespace kelvor
