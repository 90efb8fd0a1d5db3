#ifndef KELVOR_TEXT_ASCII_H_
#define KELVOR_TEXT_ASCII_H_

#include <string>
#include <string_view>

namespace kelvor {

// Letter case as DOS knows it: a to z and A to Z only. The C library's
// versions follow the process locale, which the program sets for the
// terminal's character set; under a Turkish locale "i" and "I" would no
// longer be one letter, and "config" would not open the menu.

inline bool IsAsciiLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline int AsciiUpper(int c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

inline std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) {
    ch = static_cast<char>(AsciiUpper(static_cast<unsigned char>(ch)));
  }
  return upper;
}

inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(static_cast<unsigned char>(a[i])) !=
        AsciiUpper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace kelvor

#endif  // KELVOR_TEXT_ASCII_H_
