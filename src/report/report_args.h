// kelvor-report's command line: a verb, its words, and the options every
// verb takes.
#ifndef KELVOR_REPORT_REPORT_ARGS_H_
#define KELVOR_REPORT_REPORT_ARGS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/output.h"
#include "host/env.h"

namespace kelvor {

// A verb: its entry in kReportVerbs (report_verbs.h).
struct ReportVerb;

struct ReportRequest {
  const ReportVerb* verb = nullptr;
  Format format = Format::kTable;
  std::string dir;  // -C DIR; empty for the current folder
  // preview: the night's three numbers, converted as kelvor converts them.
  int16_t from_level = 0;
  int16_t to_level = 0;
  int16_t days = 0;
  // The three words as given, for saying how the night reads them.
  std::array<std::string, 3> words;
  bool has_as_of = false;
  ClockReading as_of;  // the date of --as-of; the time stays 00:00:00
  // log
  bool has_log_file = false;
  std::string log_file;
  long user = 0;  // --user N; 0 keeps every user
};

struct ParsedArgs {
  ArgsOutcome outcome = ArgsOutcome::kBad;
  ReportRequest request;
  // kHelp and kVersion: the text for standard output. kBad: what was wrong
  // and what is expected, one line without the program's name, every word
  // of the command line in it escaped (no control byte).
  std::string message;
};

// `args` are the words after the program's name.
ParsedArgs ParseReportArgs(const std::vector<std::string>& args);

}  // namespace kelvor

#endif  // KELVOR_REPORT_REPORT_ARGS_H_
