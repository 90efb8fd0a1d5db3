/*
 * A handler leaves a signal's number in one flag, which ordinary code polls.
 */
#include <csignal>
#include <initializer_list>

#include "host/stop_signal.h"

namespace kelvor {
namespace {

// Of a type the C++ standard lets a handler write while ordinary code reads it.
volatile sig_atomic_t g_stop_signal = 0;

}  // namespace

void NoteStopSignal(int signo) {
  if (g_stop_signal == 0) g_stop_signal = signo;
}

int StopSignalNumber() { return g_stop_signal; }

void CatchStopSignals() {
  struct sigaction sa = {};
  sa.sa_handler = NoteStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kelvor
