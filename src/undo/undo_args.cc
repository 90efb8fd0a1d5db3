/*
 * Turns kelvor-undo's words into an UndoRequest, or into a message to show. Help and version are
 * settled first; then the options are parted from the other words and applied, the verb is looked
 * up, and the words after it are checked. The first mistake ends the parse, so a wrong option is
 * told before a wrong verb. After a mistake the request may be half filled, and a caller has to
 * look at the outcome before using it.
 */
#include "undo/undo_args.h"

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "host/version.h"

namespace kelvor {

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this file.
const char kUndoUsage[] =
    "Usage:\n"
    "  kelvor-undo list [--format table|tsv|json] [-C DIR]\n"
    "  kelvor-undo restore RUN [--dry-run] [--format table|tsv|json]"
    " [-C DIR]\n"
    "  kelvor-undo --help | --version\n";

namespace {

// The verbs by their names, in the usage's order, matched in any letter
// case as kelvor's own command words are.
struct VerbName {
  const char* name;
  UndoVerb verb;
};
// A new verb needs a row here, its name in kVerbList, and a case both in ParseUndoArgs() and in
// RunUndo().
constexpr VerbName kVerbNames[] = {
    {"list", UndoVerb::kList},
    {"restore", UndoVerb::kRestore},
};
constexpr char kVerbList[] = "list, restore";

enum class Option { kFormat, kDir, kDryRun };
struct OptionName {
  const char* name;
  Option option;
  const char* expected;  // nullptr: the option takes no value
};
// The third member goes into error messages. It is nullptr for --dry-run, so that option's case
// must not build a message from it.
constexpr OptionName kOptionNames[] = {
    {"--format", Option::kFormat, "table, tsv or json"},
    {"-C", Option::kDir, "a folder"},
    {"--dry-run", Option::kDryRun, nullptr},
};

const char kUndoHelpDetails[] =
    "\n"
    "Takes back what a night (kelvor FROM TO DAYS) or the utility (kelvor\n"
    "UTILITY) changed in SFUSERS.DAT, from the journal KELVOR.UND they keep\n"
    "beside KELVOR.DAT (the last 8 runs that changed records).\n"
    "\n"
    "  list       the journal's runs, newest first, each by its number,\n"
    "             which it keeps for as long as the journal keeps the run\n"
    "  restore    gives every record that run changed its fields back,\n"
    "             where they still hold what the run wrote; a record\n"
    "             changed since is left alone\n"
    "\n"
    "  --dry-run  shows what restore would do, changing nothing\n"
    "  --format   table (the default), tsv or json\n"
    "  -C DIR     work in DIR instead of the current folder\n"
    "\n"
    "Exit status: 0 done, 1 a file, the lock or the journal failed, RUN is\n"
    "not in the journal or the output was lost, 2 a bad command line. See\n"
    "kelvor-undo(1).\n";

// Adjacent literals are joined at compile time, so KELVOR_VERSION has to be a string literal.
constexpr char kVersionText[] = "kelvor-undo " KELVOR_VERSION "\n";

constexpr char kRunNumbers[] = "RUN: a run number from 1 to 4294967295";

// A run's number: decimal digits, from 1 to the last a journal gives.
bool ParseRunNumber(const std::string& text, uint32_t* run) {
  if (text.empty() || text.find_first_not_of("0123456789") != text.npos) {
    return false;
  }
  // Leading zeros go before the digits are counted: "0007" is 7, while "0" and "000" leave nothing
  // and are refused. At most ten digits remain, so the value is 9999999999 or less and stoull
  // cannot overflow; the comparison with UINT32_MAX then refuses 4294967296 and up.
  const size_t first = text.find_first_not_of('0');
  if (first == std::string::npos || text.size() - first > 10) return false;
  const unsigned long long n = std::stoull(text.substr(first));
  if (n > UINT32_MAX) return false;
  *run = static_cast<uint32_t>(n);
  return true;
}

}  // namespace

ParsedUndoArgs ParseUndoArgs(const std::vector<std::string>& args) {
  ParsedUndoArgs parsed;
  // Nothing below sets kRun: for a good command line, the outcome given here is the one returned.
  parsed.outcome = HelpOrVersionAskedFor(args);
  if (parsed.outcome == ArgsOutcome::kHelp) {
    parsed.message = std::string(kUndoUsage) + kUndoHelpDetails;
    return parsed;
  }
  if (parsed.outcome == ArgsOutcome::kVersion) {
    parsed.message = kVersionText;
    return parsed;
  }
  // Returns a copy of `parsed`, so that "return bad(...)" both records the mistake and ends the
  // parse.
  auto bad = [&parsed](std::string message) {
    parsed.outcome = ArgsOutcome::kBad;
    parsed.message = std::move(message);
    return parsed;
  };

  // Options may stand before the verb and after it; "--" makes every word
  // after it a word.
  UndoRequest& r = parsed.request;
  std::vector<std::string> words;
  std::vector<GivenOption<OptionName>> options;
  // The names for the message are written out by hand and must be kept in step with kOptionNames.
  // --help and --version are among them though the table has no row for them, as they were dealt
  // with above.
  const std::string wrong = SplitCommandLine(
      args, kOptionNames, "--format, -C, --dry-run, --help, --version", &words,
      &options);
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
      case Option::kDryRun:
        r.dry_run = true;
        break;
    }
  }

  if (words.empty())
    return bad(std::string("no command given (") + kVerbList + ")");
  const VerbName* verb = FindNamed(kVerbNames, words[0], NameCase::kAny);
  if (verb == nullptr) {
    return bad("unknown command '" + EscapedWord(words[0]) + "' (" + kVerbList +
               ")");
  }
  r.verb = verb->verb;
  switch (r.verb) {
    case UndoVerb::kList:
      // Refused here and not in the option loop, because the verb is not known until all options
      // have been read.
      if (r.dry_run) return bad("--dry-run is for restore, not list");
      if (words.size() > 1) {
        return bad("unexpected word '" + EscapedWord(words[1]) +
                   "' (list takes none)");
      }
      break;
    case UndoVerb::kRestore:
      // words[0] is the verb, so a size of 1 means no RUN and 2 means exactly one. The two size
      // checks make words[1] present when it is parsed.
      if (words.size() == 1) {
        return bad(std::string(kRunNumbers) +
                   " (none given; kelvor-undo list shows them)");
      }
      if (words.size() > 2) {
        return bad("unexpected word '" + EscapedWord(words[2]) +
                   "' (restore takes one RUN)");
      }
      // A number the journal does not hold is no mistake of the command
      // line: the journal says what it holds (status 1). One past what a
      // run's number can be is.
      if (!ParseRunNumber(words[1], &r.run)) {
        return bad(std::string(kRunNumbers) + ", not '" +
                   EscapedWord(words[1]) + "'");
      }
      break;
  }
  return parsed;
}

}  // namespace kelvor
