/*
 * Runs file calls against the live MemEnv and keeps a model of which changes a sync has settled.
 * An override here first asks Reach, then calls the base, and enters a change in the Model only if
 * the base reported success. Sync folds a file's pending bytes into its synced ones, SyncFolder
 * does the same for a folder's names, and CrashedFiles builds a disk from the synced state plus a
 * chosen part of what is pending. Names lead to inode numbers, so bytes and names can be lost
 * apart from each other.
 */
#include "host/testing/crash_env.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "host/testing/file_key.h"

namespace kelvor {

// A file's bytes, its names in folders, and what of both is on the disk.
struct CrashEnv::Model {
  struct Change {
    enum Kind { kWrite, kAppend, kTruncate } kind;
    uint64_t offset = 0;  // writes and appends (the end it was made at)
    std::string bytes;
    uint64_t size = 0;  // truncates
  };
  // The synced bytes are what a power cut leaves in any case; the changes since stand in the order
  // they were made, until SyncBytes replays and clears them.
  struct Inode {
    std::string synced;
    std::vector<Change> unsynced;
  };
  struct NameChange {
    enum Kind { kLink, kUnlink, kRename } kind;
    std::string name;  // linked, removed, or renamed to
    std::string from;  // renamed from
    int inode = 0;
  };

  // Inodes are never erased: after a removal or a replacing rename, synced_names may still lead to
  // the old one, which then comes back after the crash.
  std::map<int, Inode> inodes;
  std::map<std::string, int> live_names;
  std::map<std::string, int> synced_names;
  std::map<std::string, std::vector<NameChange>> unsynced_names;  // by folder
  // Counts from 1, so that 0 can stand for no inode.
  int next_inode = 1;

  static std::string FolderOf(const std::string& key) {
    const size_t sep = key.rfind('\\');
    return sep == std::string::npos ? std::string() : key.substr(0, sep);
  }
  int Add(std::string synced) {
    const int id = next_inode++;
    inodes[id].synced = std::move(synced);
    return id;
  }
  // A rename is filed under the folder of its new name alone: moving A\X to B\Y waits for a sync
  // of B, which then also takes X out of A.
  void NameChanged(NameChange change) {
    unsynced_names[FolderOf(change.name)].push_back(std::move(change));
  }
  static void Apply(const NameChange& c, std::map<std::string, int>* names) {
    switch (c.kind) {
      case NameChange::kLink:
        (*names)[c.name] = c.inode;
        break;
      case NameChange::kUnlink:
        names->erase(c.name);
        break;
      case NameChange::kRename:
        names->erase(c.from);
        (*names)[c.name] = c.inode;
        break;
    }
  }
  // Replayed in the order made: a name linked, removed and linked again has to end at its last
  // inode.
  void SyncNames(const std::string& folder) {
    for (const NameChange& c : unsynced_names[folder]) Apply(c, &synced_names);
    unsynced_names.erase(folder);
  }
  static void Apply(const Change& c, std::string* bytes, size_t keep) {
    if (c.kind == Change::kTruncate) {
      bytes->resize(c.size, '\0');
      return;
    }
    const size_t n = std::min(keep, c.bytes.size());
    // A gap is filled with zeros: 2 bytes at offset 10 of a 4-byte file make it 12 long, with
    // bytes 4 to 9 zero. Without growing first, the copy would run past the string's end.
    if (bytes->size() < c.offset + n) bytes->resize(c.offset + n, '\0');
    std::memcpy(bytes->data() + c.offset, c.bytes.data(), n);
  }
  void SyncBytes(int inode) {
    Inode& f = inodes[inode];
    for (const Change& c : f.unsynced) Apply(c, &f.synced, c.bytes.size());
    f.unsynced.clear();
  }
};

namespace {

// Every call after the crash: the machine is off.
IoStatus Lost(FileOp op) { return IoStatus::Error(EIO, op, "crashed"); }

// Holds the inode's number, not its name, so that changes made after a rename still go to the same
// file. The CrashEnv has to outlive it.
class CrashFile : public FileWrapper {
 public:
  CrashFile(CrashEnv* env, int inode, std::unique_ptr<File> base)
      : FileWrapper(std::move(base)), env_(env), inode_(inode) {}

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    if (!env_->Reach()) {
      *got = 0;
      return Lost(FileOp::kRead);
    }
    return FileWrapper::ReadAt(offset, buf, n, got);
  }
  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    if (!env_->Reach()) return Lost(FileOp::kWrite);
    IoStatus s = FileWrapper::WriteAt(offset, buf, n);
    if (s.ok()) {
      Note({CrashEnv::Model::Change::kWrite, offset,
            std::string(static_cast<const char*>(buf), n), 0});
    }
    return s;
  }
  IoStatus Append(const void* buf, size_t n) override {
    if (!env_->Reach()) return Lost(FileOp::kAppend);
    uint64_t end = 0;
    // The end is taken before the append, since afterwards it would include the new bytes, and
    // through the base class, so that it does not count as a call of its own.
    FileWrapper::Size(&end);
    IoStatus s = FileWrapper::Append(buf, n);
    if (s.ok()) {
      Note({CrashEnv::Model::Change::kAppend, end,
            std::string(static_cast<const char*>(buf), n), 0});
    }
    return s;
  }
  IoStatus Size(uint64_t* size) override {
    if (!env_->Reach()) return Lost(FileOp::kSize);
    return FileWrapper::Size(size);
  }
  IoStatus Truncate(uint64_t size) override {
    if (!env_->Reach()) return Lost(FileOp::kTruncate);
    IoStatus s = FileWrapper::Truncate(size);
    if (s.ok()) Note({CrashEnv::Model::Change::kTruncate, 0, {}, size});
    return s;
  }
  IoStatus Sync() override {
    if (!env_->Reach()) return Lost(FileOp::kSync);
    IoStatus s = FileWrapper::Sync();
    if (s.ok()) env_->model().SyncBytes(inode_);
    return s;
  }
  IoStatus Close() override {
    // The base is closed even after the crash, so that the live file is let go; only the answer
    // changes.
    const bool reached = env_->Reach();
    IoStatus s = FileWrapper::Close();
    return reached ? s : Lost(FileOp::kClose);
  }

