// DOS file names on a case-sensitive host: "\" and "/" both separate, a
// drive letter stands for the root, and each part of the path matches an
// existing entry whatever its letter case, the exact spelling winning.
#ifndef KELVOR_HOST_FILE_NAMES_H_
#define KELVOR_HOST_FILE_NAMES_H_

#include <string>

namespace kelvor {

// The host path for `dos_name`. Parts that match no existing entry are kept
// as spelled, so a file that does not exist yet is created with that name.
std::string ResolveDosName(const std::string& dos_name,
                           const std::string& base_dir,
                           const std::string& root_dir);

// `path` as a message names it: absolute, so that a sysop whose crontab
// runs several boards sees which one failed. A relative path is taken from
// the working directory as the shell named it ($PWD, where that is this
// directory: a link in it is named, not followed), else as the system names
// it; "." parts and doubled separators are left out, ".." parts kept (a
// link before one makes folding it wrong). Only the working directory is
// asked for; nothing named in `path` need exist.
std::string AbsoluteHostPath(const std::string& path);

}  // namespace kelvor

#endif  // KELVOR_HOST_FILE_NAMES_H_
