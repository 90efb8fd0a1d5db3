#include "undo/undo_args.h"

#include <CLI/CLI.hpp>

namespace kelvor {

const char kUndoUsage[] =
    "Usage:\n"
    "  kelvor-undo list [--format table|tsv|json] [-C DIR]\n"
    "  kelvor-undo restore RUN [--dry-run] [--format table|tsv|json]"
    " [-C DIR]\n"
    "  kelvor-undo --help | --version\n";

namespace {

struct FormatName {
  const char* name;
  Format format;
};
constexpr FormatName kFormatNames[] = {
    {"table", Format::kTable},
    {"tsv", Format::kTsv},
    {"json", Format::kJson},
};

const char kUndoHelpDetails[] =
    "\n"
    "Takes back what a night (kelvor FROM TO DAYS) or the utility (kelvor\n"
    "UTILITY) changed in SFUSERS.DAT, from the journal KELVOR.UND they keep\n"
    "beside KELVOR.DAT (the last 8 runs that changed records).\n"
    "\n"
    "  list       the journal's runs, newest first: RUN 1 is the newest\n"
    "  restore    gives every record that run changed its fields back,\n"
    "             where they still hold what the run wrote; a record\n"
    "             changed since is left alone\n"
    "\n"
    "  --dry-run  shows what restore would do, changing nothing\n"
    "  --format   table (the default), tsv or json\n"
    "  -C DIR     work in DIR instead of the current folder\n"
    "\n"
    "Exit status: 0 done, 1 a file, the lock or the journal failed or RUN\n"
    "is not in the journal, 2 a bad command line. See kelvor-undo(1).\n";

constexpr char kVersionText[] = "kelvor-undo 1.20\n";

}  // namespace

ParsedUndoArgs ParseUndoArgs(const std::vector<std::string>& args) {
  ParsedUndoArgs parsed;
  bool version = false;
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      parsed.outcome = ArgsOutcome::kHelp;
      parsed.message = std::string(kUndoUsage) + kUndoHelpDetails;
      return parsed;
    }
    if (a == "--version") version = true;
  }
  if (version) {
    parsed.outcome = ArgsOutcome::kVersion;
    parsed.message = kVersionText;
    return parsed;
  }

  UndoRequest& r = parsed.request;
  CLI::App app{"kelvor-undo", "kelvor-undo"};
  app.set_help_flag();
  app.require_subcommand(1);
  app.fallthrough();
  std::string format = kFormatNames[0].name;
  std::vector<std::string> format_names;
  for (const FormatName& f : kFormatNames) format_names.push_back(f.name);
  app.add_option("--format", format)->check(CLI::IsMember(format_names));
  app.add_option("-C", r.dir);
  CLI::App* list = app.add_subcommand("list");
  list->set_help_flag();
  CLI::App* restore = app.add_subcommand("restore");
  restore->set_help_flag();
  restore->add_option("RUN", r.run)->required()->check(CLI::PositiveNumber);
  restore->add_flag("--dry-run", r.dry_run);

  try {
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::ParseError& e) {
    parsed.outcome = ArgsOutcome::kBad;
    parsed.message = e.what();
    return parsed;
  }
  for (const FormatName& f : kFormatNames) {
    if (format == f.name) r.format = f.format;
  }
  r.verb = restore->parsed() ? UndoVerb::kRestore : UndoVerb::kList;
  parsed.outcome = ArgsOutcome::kRun;
  return parsed;
}

}  // namespace kelvor
