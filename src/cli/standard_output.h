// Standard output of a program whose output is its job (kelvor-report,
// kelvor-undo): a closed one (held with /dev/null since the start) or a
// failed write of it is a failure, not a silent 0.
#ifndef KELVOR_CLI_STANDARD_OUTPUT_H_
#define KELVOR_CLI_STANDARD_OUTPUT_H_

#include <cstddef>
#include <string>

namespace kelvor {

class StandardOutput {
 public:
  // `closed`: standard output was closed when the program started.
  explicit StandardOutput(bool closed) : closed_(closed) {}

  // False once a write failed or where it is closed; nothing more is
  // written after a failure.
  bool Write(const char* bytes, size_t n);
  // Whether all that was asked reached it.
  bool ok() const { return !closed_ && error_ == 0; }
  // Why not, for the line on standard error.
  std::string Failure() const;

 private:
  bool closed_;
  int error_ = 0;  // of the first write that failed
};

}  // namespace kelvor

#endif  // KELVOR_CLI_STANDARD_OUTPUT_H_
