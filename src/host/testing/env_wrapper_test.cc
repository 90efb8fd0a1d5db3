/*
 * Tries the forwarding wrappers over bases that write their calls, with arguments, into one shared
 * list and give back answers picked to be told apart. Each test compares the status and the out
 * parameters of a call with what the base gives, and at the end compares the whole list, so that a
 * call dropped, doubled, reordered or sent to another method shows. The list goes by pointer to
 * the NotingEnv and from it to the files it opens, so it has to outlive them.
 */
#include "host/testing/env_wrapper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "host/testing/file_op_name.h"

namespace kelvor {
namespace {

// A test double built on a wrapper keeps the behaviour of the Env it wraps
// only if every call reaches it, so each one is made here through the
// wrappers over bases that note the call and answer with results of their
// own. A new pure virtual leaves the wrappers abstract, which the compiler
// reports; one with a body has to be forwarded and tried here by hand.
using Calls = std::vector<std::string>;

// The errors spelled out in this class differ in errno, op and text from one method to the next,
// so an answer from the wrong one cannot pass for the right one.
class NotingFile : public File {
 public:
  explicit NotingFile(Calls* calls) : calls_(calls) {}
  // Notes its own end, which shows when its owner lets it go.
  ~NotingFile() override { calls_->push_back("~File"); }

  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    calls_->push_back("ReadAt " + std::to_string(offset) + " " +
                      std::to_string(n));
    // Fills one byte and reports a count of 1 although the read fails, so that both are seen to
    // pass through beside an error. This needs n to be at least 1.
    static_cast<char*>(buf)[0] = 'r';
    *got = 1;
    return IoStatus::Error(EIO, FileOp::kRead, "read");
  }
  IoStatus WriteAt(uint64_t offset, const void* buf, size_t n) override {
    // The bytes are taken by length, as buf need not end in a zero: abc at offset 315 is noted as
    // WriteAt 315 abc.
    calls_->push_back("WriteAt " + std::to_string(offset) + " " +
                      std::string(static_cast<const char*>(buf), n));
    return IoStatus::Error(ENOSPC, FileOp::kWrite, "write");
  }
  IoStatus WriteInPlace(uint64_t offset, const void* buf, size_t n) override {
    calls_->push_back("WriteInPlace " + std::to_string(offset) + " " +
                      std::string(static_cast<const char*>(buf), n));
    return NoLongerWhole();
  }
  IoStatus Append(const void* buf, size_t n) override {
    calls_->push_back("Append " +
                      std::string(static_cast<const char*>(buf), n));
    return IoStatus::Error(EFBIG, FileOp::kAppend, "append");
  }
  IoStatus Size(uint64_t* size) override {
    calls_->push_back("Size");
    *size = 315;
    return IoStatus::Error(EOVERFLOW, FileOp::kSize, "size");
  }
  IoStatus Truncate(uint64_t size) override {
    calls_->push_back("Truncate " + std::to_string(size));
    return IoStatus::Error(EROFS, FileOp::kTruncate, "truncate");
  }
  IoStatus Sync() override {
    calls_->push_back("Sync");
    return IoStatus::Error(EDQUOT, FileOp::kSync, "sync");
  }
  IoStatus Close() override {
    calls_->push_back("Close");
    return IoStatus::Error(EBADF, FileOp::kClose, "close");
  }

