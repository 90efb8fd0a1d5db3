// What kelvor-report and kelvor-undo do around their verbs, the same for
// both: a command line that runs no verb answered, a verb run over its
// folder with its output on standard output, and every failure, lost
// output included, said in one line on standard error.
#ifndef KELVOR_CLI_PROGRAM_FRAME_H_
#define KELVOR_CLI_PROGRAM_FRAME_H_

#include <functional>
#include <string>

#include "cli/command_line.h"
#include "cli/standard_output.h"
#include "cli/verb_context.h"

namespace kelvor {

// --help or --version: `message` on standard output; a mistake: `message`
// as the line on standard error. Returns the exit status.
int AnswerWithoutVerb(const char* program, StandardOutput& stdout_fd,
                      ArgsOutcome outcome, const std::string& message);

// Runs `verb` with a context over the folder `dir` (the current one where
// empty), its files named by their absolute paths, its output going to
// `stdout_fd`. Output that was lost fails a verb that went well;
// `lost_line`, where given, words that line from the failure. Returns the
// exit status, after the reason (or else a notice) went to standard error.
int RunVerbInFolder(
    const char* program, StandardOutput& stdout_fd, const std::string& dir,
    const std::function<int(VerbContext&)>& verb,
    const std::function<std::string(const std::string&)>& lost_line = {});

}  // namespace kelvor

#endif  // KELVOR_CLI_PROGRAM_FRAME_H_
