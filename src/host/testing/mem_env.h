// An Env whose files live in memory, named as on DOS and matched ignoring
// letter case; for fuzzing and for tests that need no real directory.
#ifndef KELVOR_HOST_TESTING_MEM_ENV_H_
#define KELVOR_HOST_TESTING_MEM_ENV_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "host/env.h"

namespace kelvor {

class MemEnv : public Env {
 public:
  void SetFile(const std::string& dos_name, std::string bytes);
  // The file's bytes, or nullptr when it does not exist.
  const std::string* GetFile(const std::string& dos_name) const;
  void SetNow(const ClockReading& now) { now_ = now; }
  // The file may be read but not written, by anyone (root included): an
  // open for writing fails with EACCES, and one that is not there cannot
  // be created.
  void SetReadOnly(const std::string& dos_name) {
    read_only_.insert(Key(dos_name));
  }
  // A folder of that name: opening it fails with EISDIR, and files may be
  // made in it. A folder also stands wherever a file lies in it.
  void MakeFolder(const std::string& dos_name) {
    folders_.insert(Key(dos_name));
  }

  // Who owns the file (uid) and its permission bits, as Inspect tells
  // them; a file set up without is root's, mode 0644.
  void SetOwner(const std::string& dos_name, uint32_t uid, uint32_t mode);
  // The uid this process runs as (0, root, unless set).
  void SetRunningUid(uint32_t uid) { running_uid_ = uid; }
  // Files open for writing now, of `dos_name`.
  int OpenWriters(const std::string& dos_name) const;

  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override;
  IoStatus CreateWhole(const std::string& dos_name, const void* data,
                       size_t n) override;
  IoStatus LockFile(const std::string& dos_name,
                    std::unique_ptr<FileLock>* lock) override;
  IoStatus Inspect(const std::string& dos_name, PathFacts* facts) override;
  IoStatus ProbeLock(const std::string& dos_name, bool* held) override;
  IoStatus Rename(const std::string& from_dos, const std::string& to_dos,
                  RenameMode mode) override;
  // Refuses (EBUSY) to rename a file still open for writing: on a real
  // disk bytes still to be written or closed there would be lost to the
  // rename's reader, so a caller must close first.
  IoStatus Remove(const std::string& dos_name) override;
  IoStatus SyncFolder(const std::string& dos_name) override;
  ClockReading Now() override { return now_; }
  // Never a stop; but a run that asks more often than any walk here would
  // (the largest walks a few tens of thousands of users) goes round without
  // end, and is ended at once, so that a test or fuzz input fails within a
  // second instead of holding the run until its timeout.
  bool StopRequested() override;
  static constexpr long kRunawayStopQuestions = 1'000'000;

 private:
  long stop_questions_ = 0;
  static std::string Key(const std::string& dos_name);
  bool FolderExists(const std::string& key) const;

  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::set<std::string> read_only_;
  struct Owner {
    uint32_t uid = 0;
    uint32_t mode = 0644;
  };
  std::map<std::string, Owner> owners_;
  uint32_t running_uid_ = 0;
  // Writers open on each file's bytes; shared with the files, which may
  // outlive us.
  std::shared_ptr<std::map<const std::string*, int>> writers_ =
      std::make_shared<std::map<const std::string*, int>>();
  std::set<std::string> folders_;
  // Keys of the files locked; shared with the locks, which may outlive us.
  std::shared_ptr<std::set<std::string>> locked_ =
      std::make_shared<std::set<std::string>>();
  ClockReading now_{1993, 3, 31, 22, 15, 42};
};

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_MEM_ENV_H_