 private:
  void Note(CrashEnv::Model::Change change) {
    env_->model().inodes[inode_].unsynced.push_back(std::move(change));
  }

  CrashEnv* env_;
  int inode_;
};

}  // namespace

CrashEnv::CrashEnv(MemEnv* live, const std::vector<std::string>& names)
    : EnvWrapper(live), model_(std::make_unique<Model>()) {
  for (const std::string& name : names) {
    const std::string* bytes = live->GetFile(name);
    if (bytes == nullptr) continue;
    const std::string key = FileKey(name);
    const int id = model_->Add(*bytes);
    model_->live_names[key] = id;
    model_->synced_names[key] = id;
  }
}

// Defined here, where Model is complete, as the unique_ptr needs for deleting it.
CrashEnv::~CrashEnv() = default;

bool CrashEnv::Reach() {
  if (crashed_) return false;
  ++calls_;
  // With crash_after_ at 3, calls 1 to 3 pass; the fourth raises calls_ to 4, sets crashed_, puts
  // calls_ back to 3 and fails. So crashed() turns true at the first refused call, not at the end
  // of the third.
  if (crash_after_ > 0 && calls_ > crash_after_) {
    crashed_ = true;
    --calls_;
    return false;
  }
  return true;
}

IoStatus CrashEnv::Open(const std::string& dos_name, OpenMode mode,
                        std::unique_ptr<File>* file) {
  if (!Reach()) return Lost(FileOp::kOpen);
  const std::string key = FileKey(dos_name);
  std::unique_ptr<File> base;
  IoStatus s = EnvWrapper::Open(dos_name, mode, &base);
  if (!s.ok()) return s;
  auto it = model_->live_names.find(key);
  // A file the constructor was not given counts as new here, with empty synced bytes, even if the
  // MemEnv already held it; so the constructor's names must cover the files there from the start.
  if (it == model_->live_names.end()) {
    const int id = model_->Add({});
    it = model_->live_names.emplace(key, id).first;
    model_->NameChanged({Model::NameChange::kLink, key, {}, id});
  } else if (mode == OpenMode::kCreateTruncate) {
    // The old bytes stay in synced until the file is synced, so a crash can bring them back.
    model_->inodes[it->second].unsynced.push_back(
        {Model::Change::kTruncate, 0, {}, 0});
  }
  *file = std::make_unique<CrashFile>(this, it->second, std::move(base));
  return s;
}

IoStatus CrashEnv::CreateWhole(const std::string& dos_name, const void* data,
                               size_t n) {
  if (!Reach()) return Lost(FileOp::kOpen);
  IoStatus s = EnvWrapper::CreateWhole(dos_name, data, n);
  if (!s.ok()) return s;
  const std::string key = FileKey(dos_name);
  const int id = model_->Add(std::string(static_cast<const char*>(data), n));
  model_->live_names[key] = id;
  model_->NameChanged({Model::NameChange::kLink, key, {}, id});
  // Also settles the folder's earlier pending name changes, since they are replayed in order up to
  // this link.
  model_->SyncNames(Model::FolderOf(key));
  return s;
}

