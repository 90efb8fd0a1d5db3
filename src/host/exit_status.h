// The process's exit statuses: 0 when the job was done, 1 for every way out
// that left it undone (a file that failed, the end of keys, a stop signal).
#ifndef KELVOR_HOST_EXIT_STATUS_H_
#define KELVOR_HOST_EXIT_STATUS_H_

namespace kelvor {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

}  // namespace kelvor

#endif  // KELVOR_HOST_EXIT_STATUS_H_
