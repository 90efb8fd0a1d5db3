// How the test doubles tell one DOS file name from another: letter case
// and the choice of separator do not matter, as on DOS.
#ifndef KELVOR_HOST_TESTING_FILE_KEY_H_
#define KELVOR_HOST_TESTING_FILE_KEY_H_

#include <string>

#include "text/ascii.h"

namespace kelvor {

// `dos_name` upper-cased as ASCII, every "/" written as "\".
inline std::string FileKey(const std::string& dos_name) {
  std::string key;
  key.reserve(dos_name.size());
  for (unsigned char ch : dos_name) {
    key.push_back(ch == '/' ? '\\' : static_cast<char>(AsciiUpper(ch)));
  }
  return key;
}

}  // namespace kelvor

#endif  // KELVOR_HOST_TESTING_FILE_KEY_H_
