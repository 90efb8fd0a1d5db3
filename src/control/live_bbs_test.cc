// The nightly run against a live BBS: while it walks the user file, another
// writer (a thread with its own descriptor, as the BBS has) keeps rewriting
// the records of users the run leaves alone, and the bytes outside the level
// and stamp of users it lowers. None of the other writer's changes to users
// left alone may be lost, and a lowered user's record must carry the other
// writer's bytes as they were when the run read that record afresh, not as
// its block read found them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "console/testing/fake_console.h"
#include "control/dispatch.h"
#include "control/program.h"
#include "host/testing/env_wrapper.h"
#include "host/testing/temp_dir.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"
#include "userfile/user_file.h"

namespace kelvor {
namespace {

constexpr int kUsers = 20000;
// The other writer's mark: a version number in bytes the run never changes.
constexpr int kMarkOffset = 200;
constexpr char kMagic[4] = {'V', 'E', 'R', 'S'};

bool Lowered(int i) { return i % 4 == 0; }

// The record of user i after the other writer's v-th rewrite of it (v = 0:
// as the file began).
UserRecord Image(const UserRecord& base, int i, uint64_t v) {
  UserRecord r = base;
  if (v == 0) return r;
  std::memcpy(&r.bytes[kMarkOffset], kMagic, 4);
  std::memcpy(&r.bytes[kMarkOffset + 4], &v, 8);
  for (int k = kMarkOffset + 12; k < kUserRecordSize; ++k) {
    r.bytes[k] = static_cast<uint8_t>(v * 31 + static_cast<uint64_t>(i) + k);
  }
  return r;
}

uint64_t Version(const UserRecord& r) {
  if (std::memcmp(&r.bytes[kMarkOffset], kMagic, 4) != 0) return 0;
  uint64_t v;
  std::memcpy(&v, &r.bytes[kMarkOffset + 4], 8);
  return v;
}

// The BBS: rewrites whole records of users the run leaves alone and only
// the marked tail of users it lowers. Rewrites of one record are ordered.
class Bbs {
 public:
  Bbs(const std::string& path, const std::vector<UserRecord>& base)
      : base_(base), version_(base.size()), locks_(base.size()) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~Bbs() { ::close(fd_); }
  bool ok() const { return fd_ >= 0; }

  void Rewrite(int i) {
    std::lock_guard<std::mutex> hold(locks_[static_cast<size_t>(i)]);
    const uint64_t v = version_[static_cast<size_t>(i)].load() + 1;
    const UserRecord r = Image(base_[static_cast<size_t>(i)], i, v);
    const size_t from = Lowered(i) ? kMarkOffset : 0;
    const ssize_t n =
        ::pwrite(fd_, r.bytes.data() + from, kUserRecordSize - from,
                 static_cast<off_t>(RecordOffset(i) + from));
    if (n == static_cast<ssize_t>(kUserRecordSize - from)) {
      version_[static_cast<size_t>(i)].store(v);
    } else {
      ++failed_writes;
    }
  }
  // Held while the run reads a record afresh: a rewrite of one record is
  // one system call, which a read of the same bytes might otherwise see
  // half done.
  std::mutex& lock(int i) { return locks_[static_cast<size_t>(i)]; }
  uint64_t version(int i) const {
    return version_[static_cast<size_t>(i)].load();
  }

  std::atomic<int> failed_writes{0};

 private:
  const std::vector<UserRecord>& base_;
  std::vector<std::atomic<uint64_t>> version_;
  std::vector<std::mutex> locks_;
  int fd_ = -1;
};

// What the run asked of the user file, and the other writer's moves at the
// worst moments: right after a block was read (every user of it rewritten,
// so that the block in hand is stale) and right before a record is read
// afresh.
//
// A walk that goes round without end (an index that does not move on) must
// fail within seconds, not hold the suite until its timeout: past the reads
// and stop questions a whole walk needs many times over, the file refuses
// to be read and the run is asked to stop.
struct Watch {
  // Of the walk over kUsers users: a block read per kRecordsPerBlock users,
  // a fresh read per lowered user, a stop question at most per user.
  static constexpr long kReadBudget =
      10 * (kUsers / static_cast<long>(kRecordsPerBlock) + kUsers / 4 + 10);
  static constexpr long kStopBudget = 10 * (kUsers + 10);

