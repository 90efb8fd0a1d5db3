// An Env whose files live in memory, named as on DOS and matched ignoring
// letter case; for fuzzing and for tests that need no real directory.
#ifndef KELVOR_HOST_TESTING_MEM_ENV_H_
#define KELVOR_HOST_TESTING_MEM_ENV_H_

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

  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override;
  IoStatus LockFile(const std::string& dos_name,
                    std::unique_ptr<FileLock>* lock) override;
  IoStatus Rename(const std::string& from_dos, const std::string& to_dos,
                  RenameMode mode) override;
  ClockReading Now() override { return now_; }
  bool StopRequested() override { return false; }

 private:
  std::map<std::string, std::shared_ptr<std::string>> files_;
  // Keys of the files locked; shared with the locks, which may outlive us.
  std::shared_ptr<std::set<std::string>> locked_ =
      std::make_shared<std::set<std::string>>();
  ClockReading now_{1993, 3, 31, 22, 15, 42};
};

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_MEM_ENV_H_
