#include "change/engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/testing/fault_env.h"
#include "host/testing/mem_env.h"
#include "host/testing/temp_dir.h"
#include "journal/journal_reader.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

constexpr int64_t kBlock = static_cast<int64_t>(kRecordsPerBlock);

// Lowers level 20 to 10 and clears the stamp; notes what it was shown.
class Lower : public ChangeMode {
 public:
  bool Plan(int64_t, const UserRecord& r, JournalEntry* e) const override {
    if (SecurityLevel(r) != 20) return false;
    e->fields = kLevelField | kStampField;
    e->old_level = 20;
    e->old_stamp = GetStamp(r);
    e->new_level = 10;
    e->new_stamp = {};
    return true;
  }
  void Before(int64_t slot, const UserRecord& r) override {
    seen.push_back(slot);
    records += Bytes(r);
    if (meddle) meddle(slot);
  }
  bool After(int64_t slot, const UserRecord&,
             const JournalEntry* entry) override {
    if (entry != nullptr) written.push_back(slot);
    return slot != end_after;
  }
  void Trailing(size_t bytes) override { trailing += bytes; }

  std::vector<int64_t> seen;
  std::vector<int64_t> written;
  std::string records;
  size_t trailing = 0;
  int64_t end_after = -1;
  std::function<void(int64_t)> meddle;  // before a record is handled
};

std::vector<UserRecord> Users(int n, int every_due = 1) {
  std::vector<UserRecord> users;
  for (int i = 0; i < n; ++i) {
    users.push_back(MakeUser("USER" + std::to_string(i),
                             every_due != 0 && i % every_due == 0 ? 20 : 30,
                             PackDate(1993, 1, 1 + i % 28), 0,
                             static_cast<uint8_t>(i)));
  }
  return users;
}

struct World {
  explicit World(const std::string& users) {
    mem.SetFile(kUserFileName, users);
  }
  ChangeRun Run(ChangeMode& mode) {
    std::unique_ptr<File> f;
    EXPECT_TRUE(OpenUserFile(env, &f).ok());
    JournalWriter journal(env, RunStart{});
    UserRecord buffer;
    ChangeEngine engine(env, *f, &journal, &buffer);
    FileCandidates file(*f);
    ChangeRun run = engine.Run(file, mode);
    EXPECT_TRUE(journal.End(RunEnd::kDone, 0).ok());
    return run;
  }
  std::string Users() const { return *mem.GetFile(kUserFileName); }
  std::vector<JournalEntry> Entries() {
    Journal j;
    std::string damage;
    EXPECT_TRUE(ReadJournal(mem, kJournalFileName, 1, &j, &damage).ok());
    EXPECT_EQ(damage, "");
    return j.runs.empty() ? std::vector<JournalEntry>{} : j.runs[0].entries;
  }
  // Entry writes to the journal: the first goes to a new file with its
  // header, the rest are appended; the run's end is not counted.
  int JournalWrites() const {
    return env.Count(kJournalTempName, FileOp::kWrite) / 2 +
           env.Count(kJournalFileName, FileOp::kAppend) - 1;
  }
  // The BBS rewrites the file under the open one.
  void Meanwhile(const std::string& bytes) {
    *const_cast<std::string*>(mem.GetFile(kUserFileName)) = bytes;
  }
  MemEnv mem;
  FaultEnv env{&mem};
};

std::string LoweredFile(std::vector<UserRecord> users, size_t upto) {
  for (size_t i = 0; i < upto && i < users.size(); ++i) {
    if (SecurityLevel(users[i]) == 20) {
      SetSecurityLevel(&users[i], 10);
      SetStamp(&users[i], {});
    }
  }
  return Bytes(users);
}

