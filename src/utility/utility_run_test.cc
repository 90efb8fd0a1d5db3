/*
 * Runs the utility from scripted keys on a fake console, over a real file in a temporary
 * directory, and judges it by the screen, the exit status and the bytes left in the file. The
 * fixture wraps the real environment in a FaultEnv, which counts operations, makes a chosen one
 * fail and raises a stop request at a chosen check. Run loads the keys and calls the mode with the
 * fixture's inputs. Users supplies five records, three of them at level 255, and Restamped gives
 * the form a changed record should have.
 */
#include "utility/utility_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/fake_console.h"
#include "host/clock.h"
#include "host/exit_status.h"
#include "host/testing/fault_env.h"
#include "host/testing/temp_dir.h"
#include "host/version.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"
#include "utility/center_line.h"

namespace kelvor {
namespace {

// The instances the program hands a mode.
struct Inputs {
  Env* env = nullptr;
  Diagnostics diag;
  Console* console = nullptr;
  StartTime start;
  SettingsRecord settings;
  UserRecord record;
};

// The qualified name calls the function under test, not this wrapper. The settings are not passed
// on.
int UtilityRun(Inputs& p) {
  return kelvor::UtilityRun(*p.env, p.diag, *p.console, p.start, &p.record);
}

// 13 * 512 + 3 * 32 + 31, the year counted from 1980.
constexpr uint16_t kTodayDate = 0x1A7F;  // 31 March 1993
// 22 * 2048 + 15 * 32 + 21, seconds being kept in steps of two.
constexpr uint16_t kTodayTime = 0xB1F5;  // 22:15:42

class UtilityRunTest : public ::testing::Test {
 protected:
  UtilityRunTest() {
    program_.env = &env_;
    program_.console = &fake_.console;
    // The stamps expected below are constants, so env_ must give the same clock reading in every
    // test.
    program_.start = ReadStartTime(env_);
    // The utility ignores these.
    program_.settings.replace_stamp = 0;
    // Logging is switched on so that the absence of KELVOR.LOG after a run means something.
    program_.settings.log_changes = 1;
    SetLogPath(&program_.settings, "KELVOR.LOG");
  }
  int Run(const std::string& keys) {
    fake_.keys = ScriptedKeys::FromText(keys);
    return UtilityRun(program_);
  }
  int Run(std::vector<int> codes) {
    fake_.keys = ScriptedKeys(std::move(codes));
    return UtilityRun(program_);
  }
  const Screen& screen() const { return fake_.console.screen; }
  // Counts over the whole test, not the last run: 0 after two runs means that neither opened the
  // file.
  int Opens() const { return env_.Count("SFUSERS.DAT", FileOp::kOpen); }

  // DI's level -1 is 0xFFFF as a word, so a comparison of low bytes alone would mistake it for
  // 255. CY has no date and ED one later than today; a run for 255 restamps both like ANN.
  std::vector<UserRecord> Users() const {
    return {
        MakeUser("ANN", 255, PackDate(1990, 1, 1), 1, 1),
        MakeUser("BEN", 20, PackDate(1991, 2, 2), 2, 2),
        MakeUser("CY", 255, 0, 3, 3),
        MakeUser("DI", -1, PackDate(1993, 3, 1), 4, 4),
        MakeUser("ED", 255, PackDate(2100, 1, 1), 5, 5),
    };
  }
  static UserRecord Restamped(UserRecord r) {
    // DateStamp's members stand in the order time, date.
    SetStamp(&r, DateStamp{kTodayTime, kTodayDate});
    return r;
  }