 private:
  Calls* calls_;
};

// Open, CreateWhole and Inspect answer with the same op, so their errno and text are what tell
// them apart.
class NotingEnv : public Env {
 public:
  explicit NotingEnv(Calls* calls) : calls_(calls) {}

  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override {
    calls_->push_back("Open " + dos_name + " " +
                      std::to_string(static_cast<int>(mode)));
    *file = std::make_unique<NotingFile>(calls_);
    opened = file->get();
    return IoStatus::Error(EACCES, FileOp::kOpen, "open");
  }
  IoStatus CreateWhole(const std::string& dos_name, const void* data,
                       size_t n) override {
    calls_->push_back("CreateWhole " + dos_name + " " +
                      std::string(static_cast<const char*>(data), n));
    return IoStatus::Error(EEXIST, FileOp::kOpen, "create");
  }
  IoStatus LockFile(const std::string& dos_name,
                    std::unique_ptr<FileLock>* lock) override {
    calls_->push_back("LockFile " + dos_name);
    *lock = std::make_unique<FileLock>();
    locked = lock->get();
    return IoStatus::Error(EWOULDBLOCK, FileOp::kLock, "lock");
  }
  IoStatus Inspect(const std::string& dos_name, PathFacts* facts) override {
    calls_->push_back("Inspect " + dos_name);
    facts->size = 630;
    return IoStatus::Error(ENOTDIR, FileOp::kOpen, "inspect");
  }
  IoStatus ProbeLock(const std::string& dos_name, bool* held) override {
    calls_->push_back("ProbeLock " + dos_name);
    *held = true;
    return IoStatus::Error(EBADF, FileOp::kLock, "probe");
  }
  IoStatus Rename(const std::string& from_dos, const std::string& to_dos,
                  RenameMode mode) override {
    calls_->push_back("Rename " + from_dos + " " + to_dos + " " +
                      std::to_string(static_cast<int>(mode)));
    return IoStatus::Error(EXDEV, FileOp::kRename, "rename");
  }
  IoStatus Remove(const std::string& dos_name) override {
    calls_->push_back("Remove " + dos_name);
    return IoStatus::Error(EPERM, FileOp::kRemove, "remove");
  }
  IoStatus SyncFolder(const std::string& dos_name) override {
    calls_->push_back("SyncFolder " + dos_name);
    return IoStatus::Error(EROFS, FileOp::kSync, "sync folder");
  }
  ClockReading Now() override {
    calls_->push_back("Now");
    // Six different values, so that two fields swapped on the way would show.
    return {2001, 2, 3, 4, 5, 6};
  }
  bool StopRequested() override {
    calls_->push_back("StopRequested");
    return true;
  }

  // The last file and lock handed out, kept for comparing pointers. The caller owns them, so these
  // dangle once it drops them.
  File* opened = nullptr;
  FileLock* locked = nullptr;