TEST(ChangeEngineTest, WalksEveryRecordAcrossBlocksAndTheTrailingPiece) {
  for (const std::string& tail : {std::string(), std::string("abcde")}) {
    const std::vector<UserRecord> users =
        Users(static_cast<int>(kBlock) * 2 + 7, 3);
    World w(Bytes(users) + tail);
    Lower mode;
    const ChangeRun run = w.Run(mode);
    EXPECT_EQ(run.stop, ChangeStop::kDone);
    EXPECT_EQ(mode.records, Bytes(users));
    EXPECT_EQ(mode.trailing, tail.size());
    EXPECT_EQ(w.Users(), LoweredFile(users, users.size()) + tail);
    EXPECT_EQ(run.changed, static_cast<long>(mode.written.size()));
    // Every record written has its entry, in walk order.
    const std::vector<JournalEntry> e = w.Entries();
    ASSERT_EQ(e.size(), mode.written.size());
    for (size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].index, static_cast<uint64_t>(mode.written[i]));
    }
  }
  World empty("");
  Lower mode;
  EXPECT_EQ(empty.Run(mode).stop, ChangeStop::kDone);
  EXPECT_TRUE(mode.seen.empty());
  EXPECT_EQ(empty.mem.GetFile(kJournalFileName), nullptr);
}

// The journal is written in batches that grow 1, 2, 4 ... blocks: a few
// writes for a long file, not one a block.
TEST(ChangeEngineTest, EntriesGoToTheJournalInGrowingBatches) {
  const int blocks = 11;
  World w(Bytes(Users(static_cast<int>(kBlock) * blocks, 50)));
  Lower mode;
  ASSERT_EQ(w.Run(mode).stop, ChangeStop::kDone);
  // 1 + 2 + 4 + 4 blocks.
  EXPECT_EQ(w.JournalWrites(), 4);
  // Each batch's blocks were all read before its first record was written.
  EXPECT_EQ(w.Entries().size(), mode.written.size());
}

TEST(ChangeEngineTest, StopsAtAFailedReadAStopOrTheModesEnd) {
  // None due: the reads are the blocks'.
  const std::vector<UserRecord> users = Users(static_cast<int>(kBlock) + 68, 0);
  struct Case {
    const char* what;
    std::function<void(FaultEnv&)> arm;
    int64_t end_after;
    ChangeStop stop;
    int64_t at_user;
    size_t seen;
  } cases[] = {
      {"second block read fails",
       [](FaultEnv& e) { e.FailNth(kUserFileName, FileOp::kRead, 2); }, -1,
       ChangeStop::kReadFailed, kBlock + 1, kRecordsPerBlock},
      {"second block read gets 10 records and a piece",
       [](FaultEnv& e) { e.FailReadPartway(kUserFileName, 2, 10 * 315 + 200); },
       -1, ChangeStop::kReadFailed, kBlock + 11, kRecordsPerBlock + 10},
      {"stop before the third", [](FaultEnv& e) { e.StopAtCheck(3); }, -1,
       ChangeStop::kStopped, 3, 2},
      {"the mode ends after the fifth", [](FaultEnv&) {}, 4, ChangeStop::kEnded,
       6, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    World w(Bytes(users));
    k.arm(w.env);
    Lower mode;
    mode.end_after = k.end_after;
    const ChangeRun run = w.Run(mode);
    EXPECT_EQ(run.stop, k.stop);
    EXPECT_EQ(run.at_user, k.at_user);
    EXPECT_EQ(mode.seen.size(), k.seen);
    // What was handled is done, nothing after it touched.
    EXPECT_EQ(w.Users(), LoweredFile(users, k.seen));
  }
}

// The BBS changes records between the block read and the fresh read: the
// plan made again on the fresh copy decides, and an entry that differs
// from the batch's goes to the journal first.
TEST(ChangeEngineTest, TheFreshCopyDecidesAndGetsItsOwnEntry) {
  std::vector<UserRecord> users = Users(6);
  World w(Bytes(users));
  std::vector<UserRecord> now = users;
  SetSecurityLevel(&now[1], 30);                 // no longer due
  SetStamp(&now[3], {0, PackDate(1993, 3, 1)});  // due, another entry
  now[4].bytes[300] ^= 0xFF;                     // due, same entry
  Lower mode;
  mode.meddle = [&](int64_t slot) {
    if (slot == 0) w.Meanwhile(Bytes(now));
  };
  const ChangeRun run = w.Run(mode);
  ASSERT_EQ(run.stop, ChangeStop::kDone);
  EXPECT_EQ(mode.written, (std::vector<int64_t>{0, 2, 3, 4, 5}));
  EXPECT_EQ(w.Users(), LoweredFile(now, now.size()));
  const std::vector<JournalEntry> e = w.Entries();
  // The batch (all six as the block had them), then user 4 afresh.
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[6].index, 3u);
  EXPECT_EQ(e[6].old_stamp.date, PackDate(1993, 3, 1));
  EXPECT_EQ(w.JournalWrites(), 2);
}

