// The change log's lines read back, a restore's among them
// (changelog/restore_log_format.h): each of a restore's lines is given the
// kind of the night's line that plays its part, so that a reader of runs
// and users takes both alike.
#ifndef KELVOR_CHANGELOG_RESTORE_LOG_LINES_H_
#define KELVOR_CHANGELOG_RESTORE_LOG_LINES_H_

#include <string_view>

#include "changelog/change_log_lines.h"

namespace kelvor {

// ParseLogLine, and for a line of no night's form, a restore's: its header
// as kHeader, a restored user's first line as kLowered (to_level the level
// he has again, from_level the one he had), his second as kRestamped or
// kCleared, its count as kTrailer, and what it restores as kBlank, with
// *restore set. `line` without its line end.
LogLine ParseAnyLogLine(std::string_view line, bool* restore);

}  // namespace kelvor

#endif  // KELVOR_CHANGELOG_RESTORE_LOG_LINES_H_
