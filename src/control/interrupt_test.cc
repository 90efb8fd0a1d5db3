// A stop asked for (SIGINT, SIGTERM, SIGHUP) before any one user of a
// walk: the walk ends between two users, the one in hand finished, the rest
// untouched, and the log says where it stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/fake_console.h"
#include "control/program.h"
#include "control/testing/night_walk_fixture.h"
#include "control/testing/traced_run.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"
#include "userfile/user_file.h"

namespace kelvor {
namespace {

// The callers pass a user's number as the check, which relies on the walk asking once before each
// user, counting from 1: check 3 must leave users 1 and 2 finished and user 3 untouched.
RunOutcome StopAt(const FileSet& files, const std::vector<std::string>& args,
                  const std::string& keys, int check) {
  return RunOver(files, args, keys,
                 [check](FaultEnv& env) { env.StopAtCheck(check); });
}

// One uninterrupted run supplies the expected bytes, and each stopped run must equal a mix of that
// run and the input, so no level or stamp is spelled out here.
TEST(InterruptTest, NightlyRunStopsBetweenAnyTwoUsers) {
  const FileSet in = NightFiles();
  const std::vector<std::string> args = {"20", "10", "30"};
  const RunOutcome clean = RunOver(in, args, "", nullptr);
  ASSERT_EQ(clean.status, kExitOk);
  const std::string& clean_users = Contents(clean, kUsers);
  const std::string& clean_log = Contents(clean, kLog);
  const long users = static_cast<long>(clean_users.size() / kUserRecordSize);
  for (long user = 1; user <= users; ++user) {
    SCOPED_TRACE("stop before user " + std::to_string(user));
    const RunOutcome r = StopAt(in, args, "", static_cast<int>(user));
    EXPECT_EQ(r.status, kExitFailure);
    // Stopping before user 3 expects two records from the clean run and the others from the input;
    // stopping before user 1 expects the input unchanged.
    EXPECT_EQ(Contents(r, kUsers),
              Prefix(clean_users, in.at(kUsers), user - 1));
    // Filled by the next call with the number of users lowered before the stop, which the log
    // trailer and the screen count must both show.
    long lowered = 0;
    const std::string lines = LogLinesBefore(clean_log, user, &lowered);
    EXPECT_EQ(Contents(r, kLog),
              kOldLog + Header() + lines + "--- Error: Run Stopped At User #" +
                  std::to_string(user) + "\r\n" + Trailer(lowered));
    EXPECT_EQ(RowText(r.screen, 18, 38, 4),
              (std::to_string(lowered) + "    ").substr(0, 4));
    EXPECT_EQ(RowText(r.screen, 20, 18, 16), "Done Processing!");
    // The status line says the night was not finished, and where.
    std::string stopped = "Run Stopped At User #" + std::to_string(user);
    // Padding to the full 40 columns makes the comparison fail if the tail of a longer earlier
    // status is still on the row.
    stopped.resize(40, ' ');
    EXPECT_EQ(RowText(r.screen, 17, 25, 40), stopped);
    // The screen shows the last user handled, not the one not begun.
    if (user > 1) {
      const std::string number = std::to_string(user - 1);
      EXPECT_EQ(RowText(r.screen, 10, 30, static_cast<int>(number.size())),
                number);
    }
    if (HasFailure()) break;
  }
}

TEST(InterruptTest, UtilityStopsBetweenAnyTwoUsers) {
  const FileSet in = NightFiles();
  const std::vector<std::string> args = {"UTILITY"};
  const RunOutcome clean = RunOver(in, args, "Y20\r", nullptr);
  ASSERT_EQ(clean.status, kExitOk);
  const std::string& clean_users = Contents(clean, kUsers);
  const long users = static_cast<long>(clean_users.size() / kUserRecordSize);
  // Carried from one stop to the next: at the top of each pass it counts the users before this one
  // that the clean run changed.
  long changed = 0;
  for (long user = 1; user <= users; ++user) {
    SCOPED_TRACE("stop before user " + std::to_string(user));
    const RunOutcome r = StopAt(in, args, "Y20\r", static_cast<int>(user));
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(Contents(r, kUsers),
              Prefix(clean_users, in.at(kUsers), user - 1));
    EXPECT_EQ(Contents(r, kLog), kOldLog);
    EXPECT_EQ(RowText(r.screen, 20, 1, 8 + std::to_string(changed).size()),
              "Changed " + std::to_string(changed));
    const size_t i = static_cast<size_t>(user - 1);
    // Added only after the checks, because this user was not reached in the run just made. With
    // users 1 and 2 changed and user 3 not, stops before users 1 to 4 expect 0, 1, 2 and 2.
    changed +=
        Bytes(FromBytes(clean_users, i)) != Bytes(FromBytes(in.at(kUsers), i));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace kelvor