  bool OverBudget() const {
    return reads.load() > kReadBudget || stop_questions.load() > kStopBudget;
  }

  Bbs* bbs = nullptr;
  std::atomic<long> reads{0};
  std::atomic<long> stop_questions{0};
  std::mutex mu;
  std::map<int, uint64_t> version_at_fresh_read;
  std::map<int, UserRecord> written;
  std::vector<uint64_t> stray_writes;  // offsets not of a whole record
};

class WatchedFile : public FileWrapper {
 public:
  WatchedFile(std::unique_ptr<File> base, Watch* w)
      : FileWrapper(std::move(base)), w_(w) {}
  IoStatus ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    if (++w_->reads > Watch::kReadBudget) {
      *got = 0;
      return IoStatus::Refused(EIO, "the walk reads without end", {});
    }
    const int i = static_cast<int>(offset / kUserRecordSize);
    if (n == kUserRecordSize && offset % kUserRecordSize == 0) {
      w_->bbs->Rewrite(i);
      uint64_t v;
      IoStatus s;
      {
        std::lock_guard<std::mutex> record(w_->bbs->lock(i));
        v = w_->bbs->version(i);
        s = base()->ReadAt(offset, buf, n, got);
      }
      std::lock_guard<std::mutex> hold(w_->mu);
      w_->version_at_fresh_read[i] = v;
      return s;
    }
    IoStatus s = base()->ReadAt(offset, buf, n, got);
    for (size_t k = 0; k < *got / kUserRecordSize; ++k) {
      if (i + static_cast<int>(k) < kUsers)
        w_->bbs->Rewrite(i + static_cast<int>(k));
    }
    return s;
  }
  IoStatus WriteInPlace(uint64_t offset, const void* buf, size_t n) override {
    {
      std::lock_guard<std::mutex> hold(w_->mu);
      if (n != kUserRecordSize || offset % kUserRecordSize != 0) {
        w_->stray_writes.push_back(offset);
      } else {
        UserRecord r;
        std::memcpy(r.bytes.data(), buf, n);
        w_->written[static_cast<int>(offset / kUserRecordSize)] = r;
      }
    }
    return FileWrapper::WriteInPlace(offset, buf, n);
  }

 private:
  Watch* w_;
};

class WatchedEnv : public EnvWrapper {
 public:
  WatchedEnv(Env* base, Watch* w) : EnvWrapper(base), w_(w) {}
  IoStatus Open(const std::string& dos_name, OpenMode mode,
                std::unique_ptr<File>* file) override {
    IoStatus s = EnvWrapper::Open(dos_name, mode, file);
    if (s.ok() && dos_name == kUserFileName) {
      *file = std::make_unique<WatchedFile>(std::move(*file), w_);
    }
    return s;
  }
  bool StopRequested() override {
    return ++w_->stop_questions > Watch::kStopBudget;
  }

