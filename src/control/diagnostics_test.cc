// Every way out with status 1 notes the one line standard error gets, and a
// run that ends with status 0 notes none.
#include "host/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/testing/night_walk_fixture.h"
#include "control/testing/traced_run.h"
#include "host/exit_status.h"

namespace kelvor {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> args;
  std::string keys;
  int status;
  std::string reason;
};

TEST(DiagnosticsTest, EachWayOutNotesItsReason) {
  const Case cases[] = {
      {"usage box", {"what"}, "", kExitOk, ""},
      {"menu quit", {"CONFIG"}, "Q", kExitOk, ""},
      {"menu without keys",
       {"CONFIG"},
       "",
       kExitFailure,
       "keyboard input ended"},
      {"menu path without keys",
       {"CONFIG"},
       "4AB",
       kExitFailure,
       "keyboard input ended"},
      {"utility answered N", {"UTILITY"}, "N", kExitOk, ""},
      {"utility left empty", {"UTILITY"}, "Y\r", kExitOk, ""},
      {"utility without keys",
       {"UTILITY"},
       "",
       kExitFailure,
       "keyboard input ended"},
      {"utility level without keys",
       {"UTILITY"},
       "Y2",
       kExitFailure,
       "keyboard input ended"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const RunOutcome r = RunOver(NightFiles(), k.args, k.keys, nullptr);
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.reason, k.reason);
  }
}

}  // namespace
}  // namespace kelvor
