#include "userfile/user_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing/fault_env.h"
#include "host/testing/temp_dir.h"
#include "userfile/testing/user_fixture.h"
#include "userfile/user_walk.h"

namespace kelvor {
namespace {

class UserFileTest : public ::testing::Test {
 protected:
  std::vector<UserRecord> Users(int n) {
    std::vector<UserRecord> users;
    for (int i = 0; i < n; ++i) {
      users.push_back(MakeUser("USER" + std::to_string(i), 20,
                               PackDate(1993, 1, 1 + i % 28), 0,
                               static_cast<uint8_t>(i)));
    }
    return users;
  }
  std::unique_ptr<File> Open() {
    std::unique_ptr<File> f;
    EXPECT_TRUE(OpenUserFile(env_, &f).ok());
    return f;
  }

  TempDir dir_;
  std::unique_ptr<Env> real_ = NewPosixEnv(dir_.path());
  FaultEnv env_{real_.get()};
};

// Records the pieces and records a walk hands out.
struct Recorder {
  std::vector<size_t> pieces;
  std::string records;
  int fail_at = -1;
  int end_after = -1;
  void Piece(size_t n) { pieces.push_back(n); }
  RecordStep Record(int64_t index, const UserRecord& r) {
    if (index == fail_at) return RecordStep::kWriteFailed;
    records += Bytes(r);
    return index == end_after ? RecordStep::kEnd : RecordStep::kNext;
  }
};

TEST_F(UserFileTest, OpensOnlyAnExistingFileWhateverItsCase) {
  std::unique_ptr<File> f;
  EXPECT_FALSE(OpenUserFile(env_, &f).ok());
  EXPECT_FALSE(dir_.Exists("SFUSERS.DAT"));
  dir_.Write("sfusers.dat", Bytes(Users(2)) + "xyz");
  ASSERT_TRUE(OpenUserFile(env_, &f).ok());
  uint64_t length = 0;
  int64_t users = 0;
  ASSERT_TRUE(UserCount(*f, &length, &users).ok());
  EXPECT_EQ(length, 2u * 315 + 3);
  EXPECT_EQ(users, 2);
}

TEST_F(UserFileTest, WalkHandsOutEveryRecordAcrossBlocksAndTheTrailingPiece) {
  const std::vector<UserRecord> users = Users(7);
  for (size_t per_block :
       {size_t{1}, size_t{2}, size_t{3}, size_t{7}, kRecordsPerBlock}) {
    for (const std::string& tail : {std::string(), std::string("abcde")}) {
      SCOPED_TRACE(per_block);
      dir_.Write("SFUSERS.DAT", Bytes(users) + tail);
      auto f = Open();
      RecordReader reader(f.get(), per_block);
      std::string got;
      std::vector<size_t> pieces;
      for (;;) {
        const UserRecord* r = nullptr;
        size_t n = 0;
        ASSERT_TRUE(reader.ReadNextRecord(&r, &n).ok());
        if (n == 0) break;
        pieces.push_back(n);
        got += Bytes(*r).substr(0, n);
      }
      EXPECT_EQ(got, Bytes(users) + tail);
      std::vector<size_t> want(7, 315);
      if (!tail.empty()) want.push_back(5);
      EXPECT_EQ(pieces, want);
    }
  }
}

TEST_F(UserFileTest, EmptyFileEndsAtOnce) {
  dir_.Write("SFUSERS.DAT", "");
  auto f = Open();
  Recorder rec;
  const WalkResult w = WalkUserFile(env_, *f, rec);
  EXPECT_EQ(w.end, WalkEnd::kDone);
  EXPECT_TRUE(rec.pieces.empty());
}

TEST_F(UserFileTest, TrailingPieceIsCountedByTheBarButIsNoUser) {
  dir_.Write("SFUSERS.DAT", Bytes(Users(2)) + std::string(100, 'x'));
  auto f = Open();
  Recorder rec;
  EXPECT_EQ(WalkUserFile(env_, *f, rec).end, WalkEnd::kDone);
  EXPECT_EQ(rec.pieces, (std::vector<size_t>{315, 315, 100}));
  EXPECT_EQ(rec.records, Bytes(Users(2)));
}

TEST_F(UserFileTest, WalkStopsAtAFailedReadAStopRequestOrAFailedRecord) {
  // A block and some: the second block read fails, and the first user it
  // was to deliver was not handled.
  const int64_t block = static_cast<int64_t>(kRecordsPerBlock);
  dir_.Write("SFUSERS.DAT", Bytes(Users(static_cast<int>(block) + 68)));
  {
    env_.FailNth("SFUSERS.DAT", FileOp::kRead, 2);
    auto f = Open();
    Recorder rec;
    const WalkResult w = WalkUserFile(env_, *f, rec);
    EXPECT_EQ(w.end, WalkEnd::kReadFailed);
    EXPECT_EQ(w.stopped_at_user, block + 1);
    EXPECT_EQ(rec.pieces.size(), kRecordsPerBlock);
    EXPECT_EQ(env_.Count("SFUSERS.DAT", FileOp::kRead), 2);  // no retry
  }
  {
    // The second block read gets 10 records and part of an 11th, then
    // fails: those 10 are handled, and the 11th is the one named.
    FaultEnv env(real_.get());
    env.FailReadPartway("SFUSERS.DAT", 2, 10 * 315 + 200);
    std::unique_ptr<File> f;
    ASSERT_TRUE(OpenUserFile(env, &f).ok());
    Recorder rec;
    const WalkResult w = WalkUserFile(env, *f, rec);
    EXPECT_EQ(w.end, WalkEnd::kReadFailed);
    EXPECT_EQ(w.stopped_at_user, block + 11);
    EXPECT_EQ(rec.pieces,
              std::vector<size_t>(static_cast<size_t>(block) + 10, 315));
    EXPECT_EQ(rec.records, Bytes(Users(static_cast<int>(block) + 10)));
    EXPECT_EQ(env.Count("SFUSERS.DAT", FileOp::kRead), 2);
  }
  {
    FaultEnv env(real_.get());
    env.StopAtCheck(3);
    std::unique_ptr<File> f;
    ASSERT_TRUE(OpenUserFile(env, &f).ok());
    Recorder rec;
    const WalkResult w = WalkUserFile(env, *f, rec);
    EXPECT_EQ(w.end, WalkEnd::kStopped);
    EXPECT_EQ(w.stopped_at_user, 3);
    EXPECT_EQ(rec.pieces.size(), 2u);
  }
  {
    auto f = Open();
    Recorder rec;
    rec.fail_at = 4;
    const WalkResult w = WalkUserFile(env_, *f, rec);
    EXPECT_EQ(w.end, WalkEnd::kWriteFailed);
    EXPECT_EQ(w.stopped_at_user, 5);
  }
  {
    // The handler ends the walk after a record it handled.
    auto f = Open();
    Recorder rec;
    rec.end_after = 4;
    const WalkResult w = WalkUserFile(env_, *f, rec);
    EXPECT_EQ(w.end, WalkEnd::kEnded);
    EXPECT_EQ(w.stopped_at_user, 6);
    EXPECT_EQ(rec.records, Bytes(Users(5)));
  }
}

// Takes the records in bulk up to every fifth user, which it leaves to
// the walk's one-at-a-time path.
struct BulkRecorder : Recorder {
  std::string how;  // 'b' for a record taken in bulk, 'r' for one by one
  RecordStep Record(int64_t index, const UserRecord& r) {
    how += 'r';
    return Recorder::Record(index, r);
  }
  template <typename GoOn>
  size_t QuietRun(int64_t index, const UserRecord* run, size_t count,
                  GoOn&& go_on) {
    size_t n = 0;
    while (n < count && (index + static_cast<int64_t>(n) + 1) % 5 != 0) ++n;
    n = n == 0 ? 0 : go_on(n);
    for (size_t i = 0; i < n; ++i) {
      pieces.push_back(kUserRecordSize);
      records += Bytes(run[i]);
      how += 'b';
    }
    return n;
  }
};

TEST_F(UserFileTest, RecordsTakenInBulkAreHandedOutOnceAndStopWhereAsked) {
  // One block, and two: the second one's first user is the one at block + 1.
  const int block = static_cast<int>(kRecordsPerBlock);
  struct Case {
    int users;
    int stop_at;  // 0: no stop
  };
  const Case kCases[] = {{23, 0},
                         {23, 1},
                         {23, 2},
                         {23, 5},
                         {23, 7},
                         {23, 20},
                         {block + 23, 0},
                         {block + 23, block},
                         {block + 23, block + 1},
                         {block + 23, block + 2}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.users << " users, stop " << k.stop_at);
    const int stop_at = k.stop_at;
    const std::vector<UserRecord> users = Users(k.users);
    dir_.Write("SFUSERS.DAT", Bytes(users));
    FaultEnv env(real_.get());
    if (stop_at != 0) env.StopAtCheck(stop_at);
    std::unique_ptr<File> f;
    ASSERT_TRUE(OpenUserFile(env, &f).ok());
    BulkRecorder rec;
    const WalkResult w = WalkUserFile(env, *f, rec);
    const int handled = stop_at == 0 ? k.users : stop_at - 1;
    EXPECT_EQ(w.end, stop_at == 0 ? WalkEnd::kDone : WalkEnd::kStopped);
    if (stop_at != 0) {
      EXPECT_EQ(w.stopped_at_user, stop_at);
    }
    // In order, each once, whichever way it went.
    EXPECT_EQ(rec.records, Bytes(std::vector<UserRecord>(
                               users.begin(), users.begin() + handled)));
    EXPECT_EQ(rec.pieces.size(), static_cast<size_t>(handled));
    // Every fifth user one by one, the others in bulk, the first of the
    // block read among them.
    std::string want;
    for (int i = 0; i < handled; ++i) want += (i + 1) % 5 == 0 ? 'r' : 'b';
    EXPECT_EQ(rec.how, want);
    // One check for every user begun, and the one that stopped the walk.
    EXPECT_EQ(env.StopChecks(), handled + (stop_at != 0));
  }
}

TEST_F(UserFileTest, RewriteGoesToItsOwnRecordOnly) {
  const std::vector<UserRecord> users = Users(6);
  dir_.Write("SFUSERS.DAT", Bytes(users));
  auto f = Open();
  UserRecord changed = MakeUser("NEW", 99, 0, 0, 200);
  ASSERT_TRUE(RewriteRecord(*f, 3, changed).ok());
  const std::string file = dir_.Read("SFUSERS.DAT");
  EXPECT_EQ(file.substr(0, 945), Bytes(users).substr(0, 945));
  EXPECT_EQ(file.substr(945, 315), Bytes(changed));
  EXPECT_EQ(file.substr(1260), Bytes(users).substr(1260));
  // Past 4 GiB the offset is still the record's own.
  EXPECT_EQ(RecordOffset(13'700'000), 13'700'000ull * 315);
  EXPECT_GT(RecordOffset(13'700'000), 0xFFFFFFFFull);
}

TEST_F(UserFileTest, ChangeRecordDecidesOnTheFreshCopy) {
  std::vector<UserRecord> users = Users(3);
  dir_.Write("SFUSERS.DAT", Bytes(users));
  auto f = Open();
  UserRecord buffer;
  auto due = [](const UserRecord& r) { return SecurityLevel(r) == 20; };
  auto lower = [](UserRecord* r) { SetSecurityLevel(r, 10); };

  // The BBS changed user 2's level meanwhile: not due any more, not written.
  users[1] = MakeUser("USER1", 30, 0, 0, 77);
  dir_.Write("SFUSERS.DAT", Bytes(users));
  EXPECT_EQ(ChangeRecord(*f, 1, &buffer, due, lower),
            ChangeResult::kNoLongerDue);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(users));

  // User 3's other bytes changed meanwhile: they are kept.
  users[2].bytes[300] ^= 0xFF;
  dir_.Write("SFUSERS.DAT", Bytes(users));
  EXPECT_EQ(ChangeRecord(*f, 2, &buffer, due, lower), ChangeResult::kChanged);
  SetSecurityLevel(&users[2], 10);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(users));

  // A record the file no longer holds whole is not written.
  dir_.Write("SFUSERS.DAT", Bytes(users).substr(0, 700));
  EXPECT_EQ(ChangeRecord(*f, 2, &buffer, due, lower),
            ChangeResult::kReadFailed);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT").size(), 700u);

  env_.FailNth("SFUSERS.DAT", FileOp::kWrite,
               env_.Count("SFUSERS.DAT", FileOp::kWrite) + 2);
  dir_.Write("SFUSERS.DAT", Bytes(Users(3)));
  EXPECT_EQ(ChangeRecord(*f, 0, &buffer, due, lower), ChangeResult::kChanged);
  EXPECT_EQ(ChangeRecord(*f, 1, &buffer, due, lower),
            ChangeResult::kWriteFailed);
}

}  // namespace
}  // namespace kelvor