IoStatus CrashEnv::LockFile(const std::string& dos_name,
                            std::unique_ptr<FileLock>* lock) {
  if (!Reach()) return Lost(FileOp::kLock);
  return EnvWrapper::LockFile(dos_name, lock);
}

IoStatus CrashEnv::Rename(const std::string& from_dos,
                          const std::string& to_dos, RenameMode mode) {
  if (!Reach()) return Lost(FileOp::kRename);
  IoStatus s = EnvWrapper::Rename(from_dos, to_dos, mode);
  if (!s.ok()) return s;
  const std::string from = FileKey(from_dos);
  const std::string to = FileKey(to_dos);
  const int id = model_->live_names[from];
  model_->live_names.erase(from);
  model_->live_names[to] = id;
  model_->NameChanged({Model::NameChange::kRename, to, from, id});
  return s;
}

IoStatus CrashEnv::Remove(const std::string& dos_name) {
  if (!Reach()) return Lost(FileOp::kRemove);
  IoStatus s = EnvWrapper::Remove(dos_name);
  if (!s.ok()) return s;
  const std::string key = FileKey(dos_name);
  model_->live_names.erase(key);
  model_->NameChanged({Model::NameChange::kUnlink, key, {}, 0});
  return s;
}

IoStatus CrashEnv::SyncFolder(const std::string& dos_name) {
  if (!Reach()) return Lost(FileOp::kSync);
  IoStatus s = EnvWrapper::SyncFolder(dos_name);
  if (s.ok()) model_->SyncNames(Model::FolderOf(FileKey(dos_name)));
  return s;
}

std::vector<std::string> CrashEnv::FilesWithUnsyncedBytes() const {
  std::vector<std::string> names;
  for (const auto& [name, id] : model_->live_names) {
    if (!model_->inodes.at(id).unsynced.empty()) names.push_back(name);
  }
  return names;
}

std::map<std::string, std::string> CrashEnv::CrashedFiles(
    const CrashDrop& drop) const {
  // One generator serves all the choices, drawn in the maps' sorted order, so a seed gives the
  // same state again with the same standard library.
  std::mt19937 random(drop.seed);
  const auto below = [&random](size_t n) {
    // Both ends are included: below(3) gives 0, 1, 2 or 3.
    return std::uniform_int_distribution<size_t>(0, n)(random);
  };
  std::map<std::string, int> names = model_->synced_names;
  for (const auto& [folder, changes] : model_->unsynced_names) {
    size_t keep = changes.size();
    if (drop.kind == CrashDrop::kAll) keep = 0;
    if (drop.kind == CrashDrop::kRandom) keep = below(changes.size());
    for (size_t i = 0; i < keep; ++i) Model::Apply(changes[i], &names);
  }
  // No inode is numbered 0, so a drop.file that is not a live name drops nothing.
  int dropped_inode = 0;
  if (drop.kind == CrashDrop::kOneFile) {
    const auto it = model_->live_names.find(drop.file);
    if (it != model_->live_names.end()) dropped_inode = it->second;
  }
  std::map<std::string, std::string> files;
  for (const auto& [name, id] : names) {
    const Model::Inode& inode = model_->inodes.at(id);
    std::string bytes = inode.synced;
    const bool keep_all =
        drop.kind == CrashDrop::kNothing ||
        (drop.kind == CrashDrop::kOneFile && id != dropped_inode);
    const bool keep_none = drop.kind == CrashDrop::kAll ||
                           (drop.kind == CrashDrop::kOneFile && !keep_all);
    // Appends are kept as a head: the first of them left out may still
    // have part of its bytes on the disk.
    size_t appends = 0;
    for (const Model::Change& c : inode.unsynced) {
      appends += c.kind == Model::Change::kAppend;
    }
    // With 3 pending appends and 1 kept, the first is applied whole, the second up to a random
    // length and the third not at all.
    const size_t appends_kept = keep_all    ? appends
                                : keep_none ? 0
                                            : below(appends);
    size_t append = 0;
    for (const Model::Change& c : inode.unsynced) {
      if (keep_none) break;
      if (c.kind == Model::Change::kAppend) {
        if (append < appends_kept) {
          Model::Apply(c, &bytes, c.bytes.size());
        } else if (append == appends_kept && !keep_all) {
          Model::Apply(c, &bytes, below(c.bytes.size()));
        }
        ++append;
      } else if (keep_all || below(1) == 1) {
        // In a random drop each write or truncation has a coin toss of its own, so a later one may
        // survive where an earlier one is lost.
        Model::Apply(c, &bytes, c.bytes.size());
      }
    }
    files[name] = std::move(bytes);
  }
  return files;
}

}  // namespace kelvor
