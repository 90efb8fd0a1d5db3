/*
 * Asks Linux's /proc for the running executable's path.
 */
#include <unistd.h>

#include <climits>

#include "control/install_places.h"

namespace kelvor {

std::string OwnProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink truncates silently, so a full buffer counts as failure.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return "";
  return std::string(path, static_cast<size_t>(n));
}

}  // namespace kelvor
