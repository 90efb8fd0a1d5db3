// An Env that loses power. It passes every call on to a MemEnv, which holds
// what the program sees, and keeps beside it what a disk would hold after
// a power cut: each file's bytes as last synced with the writes since kept
// apart, and each folder's names as last synced with the creations,
// renames and removals since kept apart. After the call chosen as the
// crash every call fails and nothing more reaches the files; CrashedFiles
// then gives a state the disk could come back in: with every unsynced
// change dropped, one file's dropped, or a random choice of them.
//
// A file's unsynced writes at offsets are dropped in any subset; its
// unsynced appends as a tail (the first dropped one maybe cut partway), as
// a file system that orders a growing file's blocks keeps them; a folder's
// unsynced name changes as a tail too, in the order they were made.
#ifndef KELVOR_HOST_TESTING_CRASH_ENV_H_
#define KELVOR_HOST_TESTING_CRASH_ENV_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/env.h"
#include "host/testing/env_wrapper.h"
#include "host/testing/mem_env.h"

namespace kelvor {

// Which unsynced changes a crashed state loses.
struct CrashDrop {
  enum Kind {
    kNothing,  // every change kept: as a kill, not a power cut
    kAll,      // everything since the last syncs
    kOneFile,  // only `file`'s unsynced bytes (names kept)
    kRandom,   // a choice made from `seed`
  };
  Kind kind = kAll;
  std::string file;  // FileKey, for kOneFile
  uint32_t seed = 0;
};

class CrashEnv : public EnvWrapper {
 public:
  // `live` holds the files as they stand now, all of them taken as on the
  // disk; `names` are those files (SetFile's names).
  CrashEnv(MemEnv* live, const std::vector<std::string>& names);
  ~CrashEnv() override;

  // The crash comes right after the n-th call (from 1) that reached the
  // files; 0: never.
  void CrashAfter(long n) { crash_after_ = n; }
  // Calls that reached the files so far (those after the crash not
  // counted).
  long calls() const { return calls_; }
  bool crashed() const { return crashed_; }
  // Files holding unsynced bytes (FileKeys), for kOneFile drops.
  std::vector<std::string> FilesWithUnsyncedBytes() const;
  // The files as the disk could hold them now, by FileKey.
  std::map<std::string, std::string> CrashedFiles(const CrashDrop& drop) const;

  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override;
  // Whole and on the disk under its name once it returns.
  IoStatus CreateWhole(const std::string& dos_name, const void* data,
                       size_t n) override;
  IoStatus LockFile(const std::string& dos_name,
                    std::unique_ptr<FileLock>* lock) override;
  IoStatus Rename(const std::string& from_dos, const std::string& to_dos,
                  RenameMode mode) override;
  IoStatus Remove(const std::string& dos_name) override;
  IoStatus SyncFolder(const std::string& dos_name) override;

  // Used by the files: counts a call, false once the crash has come.
  bool Reach();
  struct Model;
  Model& model() { return *model_; }

 private:
  std::unique_ptr<Model> model_;
  long crash_after_ = 0;
  long calls_ = 0;
  bool crashed_ = false;
};

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_CRASH_ENV_H_
