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

// Records the pieces and records a walk hands out, one at a time.
struct Recorder {
  explicit Recorder(Env& e) : env(e) {}
  Env& env;
  std::vector<size_t> pieces;
  std::string records;
  int fail_at = -1;
  int end_after = -1;
  WalkResult Block(const UserBlock& block) {
    const WalkResult walk =
        HandleOneByOne(env, block.first_index, block.records,
                       [this](int64_t index, const UserRecord& r) {
                         pieces.push_back(kUserRecordSize);
                         return Record(index, r);
                       });
    if (walk.end == WalkEnd::kDone && block.trailing_bytes != 0) {
      pieces.push_back(block.trailing_bytes);
    }
    return walk;
  }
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
      std::string got;
      std::vector<size_t> pieces;
      int64_t next_index = 0;
      const BlocksRead read =
          ForBlocks(*f, per_block, [&](const UserBlock& block) {
            EXPECT_EQ(block.first_index, next_index);
            EXPECT_LE(block.records.size(), per_block);
            next_index += static_cast<int64_t>(block.records.size());
            for (const UserRecord& r : block.records) {
              pieces.push_back(kUserRecordSize);
              got += Bytes(r);
            }
            if (block.trailing_bytes != 0) {
              pieces.push_back(block.trailing_bytes);
              got += Bytes(block.records.data()[block.records.size()])
                         .substr(0, block.trailing_bytes);
            }
            return true;
          });
      ASSERT_TRUE(read.status.ok());
      EXPECT_FALSE(read.stopped);
      EXPECT_EQ(read.users, 7);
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
  Recorder rec(env_);
  const WalkResult w = WalkUserFile(*f, rec);
  EXPECT_EQ(w.end, WalkEnd::kDone);
  EXPECT_TRUE(rec.pieces.empty());
}

TEST_F(UserFileTest, TrailingPieceIsCountedByTheBarButIsNoUser) {
  dir_.Write("SFUSERS.DAT", Bytes(Users(2)) + std::string(100, 'x'));
  auto f = Open();
  Recorder rec(env_);
  EXPECT_EQ(WalkUserFile(*f, rec).end, WalkEnd::kDone);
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
    Recorder rec(env_);
    const WalkResult w = WalkUserFile(*f, rec);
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
    Recorder rec(env);
    const WalkResult w = WalkUserFile(*f, rec);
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
    Recorder rec(env);
    const WalkResult w = WalkUserFile(*f, rec);
    EXPECT_EQ(w.end, WalkEnd::kStopped);
    EXPECT_EQ(w.stopped_at_user, 3);
    EXPECT_EQ(rec.pieces.size(), 2u);
  }
  {
    auto f = Open();
    Recorder rec(env_);
    rec.fail_at = 4;
    const WalkResult w = WalkUserFile(*f, rec);
    EXPECT_EQ(w.end, WalkEnd::kWriteFailed);
    EXPECT_EQ(w.stopped_at_user, 5);
  }
  {
    // The handler ends the walk after a record it handled.
    auto f = Open();
    Recorder rec(env_);
    rec.end_after = 4;
    const WalkResult w = WalkUserFile(*f, rec);
    EXPECT_EQ(w.end, WalkEnd::kEnded);
    EXPECT_EQ(w.stopped_at_user, 6);
    EXPECT_EQ(rec.records, Bytes(Users(5)));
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

// Another program cuts the file behind the walk, before the fresh read or
// between it and the write: the record is not written, the file keeps the
// length it was cut to, and the reason says what happened. A cut that
// leaves the record whole changes nothing.
TEST_F(UserFileTest, ChangeRecordNeverLengthensAFileCutBehindIt) {
  const std::string original = Bytes(Users(4));
  auto due = [](const UserRecord& r) { return SecurityLevel(r) == 20; };
  auto lower = [](UserRecord* r) { SetSecurityLevel(r, 10); };
  const std::string kCut = "the file no longer holds the whole record";
  struct Case {
    const char* what;
    bool before_read;  // else between the fresh read and the write
    size_t cut;
    ChangeResult result;
    std::string reason;
  } cases[] = {
      {"emptied before the read", true, 0, ChangeResult::kReadFailed, kCut},
      {"into the record before the read", true, 700, ChangeResult::kReadFailed,
       kCut},
      {"emptied after the read", false, 0, ChangeResult::kReadFailed, kCut},
      {"to the record's start after the read", false, 630,
       ChangeResult::kReadFailed, kCut},
      {"into the record after the read", false, 944, ChangeResult::kReadFailed,
       kCut},
      {"to the record's end after the read", false, 945, ChangeResult::kChanged,
       "OK"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    dir_.Write("SFUSERS.DAT", original);
    auto f = Open();
    if (k.before_read) {
      dir_.Write("SFUSERS.DAT", original.substr(0, k.cut));
    } else {
      env_.CutAfterRead("SFUSERS.DAT",
                        env_.Count("SFUSERS.DAT", FileOp::kRead) + 1, k.cut);
    }
    UserRecord buffer;
    IoStatus failure;
    EXPECT_EQ(ChangeRecord(*f, 2, &buffer, due, lower, &failure), k.result);
    EXPECT_EQ(failure.reason(), k.reason);
    std::string want = original.substr(0, k.cut);
    if (k.result == ChangeResult::kChanged) {
      want = original.substr(0, 630) + Bytes(buffer);
      EXPECT_EQ(SecurityLevel(buffer), 10);
    }
    EXPECT_EQ(dir_.Read("SFUSERS.DAT"), want);
  }

  // The size cannot be had before the write: not written, as a failed read.
  dir_.Write("SFUSERS.DAT", original);
  auto f = Open();
  env_.FailNth("SFUSERS.DAT", FileOp::kSize,
               env_.Count("SFUSERS.DAT", FileOp::kSize) + 1, EIO);
  UserRecord buffer;
  IoStatus failure;
  EXPECT_EQ(ChangeRecord(*f, 1, &buffer, due, lower, &failure),
            ChangeResult::kReadFailed);
  EXPECT_EQ(failure.error(), EIO);
  EXPECT_EQ(failure.op(), FileOp::kSize);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), original);
  // Nor does a record written by itself go past the end.
  bool refused = false;
  const IoStatus past = RewriteRecord(*f, 4, buffer, &refused);
  EXPECT_TRUE(refused);
  EXPECT_EQ(past.reason(), kCut);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), original);
}

}  // namespace
}  // namespace kelvor