 private:
  Calls* calls_;
};

// The status a base answered, as the wrapper handed it on.
std::string Shown(const IoStatus& s) {
  // The op is added by name so that it is compared even where the text does not carry it.
  return s.ToString() + " " + FileOpName(s.op());
}

TEST(EnvWrapperTest, EveryEnvCallReachesTheBaseAndItsAnswerComesBack) {
  // Declared first and so destroyed last: the opened file still writes ~File into it when the
  // test's locals are torn down.
  Calls calls;
  NotingEnv base(&calls);
  EnvWrapper env(&base);

  std::unique_ptr<File> file;
  // The base sets the file and still answers with an error; the wrapper has to pass on both.
  EXPECT_EQ(Shown(env.Open("SFUSERS.DAT", OpenMode::kAppendRead, &file)),
            Shown(IoStatus::Error(EACCES, FileOp::kOpen, "open")));
  // The same pointer, so the wrapper handed on the base's own file, neither wrapped nor replaced.
  EXPECT_EQ(file.get(), base.opened);
  EXPECT_EQ(Shown(env.CreateWhole("KELVOR.DAT", "whole", 5)),
            Shown(IoStatus::Error(EEXIST, FileOp::kOpen, "create")));
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(Shown(env.LockFile("KELVOR.DAT", &lock)),
            Shown(IoStatus::Error(EWOULDBLOCK, FileOp::kLock, "lock")));
  EXPECT_EQ(lock.get(), base.locked);
  PathFacts facts;
  EXPECT_EQ(Shown(env.Inspect("KELVOR.LOG", &facts)),
            Shown(IoStatus::Error(ENOTDIR, FileOp::kOpen, "inspect")));
  EXPECT_EQ(facts.size, 630u);
  // Starts false, so that true can only have come from the base.
  bool held = false;
  EXPECT_EQ(Shown(env.ProbeLock("KELVOR.DAT", &held)),
            Shown(IoStatus::Error(EBADF, FileOp::kLock, "probe")));
  EXPECT_TRUE(held);
  EXPECT_EQ(Shown(env.Rename("KELVOR.UNT", "KELVOR.UND", RenameMode::kKeep)),
            Shown(IoStatus::Error(EXDEV, FileOp::kRename, "rename")));
  EXPECT_EQ(Shown(env.Remove("KELVOR.UNT")),
            Shown(IoStatus::Error(EPERM, FileOp::kRemove, "remove")));
  EXPECT_EQ(Shown(env.SyncFolder("KELVOR.UND")),
            Shown(IoStatus::Error(EROFS, FileOp::kSync, "sync folder")));
  const ClockReading now = env.Now();
  EXPECT_EQ(std::vector<int>({now.year, now.month, now.day, now.hour,
                              now.minute, now.second}),
            std::vector<int>({2001, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(env.StopRequested());

  // Comparing the vectors checks order and count as well. ~File is not among the entries, because
  // the opened file is still alive here.
  EXPECT_EQ(calls,
            Calls({"Open SFUSERS.DAT " +
                       std::to_string(static_cast<int>(OpenMode::kAppendRead)),
                   "CreateWhole KELVOR.DAT whole", "LockFile KELVOR.DAT",
                   "Inspect KELVOR.LOG", "ProbeLock KELVOR.DAT",
                   "Rename KELVOR.UNT KELVOR.UND " +
                       std::to_string(static_cast<int>(RenameMode::kKeep)),
                   "Remove KELVOR.UNT", "SyncFolder KELVOR.UND", "Now",
                   "StopRequested"}));
}

TEST(EnvWrapperTest, EveryFileCallReachesTheBaseAndItsAnswerComesBack) {
  Calls calls;
  {
    // The inner block ends the wrapper's life before the list is compared, so that ~File is
    // already in it.
    FileWrapper file(std::make_unique<NotingFile>(&calls));
    // Zeroed, so that the r found in it later was put there by the base; its size is the 4 in
    // ReadAt 630 4.
    char buf[4] = {};
    size_t got = 0;
    EXPECT_EQ(Shown(file.ReadAt(630, buf, sizeof buf, &got)),
              Shown(IoStatus::Error(EIO, FileOp::kRead, "read")));
    EXPECT_EQ(buf[0], 'r');
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(Shown(file.WriteAt(315, "abc", 3)),
              Shown(IoStatus::Error(ENOSPC, FileOp::kWrite, "write")));
    // Noted as WriteInPlace 945 def: had the wrapper turned it into a WriteAt, the list would
    // differ.
    EXPECT_EQ(Shown(file.WriteInPlace(945, "def", 3)), Shown(NoLongerWhole()));
    EXPECT_EQ(Shown(file.Append("line", 4)),
              Shown(IoStatus::Error(EFBIG, FileOp::kAppend, "append")));
    uint64_t size = 0;
    EXPECT_EQ(Shown(file.Size(&size)),
              Shown(IoStatus::Error(EOVERFLOW, FileOp::kSize, "size")));
    EXPECT_EQ(size, 315u);
    EXPECT_EQ(Shown(file.Truncate(630)),
              Shown(IoStatus::Error(EROFS, FileOp::kTruncate, "truncate")));
    EXPECT_EQ(Shown(file.Sync()),
              Shown(IoStatus::Error(EDQUOT, FileOp::kSync, "sync")));
    // Close leaves the base alive: ~File comes after it in the list, from the wrapper's
    // destruction.
    EXPECT_EQ(Shown(file.Close()),
              Shown(IoStatus::Error(EBADF, FileOp::kClose, "close")));
  }
  // The wrapper owns its base: the base goes with it.
  EXPECT_EQ(calls, Calls({"ReadAt 630 4", "WriteAt 315 abc",
                          "WriteInPlace 945 def", "Append line", "Size",
                          "Truncate 630", "Sync", "Close", "~File"}));
}

}  // namespace
}  // namespace kelvor
