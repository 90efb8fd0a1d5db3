#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/file_names.h"
#include "text/ascii.h"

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

// The parts of host path `path` between its "/" separators, "" and "."
// left out.
std::vector<std::string> HostParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find('/', from);
    if (to == std::string::npos) to = path.size();
    std::string part = path.substr(from, to - from);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    from = to + 1;
  }
  return parts;
}

// The working directory: $PWD where it is absolute, holds no "." or ".."
// part and is the same directory as ".", as the shell's own pwd decides;
// else getcwd's; "" when neither can be had (the directory was removed).
std::string WorkingDirectory() {
  const char* pwd = std::getenv("PWD");
  if (pwd != nullptr && pwd[0] == '/') {
    bool plain = true;
    size_t from = 0;
    const std::string named(pwd);
    while (from < named.size()) {
      size_t to = named.find('/', from);
      if (to == std::string::npos) to = named.size();
      const std::string part = named.substr(from, to - from);
      if (part == "." || part == "..") plain = false;
      from = to + 1;
    }
    struct stat at_pwd, here;
    if (plain && stat(pwd, &at_pwd) == 0 && stat(".", &here) == 0 &&
        at_pwd.st_dev == here.st_dev && at_pwd.st_ino == here.st_ino) {
      return named;
    }
  }
  std::string dir(256, '\0');
  while (getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) return "";
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::char_traits<char>::length(dir.c_str()));
  return dir;
}

}  // namespace

std::string AbsoluteHostPath(const std::string& path) {
  std::string full = path;
  if (path.empty() || path[0] != '/') {
    const std::string dir = WorkingDirectory();
    // Nowhere to start from: the path as it was, which still names it.
    if (dir.empty()) return path;
    full = dir + "/" + path;
  }
  std::string out;
  for (const std::string& part : HostParts(full)) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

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
