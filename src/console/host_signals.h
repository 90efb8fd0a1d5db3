// The process's signal handling for the console: SIGINT, SIGTERM and SIGHUP
// ask the program to stop (a second one while stopping ends it at once);
// SIGQUIT and SIGABRT restore the terminal and then take their default
// action; Ctrl+Z restores the terminal while the program is stopped and
// sets it up again on resume; a resize or a resume asks for a repaint.
//
// Signal handlers can reach only process-wide state, so this is the one
// place in the console that keeps it; everything else holds its own.
#ifndef KELVOR_CONSOLE_HOST_SIGNALS_H_
#define KELVOR_CONSOLE_HOST_SIGNALS_H_

#include <termios.h>

#include <cstddef>

namespace kelvor {

// Installs the handlers; later calls do nothing.
void InstallHostSignals();

// Readable after a stop request, a resize or a resume, so that a wait for
// a key can include it in its poll().
int SignalWakeFd();
void DrainSignalWake();

// Each true once per resize / resume that came since the last call.
bool TakeResizeSignal();
bool TakeResumeSignal();

// The terminal modes the handlers restore before the program stops or ends
// (`saved`) and set again on resume (`raw`); fd -1 forgets them.
void SetSignalTtyModes(int fd, const termios* saved, const termios* raw);

// Sets the terminal's modes only while this process's group has the
// terminal. A job that Ctrl+Z stopped, or that runs on after "bg", must not
// take the shell's modes, nor be stopped by SIGTTOU for trying (a stop that
// would swallow the SIGCONT of the next "fg"). Async-signal-safe.
void SetTtyModesInForeground(int fd, const termios& modes);

// The bytes the handlers write to `fd` to put the terminal's colours and
// cursor back; fd -1 forgets them. At most 128 bytes are kept.
void SetSignalRestoreOutput(int fd, const char* bytes, size_t n);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_HOST_SIGNALS_H_