  // real_ is built on dir_'s path and env_ on real_, so this order must stay.
  TempDir dir_;
  std::unique_ptr<Env> real_ = NewPosixEnv(dir_.path());
  FaultEnv env_{real_.get()};
  FakeConsole fake_;
  Inputs program_;
};

TEST_F(UtilityRunTest, AskingScreen) {
  dir_.Write("SFUSERS.DAT", Bytes(Users()));
  // Other codes are dropped without echo; N ends the utility.
  EXPECT_EQ(Run("x1\rn"), kExitOk);
  EXPECT_EQ(Opens(), 0);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(Users()));
  EXPECT_EQ(RowText(screen(), 2, 1, 31),
            "KELVOR v" KELVOR_VERSION " - Internal Utility");
  EXPECT_TRUE(RunHasAttr(screen(), 2, 1, 31, 0x0C));
  EXPECT_TRUE(RunHasAttr(screen(), 3, 1, 5, 0x0F));
  EXPECT_TRUE(RunHasAttr(screen(), 5, 1, 5, 0x09));
  EXPECT_EQ(RowText(screen(), 7, 1, 62),
            "This Utility Section Will Ask For A Security From You And Then");
  EXPECT_EQ(RowText(screen(), 8, 1, 60),
            "   It Will Process The SFUSERS.DAT File And Change All Users");
  EXPECT_EQ(RowText(screen(), 10, 1, 9), "   Level.");
  EXPECT_TRUE(RunHasAttr(screen(), 7, 1, 62, 0x0D));
  EXPECT_EQ(RowText(screen(), 12, 1, 38),
            "Do You Wish To Continue [Y/N]?  Abort!");
  EXPECT_TRUE(RunHasAttr(screen(), 12, 1, 38, 0x0A));
  // The scan code behind a 0 counts like any code: 0, 78 is N.
  EXPECT_EQ(Run(std::vector<int>{0, 78}), kExitOk);
  EXPECT_EQ(Opens(), 0);
}

TEST_F(UtilityRunTest, NoAnswerEndsWithoutTouchingTheFile) {
  dir_.Write("SFUSERS.DAT", Bytes(Users()));
  EXPECT_EQ(Run("y\r"), kExitOk);  // empty level
  EXPECT_EQ(Opens(), 0);
  // The question fills 31 columns, so the reply starts in column 32.
  EXPECT_EQ(RowText(screen(), 12, 32, 10), " Continue!");
  EXPECT_EQ(RowText(screen(), 14, 1, 40),
            "Please Enter Security Level To Process. ");
  EXPECT_TRUE(RunHasAttr(screen(), 14, 1, 40, 0x0E));
  // The keys end at the question or in the field: status 1.
  EXPECT_EQ(Run(""), kExitFailure);
  // The keys run out before Enter, so the 25 already typed is not used as a level.
  EXPECT_EQ(Run("Y25"), kExitFailure);
  EXPECT_EQ(Opens(), 0);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(Users()));
}

TEST_F(UtilityRunTest, RestampsEveryUserOfTheLevelAndNothingElse) {
  const std::vector<UserRecord> users = Users();
  // The 5 bytes after the last record must survive; they also count for the bar, 5 * 315 + 5 =
  // 1580.
  dir_.Write("SFUSERS.DAT", Bytes(users) + "PIECE");
  EXPECT_EQ(Run("Y255\r"), kExitOk);
  std::vector<UserRecord> want = users;
  for (int i : {0, 2, 4}) want[i] = Restamped(users[i]);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(want) + "PIECE");
  // One write for each changed record, none for BEN and DI.
  EXPECT_EQ(env_.Count("SFUSERS.DAT", FileOp::kWrite), 3);
  EXPECT_FALSE(dir_.Exists("KELVOR.LOG"));
  // 35 characters get (83 - 35) / 2 = 24 blanks; 21 columns stay empty behind them.
  EXPECT_EQ(RowText(screen(), 3, 1, 80),
            std::string(24, ' ') + "Processing Security Level 255 Only!" +
                std::string(21, ' '));
  EXPECT_TRUE(RunHasAttr(screen(), 3, 25, 35, 0x0F));
  EXPECT_EQ(RowText(screen(), 20, 1, 35),
            "Changed 3 Users Subscription Dates!");
  EXPECT_TRUE(RunHasAttr(screen(), 20, 1, 35, 0x0C));
  EXPECT_EQ(RowText(screen(), 21, 1, 16), "Done Processing!");
  EXPECT_TRUE(RunHasAttr(screen(), 21, 1, 16, 0x09));
  // 1580 bytes, Step 33: 47 blocks from column 17 of row 13 in yellow.
  EXPECT_EQ(RowText(screen(), 13, 17, 49),
            std::string(47, '\xDB') + std::string(2, ' '));
  EXPECT_EQ(screen().At(17, 13).attr, 0x0E);
  EXPECT_EQ(RowText(screen(), 12, 17, 4), "0%..");
  EXPECT_TRUE(screen().cursor_visible);
  EXPECT_EQ(screen().cursor_start, kNormalCursorStart);
}

