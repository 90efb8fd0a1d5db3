/*
 * Checks opening, counting, walking and rewriting the user file against real files in a temporary
 * directory. The tests lay down the bytes with dir_, work on them through env_, and compare what
 * was delivered or what the file then holds with those bytes. Expected offsets follow from the
 * 315-byte record: record n starts at n * 315.
 */
#include "userfile/user_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/testing/fault_env.h"
#include "host/testing/temp_dir.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

class UserFileTest : public ::testing::Test {
 protected:
  // Each name carries its index, so that a misplaced record shows in a byte comparison; i % 28
  // keeps the day within 1 to 28 for any n.
  std::vector<UserRecord> Users(int n) {
    std::vector<UserRecord> users;
    for (int i = 0; i < n; ++i) {
      users.push_back(MakeUser("USER" + std::to_string(i), 20,
                               PackDate(1993, 1, 1 + i % 28), 0,
                               static_cast<uint8_t>(i)));
    }
    return users;
  }
  // Only EXPECT can be used here: a failing ASSERT returns without a value, which a function
  // returning a pointer does not allow.
  std::unique_ptr<File> Open() {
    std::unique_ptr<File> f;
    EXPECT_TRUE(OpenUserFile(env_, &f).ok());
    return f;
  }

  // Declaration order matters: real_ needs dir_'s path and env_ wraps real_, and destruction runs
  // the other way round.
  TempDir dir_;
  std::unique_ptr<Env> real_ = NewPosixEnv(dir_.path());
  FaultEnv env_{real_.get()};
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
  // 633 bytes hold two whole records; the 3 bytes over count in the length but not as a user.
  EXPECT_EQ(length, 2u * 315 + 3);
  EXPECT_EQ(users, 2);
}

TEST_F(UserFileTest, WalkHandsOutEveryRecordAcrossBlocksAndTheTrailingPiece) {
  const std::vector<UserRecord> users = Users(7);
  // Seven users divide evenly into blocks of 1 and 7, and leave a last block of one record for 2
  // and 3.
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
            // The trailing piece lies directly behind the block's last record, so it is read as
            // the next record and cut to its real length.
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

TEST_F(UserFileTest, RewriteGoesToItsOwnRecordOnly) {
  const std::vector<UserRecord> users = Users(6);
  dir_.Write("SFUSERS.DAT", Bytes(users));
  auto f = Open();
  UserRecord changed = MakeUser("NEW", 99, 0, 0, 200);
  ASSERT_TRUE(RewriteRecord(*f, 3, changed).ok());
  const std::string file = dir_.Read("SFUSERS.DAT");
  // Record 3 covers bytes 945 to 1259 (3 * 315 = 945); both sides of it must be as before.
  EXPECT_EQ(file.substr(0, 945), Bytes(users).substr(0, 945));
  EXPECT_EQ(file.substr(945, 315), Bytes(changed));
  EXPECT_EQ(file.substr(1260), Bytes(users).substr(1260));
  // Past 4 GiB the offset is still the record's own.
  EXPECT_EQ(RecordOffset(13'700'000), 13'700'000ull * 315);
  // 13,700,000 * 315 is 4,315,500,000, above the 4,294,967,295 that 32 bits can hold.
  EXPECT_GT(RecordOffset(13'700'000), 0xFFFFFFFFull);
}

// A record written in place never lengthens the file: one past a cut, or
// across it, fails with the cut's reason, and the file keeps the length
// the cut left. Over the real file, through its mapping.
TEST_F(UserFileTest, ARecordWriteNeverLengthensTheFile) {
  const std::string original = Bytes(Users(40));
  const UserRecord changed = MakeUser("NEW", 99, 0, 0, 200);
  // Record 2 covers bytes 630 to 944, and record 30 starts at 9450. Record 13 starts at 4095, the
  // last byte of a 4096-byte page, and the cut at 4196 falls in the page after.
  struct Case {
    const char* what;
    size_t cut;     // the file's length at the write
    int64_t index;  // of the record written
  } cases[] = {
      {"emptied", 0, 2},
      {"to the record's start", 630, 2},
      {"into the record", 700, 2},
      {"a page and more before the record", 315, 30},
      {"in the page after the record's start", 4096 + 100, 13},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    dir_.Write("SFUSERS.DAT", original);
    auto f = Open();
    // The window is mapped while the file is whole, then cut under it.
    ASSERT_TRUE(RewriteRecord(*f, 0, FromBytes(original, 0)).ok());
    ASSERT_EQ(truncate((dir_.path() + "/SFUSERS.DAT").c_str(),
                       static_cast<off_t>(k.cut)),
              0);
    const IoStatus s = RewriteRecord(*f, k.index, changed);
    EXPECT_EQ(s.reason(), kNoLongerWholeText);
    EXPECT_TRUE(IsNoLongerWhole(s));
    const std::string now = dir_.Read("SFUSERS.DAT");
    EXPECT_EQ(now.size(), k.cut);
    // What lies before the cut is the record's or the file's own bytes.
    const size_t at = static_cast<size_t>(RecordOffset(k.index));
    // A write that broke off at the cut may have left some new bytes: with the cut at 700, bytes
    // 630 to 699 may be old or new, while those before 630 must be old.
    for (size_t i = 0; i < now.size(); ++i) {
      if (i >= at && i < at + kUserRecordSize) {
        ASSERT_TRUE(now[i] == original[i] ||
                    now[i] == static_cast<char>(changed.bytes[i - at]))
            << i;
      } else {
        ASSERT_EQ(now[i], original[i]) << i;
      }
    }
  }
  // A record the file still holds is written, however the file was cut.
  dir_.Write("SFUSERS.DAT", original);
  auto f = Open();
  // 945 is exactly where record 2 ends, so the cut leaves it whole.
  ASSERT_EQ(truncate((dir_.path() + "/SFUSERS.DAT").c_str(), 945), 0);
  EXPECT_TRUE(RewriteRecord(*f, 2, changed).ok());
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), original.substr(0, 630) + Bytes(changed));
}

}  // namespace
}  // namespace kelvor
