#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/process_start.h"
#include "host/testing/temp_dir.h"

namespace kelvor {
namespace {

// What WriteDiagnosticLine puts on standard error, caught in a file.
std::string StderrOf(std::string_view program, std::string_view text) {
  TempDir dir;
  const int caught =
      ::open(dir.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int saved = ::dup(2);
  EXPECT_GE(caught, 0);
  EXPECT_GE(saved, 0);
  ::dup2(caught, 2);
  WriteDiagnosticLine(program, text);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(caught);
  return dir.Read("err");
}

TEST(WriteDiagnosticLineTest, EveryControlByteOfWhatItRepeatsBecomesAMark) {
  // A word of the command line or a path may hold anything: a line end, a
  // terminal's escape, DEL.
  std::string word("at\0", 3);
  for (int b = 1; b < 32; ++b) word.push_back(static_cast<char>(b));
  word += "\x7F]0;PWNED\x07\xE9\x9B end";
  std::string expected = "kelvor: at?";
  expected.append(31, '?');
  expected += "?]0;PWNED?\xE9\x9B end\n";
  EXPECT_EQ(StderrOf("kelvor", word), expected);
  // Nothing but the marks: what reaches the terminal is one line.
  EXPECT_EQ(StderrOf("kelvor-report", "\n\r\x1B\x7F"), "kelvor-report: ????\n");
}

}  // namespace
}  // namespace kelvor
