/*
 * Writes to descriptor 1 and remembers how that failed.
 */
#include "cli/standard_output.h"

#include "host/failure_text.h"
#include "host/fd_write.h"

namespace kelvor {

bool StandardOutput::Write(const char* bytes, size_t n) {
  if (closed_) return false;
  // Once set, error_ stays, so a later success cannot hide a gap.
  if (error_ == 0) error_ = WriteAll(1, bytes, n);
  return error_ == 0;
}

std::string StandardOutput::Failure() const {
  return StandardOutputLost(closed_, error_);
}

}  // namespace kelvor
