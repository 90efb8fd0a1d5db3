#include "host/failure_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "host/file_names.h"

namespace kelvor {
namespace {

TEST(FailureTextTest, NamesTheStatussPathOrTheOneGivenThenWhatAndWhy) {
  const IoStatus with_path = IoStatus::Error(EIO, FileOp::kRead, "./A\tB.DAT");
  const IoStatus without = IoStatus::Error(ENOENT);
  // The fallback is a DOS name, found from the working directory.
  const std::string here = AbsoluteHostPath(".");
  struct Case {
    const IoStatus& status;
    const char* path_if_none;
    const char* what;
    std::string text;
  } cases[] = {
      {with_path, "OTHER", "read failed at user #601",
       "A?B.DAT: read failed at user #601: Input/output error"},
      {with_path, "OTHER", "", "A?B.DAT: Input/output error"},
      // The fallback is shown as a status's path is: no control byte.
      {without, "./LOG\x1b.TXT", "close failed",
       here + "/LOG?.TXT: close failed: No such file or directory"},
      {without, "NO\\SUCH.DAT", "",
       here + "/NO/SUCH.DAT: No such file or directory"},
      {without, "C:\\SF\\NO.LOG", "", "/SF/NO.LOG: No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureText(c.status, c.path_if_none, c.what), c.text);
  }
}

}  // namespace
}  // namespace kelvor
