#include "cli/command_line.h"

namespace kelvor {
namespace {

// The formats by their names after --format; the first is the default.
struct FormatName {
  const char* name;
  Format format;
};
constexpr FormatName kFormatNames[] = {
    {"table", Format::kTable},
    {"tsv", Format::kTsv},
    {"json", Format::kJson},
};

}  // namespace

bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// So that no word can move the cursor, retitle the terminal or break the
// line.
std::string EscapedWord(std::string_view word) {
  std::string out;
  size_t i = 0;
  while (i < word.size()) {
    const unsigned char b = static_cast<unsigned char>(word[i]);
    size_t n = 0;
    unsigned cp = 0;
    if (b >= 32 && b < 127) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      cp = b & 0x07u;
    }
    bool whole = n != 0 && i + n <= word.size();
    for (size_t k = 1; whole && k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(word[i + k]);
      whole = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (!whole) {
      out.push_back('?');
      ++i;
      continue;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not
    // well-formed, and U+0080 to U+009F are the C1 controls: one "?" for
    // the character.
    const bool shown = !(n == 3 && cp < 0x800) && !(n == 4 && cp < 0x10000) &&
                       !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF &&
                       cp >= 0xA0;
    out.append(shown ? word.substr(i, n) : std::string_view("?"));
    i += n;
  }
  return out;
}

ArgsOutcome HelpOrVersionAskedFor(const std::vector<std::string>& args) {
  bool version = false;
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") return ArgsOutcome::kHelp;
    if (a == "--version") version = true;
  }
  return version ? ArgsOutcome::kVersion : ArgsOutcome::kRun;
}

bool IsOptionWord(const std::string& word) {
  return word.size() > 1 && word[0] == '-' &&
         !(word[1] >= '0' && word[1] <= '9');
}

OptionWord SplitOptionWord(const std::string& word) {
  OptionWord split;
  split.name = word;
  if (const size_t eq = word.find('=');
      word.rfind("--", 0) == 0 && eq != word.npos) {
    split.name = word.substr(0, eq);
    split.has_value = true;
    split.value = word.substr(eq + 1);
  } else if (word.size() > 2 && word.rfind("-C", 0) == 0) {
    split.name = "-C";
    split.has_value = true;
    split.value = word.substr(2);
  }
  return split;
}

bool ParseNumberFrom1(const std::string& text, long* number) {
  if (text.empty() || text.size() > 18 || !AllDigits(text)) {
    return false;
  }
  *number = std::stol(text);
  return *number >= 1;
}

bool FormatNamed(const std::string& name, Format* format) {
  // In any letter case, as the command words are.
  const FormatName* f = FindNamed(kFormatNames, name, NameCase::kAny);
  if (f == nullptr) return false;
  *format = f->format;
  return true;
}

}  // namespace kelvor
