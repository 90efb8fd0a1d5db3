// Wrappers that pass every call on to another Env or File, so that a test
// double overrides only the calls it has business with. A virtual added to
// Env or File is forwarded here and made in env_wrapper_test.cc.
#ifndef KELVOR_HOST_TESTING_ENV_WRAPPER_H_
#define KELVOR_HOST_TESTING_ENV_WRAPPER_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/env.h"

namespace kelvor {

// Hands on arguments, out parameters and status untouched. The base is reached directly:
// WriteInPlace here does not go through this object's WriteAt, so a double that wants to see both
// overrides both.
class FileWrapper : public File {
 public:
  // Takes the base over: it is destroyed with the wrapper, not by Close. It must not be null,
  // since the calls go through it unchecked.
  explicit FileWrapper(std::unique_ptr<File> base) : base_(std::move(base)) {}

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    return base_->ReadAt(offset, buf, n, got);
  }
  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    return base_->WriteAt(offset, buf, n);
  }
  IoStatus WriteInPlace(uint64_t offset, const void* buf, size_t n) override {
    return base_->WriteInPlace(offset, buf, n);
  }
  IoStatus Append(const void* buf, size_t n) override {
    return base_->Append(buf, n);
  }
  IoStatus Size(uint64_t* size) override { return base_->Size(size); }
  IoStatus Truncate(uint64_t size) override { return base_->Truncate(size); }
  IoStatus Sync() override { return base_->Sync(); }
  IoStatus Close() override { return base_->Close(); }

 protected:
  File* base() const { return base_.get(); }

 private:
  std::unique_ptr<File> base_;
};

// Forwards in the same way, but only borrows its base, which has to outlive it.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* base) : base_(base) {}

  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override {
    // The base's file is handed out as it came, not in a FileWrapper: a double that watches file
    // calls overrides Open and wraps the result, as CrashEnv does.
    return base_->Open(dos_name, mode, file);
  }
  IoStatus CreateWhole(const std::string& dos_name, const void* data,
                       size_t n) override {
    // A call of its own to the base, which an override of Open in a subclass does not see.
    return base_->CreateWhole(dos_name, data, n);
  }
  IoStatus LockFile(const std::string& dos_name,
                    std::unique_ptr<FileLock>* lock) override {
    return base_->LockFile(dos_name, lock);
  }
  IoStatus Inspect(const std::string& dos_name, PathFacts* facts) override {
    return base_->Inspect(dos_name, facts);
  }
  IoStatus ProbeLock(const std::string& dos_name, bool* held) override {
    return base_->ProbeLock(dos_name, held);
  }
  IoStatus Rename(const std::string& from_dos, const std::string& to_dos,
                  RenameMode mode) override {
    return base_->Rename(from_dos, to_dos, mode);
  }
  IoStatus Remove(const std::string& dos_name) override {
    return base_->Remove(dos_name);
  }
  IoStatus SyncFolder(const std::string& dos_name) override {
    return base_->SyncFolder(dos_name);
  }
  ClockReading Now() override { return base_->Now(); }
  bool StopRequested() override { return base_->StopRequested(); }

 protected:
  // Lets a subclass reach the wrapped Env without passing through its own overrides.
  Env* base() const { return base_; }

 private:
  Env* base_;
};

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_ENV_WRAPPER_H_
