#include "report/report_args.h"

#include <chrono>

#include "host/version.h"
#include "report/report_output.h"
#include "text/convert_number.h"

namespace kelvor {

const char kReportUsage[] =
    "Usage:\n"
    "  kelvor-report preview FROM TO DAYS [--as-of YYYY-MM-DD]"
    " [--format table|tsv|json] [-C DIR]\n"
    "  kelvor-report levels [--format table|tsv|json] [-C DIR]\n"
    "  kelvor-report log [FILE] [--user N] [--format table|tsv|json]"
    " [-C DIR]\n"
    "  kelvor-report check [--format table|tsv|json] [-C DIR]\n"
    "  kelvor-report --help | --version\n";

namespace {

// The verbs by the names the command line gives them, in the order the
// usage lists them, matched in any letter case as kelvor's own command
// words are. A new verb has its name here, its words and options in
// ParseReportArgs (-Wswitch points to both places), and its line in the
// usage and in kelvor-report(1).
struct VerbName {
  const char* name;
  Verb verb;
};
constexpr VerbName kVerbNames[] = {
    {"preview", Verb::kPreview},
    {"levels", Verb::kLevels},
    {"log", Verb::kLog},
    {"check", Verb::kCheck},
};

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

// What --help shows after the usage.
const char kReportHelpDetails[] =
    "\n"
    "Reads SFUSERS.DAT, KELVOR.DAT and the change log; never writes,\n"
    "creates or locks anything.\n"
    "\n"
    "  preview   the users \"kelvor FROM TO DAYS\" would lower if it ran now\n"
    "            (or on the night of --as-of)\n"
    "  levels    users per security level, with and without a subscription\n"
    "            date, and the oldest and newest date\n"
    "  log       the change log (FILE, or the log path in KELVOR.DAT) as\n"
    "            records; --user N keeps one user's history\n"
    "  check     whether a night would run here, and what to do where not\n"
    "\n"
    "  --format  table (the default), tsv or json\n"
    "  -C DIR    work in DIR instead of the current folder\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be opened or read, 2 a bad\n"
    "command line. See kelvor-report(1).\n";

// The options, by their names, with what each one's value must be.
enum class Option { kFormat, kDir, kAsOf, kUser };
struct OptionName {
  const char* name;
  Option option;
  const char* expected;
};
constexpr OptionName kOptionNames[] = {
    {"--format", Option::kFormat, "table, tsv or json"},
    {"-C", Option::kDir, "a folder"},
    {"--as-of", Option::kAsOf, "a date as YYYY-MM-DD"},
    {"--user", Option::kUser, "a user number from 1"},
};

constexpr char kVersionText[] = "kelvor-report " KELVOR_VERSION "\n";

bool AllDigits(const std::string& s, size_t from, size_t n) {
  for (size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// "YYYY-MM-DD" of a date the calendar has (years 1 to 9999).
bool ParseIsoDate(const std::string& text, ClockReading* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !AllDigits(text, 0, 4) || !AllDigits(text, 5, 2) ||
      !AllDigits(text, 8, 2)) {
    return false;
  }
  const int y = std::stoi(text.substr(0, 4));
  const int m = std::stoi(text.substr(5, 2));
  const int d = std::stoi(text.substr(8, 2));
  const std::chrono::year_month_day ymd{std::chrono::year{y},
                                        std::chrono::month{unsigned(m)},
                                        std::chrono::day{unsigned(d)}};
  if (y < 1 || !ymd.ok()) return false;
  *date = ClockReading{y, m, d, 0, 0, 0};
  return true;
}

}  // namespace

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

// "preview, levels, log, check".
std::string VerbList() {
  std::string list;
  for (const VerbName& v : kVerbNames) {
    if (!list.empty()) list += ", ";
    list += v.name;
  }
  return list;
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
  if (text.empty() || text.size() > 18 || !AllDigits(text, 0, text.size())) {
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

ParsedArgs ParseReportArgs(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  parsed.outcome = HelpOrVersionAskedFor(args);
  if (parsed.outcome == ArgsOutcome::kHelp) {
    parsed.message = std::string(kReportUsage) + kReportHelpDetails;
    return parsed;
  }
  if (parsed.outcome == ArgsOutcome::kVersion) {
    parsed.message = kVersionText;
    return parsed;
  }
  auto bad = [&parsed](std::string message) {
    parsed.outcome = ArgsOutcome::kBad;
    parsed.message = std::move(message);
    return parsed;
  };

  // Options may stand before the verb, between its words and after them;
  // "--" makes every word after it a word.
  ReportRequest& r = parsed.request;
  std::vector<std::string> words;
  std::string as_of, user;
  const char* as_of_given = nullptr;
  const char* user_given = nullptr;
  std::vector<GivenOption<OptionName>> options;
  const std::string wrong = SplitCommandLine(
      args, kOptionNames, "--format, -C, --as-of, --user, --help, --version",
      &words, &options);
  if (!wrong.empty()) return bad(wrong);
  for (const auto& [option, value] : options) {
    switch (option->option) {
      case Option::kFormat:
        if (!FormatNamed(value, &r.format)) {
          return bad(std::string(option->name) + ": " + option->expected +
                     ", not '" + EscapedWord(value) + "'");
        }
        break;
      case Option::kDir:
        if (value.empty()) {
          return bad(std::string(option->name) + ": " + option->expected +
                     " (none given)");
        }
        r.dir = value;
        break;
      case Option::kAsOf:
        as_of = value;
        as_of_given = option->name;
        break;
      case Option::kUser:
        user = value;
        user_given = option->name;
        break;
    }
  }

  if (words.empty()) return bad("no command given (" + VerbList() + ")");
  const VerbName* verb = FindNamed(kVerbNames, words[0], NameCase::kAny);
  if (verb == nullptr) {
    return bad("unknown command '" + EscapedWord(words[0]) + "' (" +
               VerbList() + ")");
  }
  r.verb = verb->verb;
  const std::vector<std::string> given(words.begin() + 1, words.end());
  // An option that belongs to another verb is named with its owner, so
  // that the line says where it is of use.
  if (as_of_given != nullptr && r.verb != Verb::kPreview) {
    return bad(std::string("--as-of is for preview, not ") + verb->name);
  }
  if (user_given != nullptr && r.verb != Verb::kLog) {
    return bad(std::string("--user is for log, not ") + verb->name);
  }
  switch (r.verb) {
    case Verb::kPreview:
      if (given.size() != 3) {
        return bad(
            "preview needs three numbers, FROM TO DAYS, as the night"
            " takes them (preview 20 10 30); " +
            Decimal(static_cast<long long>(given.size())) + " given");
      }
      // The night's own conversion: leading blanks, a sign, digits, the low
      // 16 bits; words without digits are 0.
      r.from_level = ConvertNumber(given[0].c_str());
      r.to_level = ConvertNumber(given[1].c_str());
      r.days = ConvertNumber(given[2].c_str());
      r.words = {given[0], given[1], given[2]};
      if (as_of_given != nullptr) {
        if (!ParseIsoDate(as_of, &r.as_of)) {
          return bad(std::string("--as-of: a date as YYYY-MM-DD, not '") +
                     EscapedWord(as_of) + "'");
        }
        r.has_as_of = true;
      }
      break;
    case Verb::kLevels:
    case Verb::kCheck:
      if (!given.empty()) {
        return bad("unexpected word '" + EscapedWord(given[0]) + "' (" +
                   verb->name + " takes none)");
      }
      break;
    case Verb::kLog:
      if (given.size() > 1) {
        return bad("unexpected word '" + EscapedWord(given[1]) +
                   "' (log takes one FILE at most)");
      }
      r.has_log_file = given.size() == 1;
      if (r.has_log_file) r.log_file = given[0];
      if (user_given != nullptr && !ParseNumberFrom1(user, &r.user)) {
        return bad("--user: a user number from 1, not '" + EscapedWord(user) +
                   "'");
      }
      break;
  }
  return parsed;
}

}  // namespace kelvor
