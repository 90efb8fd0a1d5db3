// The line standard error gets when the program ends with status 1, for the
// failures that more than one mode meets. Each is noted through
// Env::ReportError where the failure is known; main prints the first one as
// "kelvor: <text>".
#ifndef KELVOR_HOST_DIAGNOSTICS_H_
#define KELVOR_HOST_DIAGNOSTICS_H_

#include <string>

#include "host/env.h"

namespace kelvor {

// "stopped by SIGTERM" for the stop signal that arrived; "stopped" when the
// stop was asked for some other way (an Env of the tests).
std::string StopText();

// A mode waited for a key and none will come: a stop signal woke the wait,
// or else the keyboard's input ended.
void ReportNoKey(Env& env);

// A walk stopped between two records; `user` is the first one not handled.
void ReportStoppedAt(Env& env, long user);

}  // namespace kelvor

#endif  // KELVOR_HOST_DIAGNOSTICS_H_
