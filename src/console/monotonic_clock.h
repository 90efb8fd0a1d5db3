// The console's monotonic clock: what paces the terminal's frames and tells
// a lone Esc from the start of a key's escape sequence. Both measure tens of
// milliseconds; each takes the clock as a parameter so that its tests
// advance time by hand instead of sleeping.
#ifndef KELVOR_CONSOLE_MONOTONIC_CLOCK_H_
#define KELVOR_CONSOLE_MONOTONIC_CLOCK_H_

#include <cstdint>

namespace kelvor {

// Reads a monotonic clock in nanoseconds.
using MonotonicClock = int64_t (*)();

// The host's: a few milliseconds coarse and far cheaper to read than the
// precise one, which matters as the display may be asked once per record
// of a long walk.
int64_t MonotonicNs();

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_MONOTONIC_CLOCK_H_
