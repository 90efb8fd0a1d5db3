// Where an install put the program's manual page and KELVOR.DOC, for
// --help to tell.
#ifndef KELVOR_CONTROL_INSTALL_PLACES_H_
#define KELVOR_CONTROL_INSTALL_PLACES_H_

#include <string>

namespace kelvor {

struct InstallPlaces {
  std::string manual;  // kelvor(1), gzipped
  std::string doc;     // KELVOR.DOC
};

// The places under the prefix the program was installed in: the one its
// own file `program_path` stands in (<prefix>/bin/kelvor), since one build
// is installed both under /usr/local and, as the Debian package, under
// /usr; else the prefix the build was configured with.
InstallPlaces FindInstallPlaces(const std::string& program_path);

// This program's own file as the system knows it, "" where it cannot say.
std::string OwnProgramPath();

}  // namespace kelvor

#endif  // KELVOR_CONTROL_INSTALL_PLACES_H_
