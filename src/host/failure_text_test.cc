#include "host/failure_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kelvor {
namespace {

TEST(FailureTextTest, NamesTheStatussPathOrTheOneGivenThenWhatAndWhy) {
  const IoStatus with_path = IoStatus::Error(EIO, FileOp::kRead, "./A\tB.DAT");
  const IoStatus without = IoStatus::Error(ENOENT);
  struct Case {
    const IoStatus& status;
    const char* path_if_none;
    const char* what;
    const char* text;
  } cases[] = {
      {with_path, "OTHER", "read failed at user #601",
       "A?B.DAT: read failed at user #601: Input/output error"},
      {with_path, "OTHER", "", "A?B.DAT: Input/output error"},
      // The fallback is shown as a status's path is: no control byte.
      {without, "./LOG\x1b.TXT", "close failed",
       "LOG?.TXT: close failed: No such file or directory"},
      {without, "SFUSERS.DAT", "", "SFUSERS.DAT: No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureText(c.status, c.path_if_none, c.what), c.text);
  }
}

}  // namespace
}  // namespace kelvor
