#include "report/report_args.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>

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

}  // namespace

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
  std::string format = "table";
  app.add_option("--format", format)
      ->check(CLI::IsMember({"table", "tsv", "json"}));
  app.add_option("-C", r.dir);

  std::string from, to, days, as_of;
  CLI::App* preview = app.add_subcommand("preview");
  preview->set_help_flag();
  preview->add_option("FROM", from)->required();
  preview->add_option("TO", to)->required();
  preview->add_option("DAYS", days)->required();
  CLI::Option* as_of_option = preview->add_option("--as-of", as_of);

  CLI::App* levels = app.add_subcommand("levels");
  levels->set_help_flag();

  CLI::App* log = app.add_subcommand("log");
  log->set_help_flag();
  CLI::Option* file_option = log->add_option("FILE", r.log_file);
  log->add_option("--user", r.user)->check(CLI::PositiveNumber);

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    parsed.outcome = ArgsOutcome::kBad;
    parsed.message = e.what();
    return parsed;
  }

  r.format = format == "json"  ? Format::kJson
             : format == "tsv" ? Format::kTsv
                               : Format::kTable;
  if (preview->parsed()) {
    r.verb = Verb::kPreview;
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
  } else if (levels->parsed()) {
    r.verb = Verb::kLevels;
  } else {
    r.verb = Verb::kLog;
    r.has_log_file = file_option->count() > 0;
  }
  return parsed;
}

}  // namespace kelvor