 private:
  Watch* w_;
};

TEST(LiveBbsTest, TheRunLosesNoneOfTheOtherWritersChanges) {
  TempDir dir;
  std::unique_ptr<Env> real = NewPosixEnv(dir.path());
  const ClockReading now = real->Now();
  const uint16_t today = PackDate(now.year, now.month, now.day);
  std::vector<UserRecord> base;
  for (int i = 0; i < kUsers; ++i) {
    const std::string name = "USER " + std::to_string(i + 1);
    const uint8_t fill = static_cast<uint8_t>(i * 13);
    if (Lowered(i)) {
      base.push_back(MakeUser(name, 20, PackDate(1990, 1, 1), 1, fill));
    } else if (i % 4 == 1) {
      base.push_back(MakeUser(name, 20, today, 2, fill));  // not yet due
    } else {
      base.push_back(MakeUser(name, 100, PackDate(1990, 1, 1), 3, fill));
    }
  }
  // Logging on, stamps cleared when lowered.
  SettingsRecord settings;
  settings.log_changes = 1;
  SetLogPath(&settings, "KELVOR.LOG");
  const auto sb = EncodeSettings(settings);
  dir.Write("KELVOR.DAT", std::string(sb.begin(), sb.end()));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    dir.Write("SFUSERS.DAT", Bytes(base));
    ::unlink(dir.File("KELVOR.LOG").c_str());
    Bbs bbs(dir.File("SFUSERS.DAT"), base);
    ASSERT_TRUE(bbs.ok());
    Watch watch;
    watch.bbs = &bbs;
    WatchedEnv env(real.get(), &watch);

    // Meanwhile the BBS goes on by itself, at random users.
    std::atomic<bool> stop{false};
    std::atomic<long> background_writes{0};
    std::thread other([&] {
      std::mt19937 rng(static_cast<unsigned>(round));
      while (!stop.load()) {
        bbs.Rewrite(static_cast<int>(rng() % kUsers));
        ++background_writes;
      }
    });
    // The run starts once the BBS is busy, however late the thread is run.
    while (background_writes.load() == 0) std::this_thread::yield();
    FakeConsole fake;
    Program p;
    p.env = &env;
    p.console = &fake.console;
    const int status = RunProgram(p, {"20", "10", "30"});
    stop.store(true);
    other.join();
    ASSERT_FALSE(watch.OverBudget())
        << "the walk went round without end: " << watch.reads.load()
        << " reads, " << watch.stop_questions.load() << " stop questions";
    ASSERT_EQ(status, kExitOk);
    ASSERT_EQ(bbs.failed_writes.load(), 0);
    EXPECT_GT(background_writes.load(), 0);

    EXPECT_TRUE(watch.stray_writes.empty());
    EXPECT_EQ(watch.written.size(), static_cast<size_t>(kUsers / 4));
    const std::string file = dir.Read("SFUSERS.DAT");
    ASSERT_EQ(file.size(), static_cast<size_t>(kUsers) * kUserRecordSize);
    int bad = 0;
    for (int i = 0; i < kUsers && bad < 5; ++i) {
      const UserRecord now_in_file = FromBytes(file, static_cast<size_t>(i));
      const size_t at = static_cast<size_t>(i);
      if (!Lowered(i)) {
        // Never written by the run: the other writer's last rewrite stands.
        const bool lost =
            watch.written.count(i) != 0 ||
            Bytes(now_in_file) != Bytes(Image(base[at], i, bbs.version(i)));
        if (lost) {
          ADD_FAILURE() << "user " << i + 1 << ": the other writer's version "
                        << bbs.version(i) << " lost, file holds "
                        << Version(now_in_file);
          ++bad;
        }
        continue;
      }
      auto w = watch.written.find(i);
      if (w == watch.written.end()) {
        ADD_FAILURE() << "user " << i + 1 << " was not lowered";
        ++bad;
        continue;
      }
      // What the run wrote: the record as the other writer had it when the
      // run read it afresh, with only the level and stamp changed.
      const UserRecord& copy = w->second;
      const uint64_t v = Version(copy);
      UserRecord want = Image(base[at], i, v);
      SetSecurityLevel(&want, 10);
      SetStamp(&want, DateStamp{});
      if (v != watch.version_at_fresh_read[i] || Bytes(copy) != Bytes(want)) {
        ADD_FAILURE() << "user " << i + 1 << ": wrote version " << v
                      << ", the fresh read found "
                      << watch.version_at_fresh_read[i];
        ++bad;
        continue;
      }
      // In the file now: the run's change, under whichever of the run's
      // copy or the other writer's later tail came last.
      const uint64_t last = Version(now_in_file);
      UserRecord final_want = Image(base[at], i, last);
      SetSecurityLevel(&final_want, 10);
      SetStamp(&final_want, DateStamp{});
      if ((last != v && last != bbs.version(i)) ||
          Bytes(now_in_file) != Bytes(final_want)) {
        ADD_FAILURE() << "user " << i + 1 << ": file holds version " << last;
        ++bad;
      }
    }
    // The log tells of every lowered user once.
    const std::string log = dir.Read("KELVOR.LOG");
    EXPECT_NE(
        log.find("--- " + std::to_string(kUsers / 4) + " User(s) Changed"),
        std::string::npos);
  }
}

}  // namespace
}  // namespace kelvor