// Another program cuts the file behind the walk: before the fresh read,
// between it and the store, or while the store is under way. The record
// is not written past the end, the file keeps the length it was cut to,
// and the walk stops there as after a failed read.
TEST(ChangeEngineTest, ACutFileNeverGrowsBack) {
  const std::vector<UserRecord> users = Users(4);
  const std::string original = Bytes(users);
  enum When { kBeforeRead, kAfterRead, kInWrite };
  struct Case {
    const char* what;
    When when;
    size_t cut;
    int64_t at_user;  // where the walk stops
  } cases[] = {
      {"emptied before the fresh read", kBeforeRead, 0, 3},
      {"into the record before the fresh read", kBeforeRead, 700, 3},
      {"to the record's start after the fresh read", kAfterRead, 630, 3},
      {"into the record after the fresh read", kAfterRead, 944, 3},
      {"emptied while the store runs", kInWrite, 0, 3},
      {"into the record while the store runs", kInWrite, 800, 3},
      // The record is whole: written; the next one is gone.
      {"to the record's end while the store runs", kInWrite, 945, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    World w(original);
    Lower mode;
    // The third record (index 2) meets the cut. The reads are the
    // block's, then one fresh read a record; so are the writes.
    if (k.when == kBeforeRead) {
      mode.meddle = [&](int64_t slot) {
        if (slot == 2) w.Meanwhile(w.Users().substr(0, k.cut));
      };
    } else if (k.when == kAfterRead) {
      w.env.CutAfterRead(kUserFileName, 4, k.cut);
    } else {
      w.env.CutInWrite(kUserFileName, 3, k.cut);
    }
    const ChangeRun run = w.Run(mode);
    EXPECT_EQ(run.stop, ChangeStop::kReadFailed);
    EXPECT_EQ(run.at_user, k.at_user);
    EXPECT_EQ(run.status.reason(), kNoLongerWholeText);
    EXPECT_EQ(run.changed, k.at_user - 1);
    // Of the record met, the part before the cut may have been stored.
    const std::string now = w.Users();
    const size_t done = static_cast<size_t>(k.at_user - 1);
    EXPECT_EQ(now.size(), k.cut);
    EXPECT_TRUE(now == LoweredFile(users, done).substr(0, k.cut) ||
                now == LoweredFile(users, done + 1).substr(0, k.cut));
  }
}

// The same over a real file, cut by another thread while a walk of the
// whole file (as a night's) or of a run's entries (as a restore's) is under
// way, at a moment the test does not choose: however the race goes, the
// file never grows back past the length it was cut to.
TEST(ChangeEngineTest, ARealFileCutWhileTheWalkRunsNeverGrowsBack) {
  const int kUsers = 6000;
  const std::string original = Bytes(Users(kUsers, 3));
  std::vector<JournalEntry> entries;
  for (int i = 0; i < kUsers; i += 3) {
    JournalEntry e;
    e.index = static_cast<uint64_t>(i);
    entries.push_back(e);
  }
  // Takes the entries back the way a restore plans: the record still as the
  // block showed it.
  class Restore : public Lower {
   public:
    bool Plan(int64_t, const UserRecord& r, JournalEntry* e) const override {
      return Lower::Plan(0, r, e);
    }
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    dir.Write(kUserFileName, original);
    std::unique_ptr<Env> env = NewPosixEnv(dir.path());
    std::unique_ptr<File> f;
    ASSERT_TRUE(OpenUserFile(*env, &f).ok());
    const off_t cut = static_cast<off_t>(315) * (round * 450 % kUsers) + round;
    const std::string path = dir.File(kUserFileName);
    std::atomic<bool> go{false};
    std::thread cutter([&] {
      while (!go.load()) std::this_thread::yield();
      for (int k = 0; k < round * 50; ++k) std::this_thread::yield();
      ASSERT_EQ(truncate(path.c_str(), cut), 0);
    });
    JournalWriter journal(*env, RunStart{});
    UserRecord buffer;
    ChangeEngine engine(*env, *f, &journal, &buffer);
    FileCandidates file(*f);
    EntryCandidates named(*f, entries);
    Lower night;
    Restore restore;
    night.meddle = restore.meddle = [&](int64_t slot) {
      if (slot == 0) go = true;
    };
    const ChangeRun run =
        round % 2 == 0 ? engine.Run(file, night) : engine.Run(named, restore);
    go = true;
    cutter.join();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, cut);
    if (run.stop != ChangeStop::kDone) {
      EXPECT_EQ(run.stop, ChangeStop::kReadFailed);
    }
  }
}

