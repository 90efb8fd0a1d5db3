// The verbs of kelvor-report, each reading what it needs through the
// context's Env and writing its rows through the FormatWriter. Each verb's
// file defines its entry (its name, its lines in the usage and --help, its
// words and its run); the command line, --help and the dispatch all walk
// kReportVerbs, so a new verb is its file, its line below and its section
// in kelvor-report(1).
#ifndef KELVOR_REPORT_REPORT_VERBS_H_
#define KELVOR_REPORT_REPORT_VERBS_H_

#include <memory>
#include <string>
#include <vector>

#include "cli/format_writer.h"
#include "report/report.h"
#include "settings/settings.h"

namespace kelvor {

struct ReportVerb {
  const char* name;
  // The usage line's words between the verb's name and the options every
  // verb takes.
  const char* usage;
  // What --help says of it; a line end goes on under the first line.
  const char* help;
  // The option only this verb takes ("--as-of"), or nullptr.
  const char* own_option;
  // Whether it tells what a night's screens would use (the locale, TERM).
  bool asks_terminal;
  // The words after the verb's name, and its own option's value (nullptr
  // when not given), into `r`: empty, or what was wrong.
  std::string (*words)(const ReportVerb& verb,
                       const std::vector<std::string>& given,
                       const std::string* own_value, ReportRequest* r);
  // Returns the exit status.
  int (*run)(const ReportRequest& r, FormatWriter& writer, VerbContext& ctx);
};

extern const ReportVerb kPreviewVerb;
extern const ReportVerb kLevelsVerb;
extern const ReportVerb kLogVerb;
extern const ReportVerb kCheckVerb;

// In the order the usage lists them.
inline const ReportVerb* const kReportVerbs[] = {
    &kPreviewVerb,
    &kLevelsVerb,
    &kLogVerb,
    &kCheckVerb,
};

// The words of a verb that takes none.
std::string NoWords(const ReportVerb& verb,
                    const std::vector<std::string>& given, const std::string*,
                    ReportRequest*);

// The settings as the night would find them: KELVOR.DAT, or the defaults
// when it is not there (found false).
struct ReportSettings {
  SettingsRecord record;
  bool found = false;
};

// KELVOR.DAT, or the defaults where it is not there; false, and why
// noted, when it could not be read.
bool ReadReportSettings(const FormatWriter& writer, VerbContext& ctx,
                        ReportSettings* settings);

// Opens SFUSERS.DAT for reading only; on failure notes why.
bool OpenUsersReadOnly(VerbContext& ctx, std::unique_ptr<File>* file);

}  // namespace kelvor

#endif  // KELVOR_REPORT_REPORT_VERBS_H_
