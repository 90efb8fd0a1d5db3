#include "report/report_args.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <iterator>

#include "text/convert_number.h"

namespace kelvor {

const char kReportUsage[] =
    "Usage:\n"
    "  kelvor-report preview FROM TO DAYS [--as-of YYYY-MM-DD]"
    " [--format table|tsv|json] [-C DIR]\n"
    "  kelvor-report levels [--format table|tsv|json] [-C DIR]\n"
    "  kelvor-report log [FILE] [--user N] [--format table|tsv|json]"
    " [-C DIR]\n"
    "  kelvor-report --help | --version\n";

namespace {

// The verbs by the names the command line gives them, in the order the
// usage lists them. A new verb has its name here, its words and options in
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
    "\n"
    "  --format  table (the default), tsv or json\n"
    "  -C DIR    work in DIR instead of the current folder\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be opened or read, 2 a bad\n"
    "command line. See kelvor-report(1).\n";

constexpr char kVersionText[] = "kelvor-report 1.20\n";

bool AllDigits(const std::string& s, size_t from, size_t n) {
  for (size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// Asked for anywhere before a "--": help wins over everything else, so
// that "kelvor-report preview --help" helps rather than asking for FROM.
ArgsOutcome AskedFor(const std::vector<std::string>& args) {
  bool version = false;
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") return ArgsOutcome::kHelp;
    if (a == "--version") version = true;
  }
  return version ? ArgsOutcome::kVersion : ArgsOutcome::kRun;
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

ParsedArgs ParseReportArgs(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  parsed.outcome = AskedFor(args);
  if (parsed.outcome == ArgsOutcome::kHelp) {
    parsed.message = std::string(kReportUsage) + kReportHelpDetails;
    return parsed;
  }
  if (parsed.outcome == ArgsOutcome::kVersion) {
    parsed.message = kVersionText;
    return parsed;
  }

  ReportRequest& r = parsed.request;
  CLI::App app{"kelvor-report", "kelvor-report"};
  app.set_help_flag();
  app.require_subcommand(1);
  // Options of the program may stand before or after the verb's words.
  app.fallthrough();
  std::string format = kFormatNames[0].name;
  std::vector<std::string> format_names;
  for (const FormatName& f : kFormatNames) format_names.push_back(f.name);
  app.add_option("--format", format)->check(CLI::IsMember(format_names));
  app.add_option("-C", r.dir);

  // Each verb's words and options, as the command line gives them.
  std::string from, to, days, as_of;
  CLI::Option* as_of_option = nullptr;
  CLI::Option* file_option = nullptr;
  CLI::App* verb_commands[std::size(kVerbNames)];
  for (size_t i = 0; i < std::size(kVerbNames); ++i) {
    CLI::App* sub = app.add_subcommand(kVerbNames[i].name);
    sub->set_help_flag();
    verb_commands[i] = sub;
    switch (kVerbNames[i].verb) {
      case Verb::kPreview:
        sub->add_option("FROM", from)->required();
        sub->add_option("TO", to)->required();
        sub->add_option("DAYS", days)->required();
        as_of_option = sub->add_option("--as-of", as_of);
        break;
      case Verb::kLevels:
        break;
      case Verb::kLog:
        file_option = sub->add_option("FILE", r.log_file);
        sub->add_option("--user", r.user)->check(CLI::PositiveNumber);
        break;
    }
  }

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    parsed.outcome = ArgsOutcome::kBad;
    parsed.message = e.what();
    return parsed;
  }

  for (const FormatName& f : kFormatNames) {
    if (format == f.name) r.format = f.format;
  }
  const size_t given = static_cast<size_t>(
      std::find_if(std::begin(verb_commands), std::end(verb_commands),
                   [](const CLI::App* sub) { return sub->parsed(); }) -
      std::begin(verb_commands));
  if (given == std::size(kVerbNames)) {
    // require_subcommand(1) lets no command line through without a verb.
    parsed.outcome = ArgsOutcome::kBad;
    parsed.message = "no verb given";
    return parsed;
  }
  r.verb = kVerbNames[given].verb;
  switch (r.verb) {
    case Verb::kPreview:
      // The night's own conversion: leading blanks, a sign, digits, the low
      // 16 bits; words without digits are 0.
      r.from_level = ConvertNumber(from.c_str());
      r.to_level = ConvertNumber(to.c_str());
      r.days = ConvertNumber(days.c_str());
      if (as_of_option->count() > 0) {
        if (!ParseIsoDate(as_of, &r.as_of)) {
          parsed.outcome = ArgsOutcome::kBad;
          parsed.message = "--as-of " + as_of + ": not a date (YYYY-MM-DD)";
          return parsed;
        }
        r.has_as_of = true;
      }
      break;
    case Verb::kLevels:
      break;
    case Verb::kLog:
      r.has_log_file = file_option->count() > 0;
      break;
  }
  return parsed;
}

}  // namespace kelvor