// No change without its way back: a journal that cannot take the batch,
// or a fresh record's own entry, leaves the record as it is.
TEST(ChangeEngineTest, AJournalThatFailsStopsTheWalkBeforeTheRecord) {
  std::vector<UserRecord> users = Users(5);
  {
    World w(Bytes(users));
    w.env.FailNth(kJournalTempName, FileOp::kOpen, 1, ENOSPC);
    Lower mode;
    const ChangeRun run = w.Run(mode);
    EXPECT_EQ(run.stop, ChangeStop::kJournalFailed);
    EXPECT_EQ(run.at_user, 1);
    EXPECT_EQ(run.status.error(), ENOSPC);
    EXPECT_EQ(w.Users(), Bytes(users));
  }
  {
    World w(Bytes(users));
    std::vector<UserRecord> now = users;
    SetStamp(&now[2], {0, PackDate(1993, 3, 1)});
    w.env.FailNth(kJournalFileName, FileOp::kAppend, 1, ENOSPC);
    Lower mode;
    mode.meddle = [&](int64_t slot) {
      if (slot == 0) w.Meanwhile(Bytes(now));
    };
    const ChangeRun run = w.Run(mode);
    EXPECT_EQ(run.stop, ChangeStop::kJournalFailed);
    EXPECT_EQ(run.at_user, 3);
    EXPECT_EQ(w.Users(), LoweredFile(now, 2));
  }
}

}  // namespace
}  // namespace kelvor

namespace kelvor {
namespace {

// A restore's entries come a piece at a time, and the engine asks for the
// next piece only when the blocks in hand need it: however long the run,
// what is held stays a few blocks' worth. Every entry is still walked, in
// order, and its record changed.
TEST(ChangeEngineTest, EntriesAreTakenAPieceAtATime) {
  const int64_t kUsers = 12 * kBlock;
  World w(Bytes(Users(static_cast<int>(kUsers))));
  const size_t kPiece = 100;
  int64_t given = 0;
  int64_t most_ahead = 0;  // entries given past the candidate in hand
  class Seen : public Lower {
   public:
    std::function<void(int64_t)> at;
    void Before(int64_t slot, const UserRecord& r) override {
      at(slot);
      Lower::Before(slot, r);
    }
  } mode;
  mode.at = [&](int64_t slot) {
    most_ahead = std::max(most_ahead, given - slot);
  };
  std::unique_ptr<File> f;
  ASSERT_TRUE(OpenUserFile(w.env, &f).ok());
  JournalWriter journal(w.env, RunStart{});
  UserRecord buffer;
  ChangeEngine engine(w.env, *f, &journal, &buffer);
  EntryCandidates entries(*f, [&](std::vector<JournalEntry>* piece) {
    piece->clear();
    for (size_t k = 0; k < kPiece && given < kUsers; ++k) {
      JournalEntry e;
      e.index = static_cast<uint64_t>(given++);
      piece->push_back(e);
    }
    return IoStatus::Ok();
  });
  const ChangeRun run = engine.Run(entries, mode);
  EXPECT_EQ(run.stop, ChangeStop::kDone);
  EXPECT_EQ(run.changed, kUsers);
  EXPECT_EQ(given, kUsers);
  ASSERT_EQ(static_cast<int64_t>(mode.seen.size()), kUsers);
  EXPECT_EQ(mode.seen.back(), kUsers - 1);
  EXPECT_LE(most_ahead, static_cast<int64_t>(kMaxBatchBlocks + 1) * kBlock +
                            static_cast<int64_t>(kPiece));
}

}  // namespace
}  // namespace kelvor
