// Runs a program to its end with its standard output and error caught, for
// tests of the real executables.
#ifndef KELVOR_CLI_TESTING_RUN_BINARY_H_
#define KELVOR_CLI_TESTING_RUN_BINARY_H_

#include <string>
#include <vector>

namespace kelvor {

struct BinaryRun {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;
  std::string err;
};

// `argv[0]` is the program's path; standard input is /dev/null; `cwd` is
// the folder it starts in (empty: this one). A program still running after
// a minute is ended by SIGALRM.
BinaryRun RunBinary(const std::vector<std::string>& argv,
                    const std::string& cwd = "");

}  // namespace kelvor

#endif  // KELVOR_CLI_TESTING_RUN_BINARY_H_
