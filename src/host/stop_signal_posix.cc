/*
 * One flag, set by signal handlers and polled by ordinary code; later signals leave the first
 * number standing.
 */
#include <csignal>

#include "host/stop_signal.h"

namespace kelvor {
namespace {

volatile sig_atomic_t g_stop_signal = 0;

}  // namespace

void NoteStopSignal(int signo) {
  if (g_stop_signal == 0) g_stop_signal = signo;
}

int StopSignalNumber() { return g_stop_signal; }

}  // namespace kelvor
