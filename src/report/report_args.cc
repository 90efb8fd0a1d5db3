#include "report/report_args.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "cli/output.h"
#include "host/version.h"
#include "report/report_verbs.h"
#include "text/ascii.h"

namespace kelvor {

namespace {

constexpr char kCommonOptions[] = " [--format table|tsv|json] [-C DIR]";

// What --help shows around the verbs' lines.
const char kReportHelpHead[] =
    "\n"
    "Reads SFUSERS.DAT, KELVOR.DAT and the change log; never writes,\n"
    "creates or locks anything.\n"
    "\n";
const char kReportHelpTail[] =
    "\n"
    "  --format  table (the default), tsv or json\n"
    "  -C DIR    work in DIR instead of the current folder\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be opened or read, 2 a bad\n"
    "command line. See kelvor-report(1).\n";

// The usage line of each verb, then --help's and --version's.
std::string Usage() {
  std::string usage = "Usage:\n";
  for (const ReportVerb* v : kReportVerbs) {
    usage += std::string("  kelvor-report ") + v->name + v->usage +
             kCommonOptions + "\n";
  }
  return usage + "  kelvor-report --help | --version\n";
}

// Each verb's name in a column of 10, its help's lines under one another.
std::string VerbHelp() {
  std::string help;
  for (const ReportVerb* v : kReportVerbs) {
    std::string name = std::string("  ") + v->name;
    name.resize(12, ' ');
    help += name;
    for (const char* c = v->help; *c != '\0'; ++c) {
      help += *c;
      if (*c == '\n') help += std::string(12, ' ');
    }
    help += '\n';
  }
  return help;
}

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

}  // namespace

// "preview, levels, log, check".
std::string VerbList() {
  std::string list;
  for (const ReportVerb* v : kReportVerbs) {
    if (!list.empty()) list += ", ";
    list += v->name;
  }
  return list;
}

// The verb named `word`, matched in any letter case as kelvor's own
// command words are.
static const ReportVerb* FindVerb(std::string_view word) {
  for (const ReportVerb* v : kReportVerbs) {
    if (SameIgnoringAsciiCase(word, v->name)) return v;
  }
  return nullptr;
}

std::string NoWords(const ReportVerb& verb,
                    const std::vector<std::string>& given, const std::string*,
                    ReportRequest*) {
  if (given.empty()) return "";
  return "unexpected word '" + EscapedWord(given[0]) + "' (" + verb.name +
         " takes none)";
}

ParsedArgs ParseReportArgs(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  parsed.outcome = HelpOrVersionAskedFor(args);
  if (parsed.outcome == ArgsOutcome::kHelp) {
    parsed.message = Usage() + kReportHelpHead + VerbHelp() + kReportHelpTail;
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
  // The options that belong to one verb, as given.
  std::vector<std::pair<const char*, std::string>> verbs_options;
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
      case Option::kUser:
        verbs_options.emplace_back(option->name, value);
        break;
    }
  }

  if (words.empty()) return bad("no command given (" + VerbList() + ")");
  const ReportVerb* verb = FindVerb(words[0]);
  if (verb == nullptr) {
    return bad("unknown command '" + EscapedWord(words[0]) + "' (" +
               VerbList() + ")");
  }
  r.verb = verb;
  // An option that belongs to another verb is named with its owner, so
  // that the line says where it is of use.
  const std::string* own_value = nullptr;
  for (const ReportVerb* owner : kReportVerbs) {
    if (owner->own_option == nullptr) continue;
    for (const auto& [name, value] : verbs_options) {
      if (std::strcmp(name, owner->own_option) != 0) continue;
      if (owner != verb) {
        return bad(std::string(name) + " is for " + owner->name + ", not " +
                   verb->name);
      }
      own_value = &value;
    }
  }
  const std::string wrong_word = verb->words(
      *verb, std::vector<std::string>(words.begin() + 1, words.end()),
      own_value, &r);
  if (!wrong_word.empty()) return bad(wrong_word);
  return parsed;
}

}  // namespace kelvor