TEST_F(UtilityRunTest, ALevelNobodyHoldsReadsAllAndWritesNone) {
  dir_.Write("SFUSERS.DAT", Bytes(Users()));
  EXPECT_EQ(Run("Y7\r"), kExitOk);
  EXPECT_EQ(env_.Count("SFUSERS.DAT", FileOp::kWrite), 0);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(Users()));
  EXPECT_EQ(RowText(screen(), 20, 1, 35),
            "Changed 0 Users Subscription Dates!");
  // The bar went to the end.
  EXPECT_EQ(screen().At(17 + 46, 13).ch, 0xDB);
}

TEST_F(UtilityRunTest, LevelTwentyIsCentredFromColumnTwentyFive) {
  dir_.Write("SFUSERS.DAT", Bytes(Users()));
  EXPECT_EQ(Run("Y20\r"), kExitOk);
  // 49 / 2 rounds down to 24, so 34 characters start in the same column as 35.
  EXPECT_EQ(RowText(screen(), 3, 25, 34), "Processing Security Level 20 Only!");
  EXPECT_EQ(screen().At(24, 3).ch, ' ');
  // A non-numeric answer is level 0.
  dir_.Write("SFUSERS.DAT", Bytes({MakeUser("Z", 0, 0)}));
  EXPECT_EQ(Run("YAB\r"), kExitOk);
  EXPECT_EQ(RowText(screen(), 20, 1, 35),
            "Changed 1 Users Subscription Dates!");

  FakeConsole fc;
  MoveCursor(fc.console, 1, 5);
  // The line break counts as one of 5 characters: (83 - 5) / 2 = 39 blanks put the first letter in
  // column 40.
  CenterLine(fc.console, "ab\ncd");
  EXPECT_EQ(fc.console.screen.At(40, 5).ch, 'a');
}

TEST_F(UtilityRunTest, FailuresStopTheWalkAndCountOnlyWhatWasWritten) {
  const std::vector<UserRecord> users = Users();
  struct Case {
    FileOp op;
    int n;
    int written;  // records restamped before the failure
  };
  // BEN is not written, so the second write is CY's. Among the reads the block comes first, ANN's
  // fresh copy second and CY's third.
  const Case cases[] = {
      {FileOp::kWrite, 2, 1},  // CY's write
      {FileOp::kRead, 1, 0},   // the block read
      {FileOp::kRead, 3, 1},   // CY's fresh read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.op) << " " << c.n);
    dir_.Write("SFUSERS.DAT", Bytes(users));
    // A new FaultEnv for each case starts its counts afresh and leaves the last case's planned
    // failure behind.
    FaultEnv env(real_.get());
    env.FailNth("SFUSERS.DAT", c.op, c.n);
    FakeConsole fake;
    fake.keys = ScriptedKeys::FromText("Y255\r");
    Inputs p = program_;
    p.env = &env;
    p.console = &fake.console;
    EXPECT_EQ(UtilityRun(p), kExitFailure);
    std::vector<UserRecord> want = users;
    // ANN is the only user of the level ahead of CY; ED, behind CY, keeps the old stamp.
    if (c.written == 1) want[0] = Restamped(users[0]);
    EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(want));
    EXPECT_EQ(
        RowText(fake.console.screen, 20, 1, 35),
        "Changed " + std::to_string(c.written) + " Users Subscription Dates!");
    // The closing lines appear after a failed walk too.
    EXPECT_EQ(RowText(fake.console.screen, 21, 1, 16), "Done Processing!");
  }
}

TEST_F(UtilityRunTest, MissingFileAndStopRequest) {
  // No file has been written yet, so the open fails once the level is entered.
  EXPECT_EQ(Run("Y20\r"), kExitFailure);
  EXPECT_EQ(RowText(screen(), 1, 1, 50),
            "Error Opening SFUSERS.DAT; Or Could Not Locate It.");
  EXPECT_TRUE(RunHasAttr(screen(), 1, 1, 50, 0x0F));

  const std::vector<UserRecord> users = Users();
  dir_.Write("SFUSERS.DAT", Bytes(users));
  // One check comes before each record, so ANN is restamped and BEN passed over before the third.
  env_.StopAtCheck(3);  // before CY
  EXPECT_EQ(Run("Y255\r"), kExitFailure);
  std::vector<UserRecord> want = users;
  want[0] = Restamped(users[0]);
  EXPECT_EQ(dir_.Read("SFUSERS.DAT"), Bytes(want));
  EXPECT_EQ(RowText(screen(), 20, 1, 35),
            "Changed 1 Users Subscription Dates!");
}

}  // namespace
}  // namespace kelvor
