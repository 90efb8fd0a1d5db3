// The process's exit statuses: 0 when the job was done, 1 for every way out
// that left it undone (a file that failed, the end of keys, a stop signal),
// 2 for a command line that names no mode.
#ifndef KELVOR_HOST_EXIT_STATUS_H_
#define KELVOR_HOST_EXIT_STATUS_H_

namespace kelvor {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
// A crontab line with a number missing shows the usage box: it must not
// read as a good night.
constexpr int kExitUsage = 2;

}  // namespace kelvor

#endif  // KELVOR_HOST_EXIT_STATUS_H_
