/*
 * Writes to descriptor 1 and keeps the first failure: once closed_ or error_ is set, later writes
 * return false without trying, and Failure words the reason.
 */
#include "report/standard_output.h"

#include "host/env.h"
#include "host/fd_write.h"

namespace kelvor {

bool StandardOutput::Write(const char* bytes, size_t n) {
  if (closed_) return false;
  if (error_ == 0) error_ = WriteAll(1, bytes, n);
  return error_ == 0;
}

std::string StandardOutput::Failure() const {
  const std::string what = "standard output could not be written: ";
  return what + (closed_ ? std::string("it is closed")
                         : IoStatus::Error(error_).reason());
}

}  // namespace kelvor
