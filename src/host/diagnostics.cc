/*
 * Puts the stop signal into words and notes, for standard error, the user a walk stopped at.
 */
#include "host/diagnostics.h"

#include <csignal>
#include <cstdio>

#include "host/stop_signal.h"

namespace kelvor {
namespace {

const char* SignalName(int signo) {
  switch (signo) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return nullptr;
}

}  // namespace

std::string StopText() {
  const char* name = SignalName(StopSignalNumber());
  return name != nullptr ? std::string("stopped by ") + name : "stopped";
}

void ReportStoppedAt(Diagnostics& diag, long user) {
  // Ten characters of text, up to 20 for a 64-bit long and the ending zero need 31.
  char at[32];
  std::snprintf(at, sizeof at, " at user #%ld", user);
  diag.Report(StopText() + at);
}

}  // namespace kelvor
