#include "report/report_args.h"

#include <chrono>

#include "cli/output.h"
#include "host/version.h"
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

// "YYYY-MM-DD" of a date the calendar has (years 1 to 9999).
bool ParseIsoDate(const std::string& text, ClockReading* date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !AllDigits(std::string_view(text).substr(0, 4)) ||
      !AllDigits(std::string_view(text).substr(5, 2)) ||
      !AllDigits(std::string_view(text).substr(8, 2))) {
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

// "preview, levels, log, check".
std::string VerbList() {
  std::string list;
  for (const VerbName& v : kVerbNames) {
    if (!list.empty()) list += ", ";
    list += v.name;
  }
  return list;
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
