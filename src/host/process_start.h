// What both programs do first and last as processes: hold the standard
// streams' places, take the locale, and write their one line of diagnosis.
#ifndef KELVOR_HOST_PROCESS_START_H_
#define KELVOR_HOST_PROCESS_START_H_

#include <string_view>

namespace kelvor {

// Which standard streams were closed when the process started.
struct ClosedStreams {
  bool in = false;
  bool out = false;
  bool err = false;
};

// A closed standard stream would be taken by the next file opened (the
// keyboard would wait on the wrong descriptor, a report would be written
// into a file): each closed one is held with /dev/null. Then the locale is
// taken from the environment, for the terminal's character set, with
// numbers kept in the C form. Says which were closed: for the night a
// closed output is a screen nobody reads, for a report it is the report
// lost.
ClosedStreams StartProcess();

// "<program>: <text>\n" on standard error, every byte below 32, or 127, of
// the text written as "?", so that the line stays one line whatever path
// or word it names.
void WriteDiagnosticLine(std::string_view program, std::string_view text);

}  // namespace kelvor

#endif  // KELVOR_HOST_PROCESS_START_H_
