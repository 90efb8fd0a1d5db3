// The text of a failed file operation for standard error, made the same
// way by every mode: "<host path>: <what>: <reason>".
#ifndef KELVOR_HOST_FAILURE_TEXT_H_
#define KELVOR_HOST_FAILURE_TEXT_H_

#include <string>
#include <string_view>

#include "host/io_status.h"

namespace kelvor {

// "<path>: <what>: <reason>" ("SFUSERS.DAT: read failed at user #601:
// Input/output error"), or "<path>: <reason>" when `what` is empty. The
// path is the status's own, as shown_path() shows it, or, where the
// status carries none (a failure the caller made up, or one from code that
// knew no host path), the DOS name `path_if_none` as the program's own
// files are found: resolved from the working directory, absolute.
std::string FailureText(const IoStatus& status, std::string_view path_if_none,
                        std::string_view what = {});

// "standard output could not be written: <reason>", or ": it is closed"
// where it was closed at the start (`closed`); `error` is the errno of the
// write that failed.
std::string StandardOutputLost(bool closed, int error);

}  // namespace kelvor

#endif  // KELVOR_HOST_FAILURE_TEXT_H_
