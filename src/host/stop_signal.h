// The request to stop: SIGINT, SIGTERM or SIGHUP caught by the console's
// handlers. It lives at the bottom of the program, beside the files and the
// clock, because the walks ask for it through the Env and the diagnostics
// name the signal that asked.
#ifndef KELVOR_HOST_STOP_SIGNAL_H_
#define KELVOR_HOST_STOP_SIGNAL_H_

namespace kelvor {

// Async-signal-safe: notes the first stop signal's number.
void NoteStopSignal(int signo);

// 0 until a stop signal arrived, then the number of the first one.
int StopSignalNumber();

// For a program without the console's handlers: SIGINT, SIGTERM and SIGHUP
// are noted as stop requests, so that a walk ends between two records, and
// SIGPIPE is ignored, so that a reader going away fails a write instead of
// ending the program in the middle of its work.
void CatchStopSignals();

// True once SIGINT, SIGTERM or SIGHUP arrived.
inline bool StopSignalled() { return StopSignalNumber() != 0; }

}  // namespace kelvor

#endif  // KELVOR_HOST_STOP_SIGNAL_H_
