/*
 * Derives both paths from the folder the program runs in, or from the configured prefix when that
 * folder does not end in bindir.
 */
#include "control/install_places.h"

#include <algorithm>
#include <string_view>

#include "host/version.h"

namespace kelvor {
namespace {

// `dir` under `prefix`, or `dir` itself where it is absolute.
std::string Under(const std::string& prefix, const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  std::string path = prefix;
  // The empty prefix left by "/bin/kelvor" becomes "/" here, keeping the result absolute.
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(dir);
  return path;
}

}  // namespace

InstallPlaces FindInstallPlaces(const std::string& program_path) {
  std::string prefix = KELVOR_INSTALL_PREFIX;
  const std::string_view bindir = KELVOR_INSTALL_BINDIR;
  std::string_view folder = program_path;
  // Without a slash rfind gives npos, so min keeps the whole string, which then fails the slash
  // test below.
  folder = folder.substr(0, std::min(folder.size(), folder.rfind('/')));
  // The strict size test keeps the slash's index from wrapping below zero.
  if (!bindir.empty() && bindir[0] != '/' && folder.size() > bindir.size() &&
      folder.ends_with(bindir) &&
      folder[folder.size() - bindir.size() - 1] == '/') {
    // "<prefix>/bin" without its "/bin"; "/bin" itself leaves "".
    prefix = std::string(folder.substr(0, folder.size() - bindir.size() - 1));
  }
  InstallPlaces places;
  places.manual = Under(prefix, KELVOR_INSTALL_MANDIR) + "/man1/kelvor.1.gz";
  places.doc = Under(prefix, KELVOR_INSTALL_DOCDIR) + "/KELVOR.DOC";
  return places;
}

}  // namespace kelvor
