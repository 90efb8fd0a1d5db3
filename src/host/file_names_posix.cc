/*
 * Turns a DOS name into a host path. The start directory is picked from the drive letter or
 * leading separator, the rest is split into parts, and each part is matched against the directory
 * reached so far. The disk is only looked at; nothing is created.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/ascii.h"
#include "host/file_names.h"

namespace kelvor {
namespace {

bool IsSeparator(char ch) { return ch == '\\' || ch == '/'; }

std::vector<std::string> SplitParts(const std::string& path, size_t from) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = from; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(path[i]);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of `dir` spelled `part` or, failing that, the first in name order
// spelled like it ignoring case; `part` itself when there is none.
std::string MatchPart(const std::string& dir, const std::string& part) {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as an exact
  // match.
  if (part == "." || part == ".." || lstat(Join(dir, part).c_str(), &st) == 0) {
    return part;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return part;
  std::string best;
  while (const dirent* e = readdir(d)) {
    // readdir promises no order, so the smallest matching name is kept; the result then does not
    // depend on how the directory is stored.
    if (SameIgnoringAsciiCase(part, e->d_name) &&
        (best.empty() || best > e->d_name)) {
      best = e->d_name;
    }
  }
  closedir(d);
  return best.empty() ? part : best;
}

}  // namespace

std::string ResolveDosName(const std::string& dos_name,
                           const std::string& base_dir,
                           const std::string& root_dir) {
  size_t from = 0;
  std::string dir = base_dir;
  if (dos_name.size() >= 2 && dos_name[1] == ':' &&
      IsAsciiLetter(static_cast<unsigned char>(dos_name[0]))) {
    from = 2;
    dir = root_dir;
  }
  // A leading separator starts at the root even without a drive letter; "LOGS\X.LOG" starts at the
  // base directory, but "C:LOGS\X.LOG" at the root.
  if (from < dos_name.size() && IsSeparator(dos_name[from])) dir = root_dir;
  const std::vector<std::string> parts = SplitParts(dos_name, from);
  if (parts.empty()) return dir;
  std::string path = dir;
  // Order matters: each part is looked up inside the path resolved so far, so "BBS" must become
  // "bbs" before "LOGS" can be found in it.
  for (const std::string& part : parts)
    path = Join(path, MatchPart(path, part));
  return path;
}

}  // namespace kelvor
