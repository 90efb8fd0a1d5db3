// The command line of kelvor-report and kelvor-undo: the pieces both
// read theirs with (options anywhere, "--", values glued or apart, words
// matched as kelvor matches its own), and a word escaped to be repeated.
#ifndef KELVOR_CLI_COMMAND_LINE_H_
#define KELVOR_CLI_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "text/ascii.h"

namespace kelvor {

// What a command line asks for: a verb run, --help, --version, or nothing
// that can run (a mistake).
enum class ArgsOutcome { kRun, kHelp, kVersion, kBad };

// A word of the command line as a line of output may repeat it: a byte
// below 32 or 127, or one that is not part of well-formed UTF-8 (a C1
// control included), as "?".
std::string EscapedWord(std::string_view word);

// Whether every byte of `text` is a decimal digit.
bool AllDigits(std::string_view text);

// kHelp or kVersion where asked for anywhere before a "--" (help wins, so
// that a verb's --help helps rather than asking for its words); else kRun.
ArgsOutcome HelpOrVersionAskedFor(const std::vector<std::string>& args);

// An option's name, where a word that begins with "-" and a digit is a
// word (a negative level), as is "-" alone.
bool IsOptionWord(const std::string& word);

// An option word as "--name=value", "-Cvalue" or the name alone (its value
// then the next word).
struct OptionWord {
  std::string name;
  bool has_value = false;
  std::string value;
};
OptionWord SplitOptionWord(const std::string& word);

// The format --format names ("table", "tsv", "json", in any letter case);
// false for another.
bool FormatNamed(const std::string& name, Format* format);

// A number from 1, in decimal digits only, as a long holds it (a user's
// number, a run's); false for anything else.
bool ParseNumberFrom1(const std::string& text, long* number);

// The entry of `table` (structs with a `name`) that `word` names: exactly
// for an option, in any letter case for a command word, as kelvor's own
// command words are matched. nullptr for none.
enum class NameCase { kExact, kAny };
template <typename Entry, size_t N>
const Entry* FindNamed(const Entry (&table)[N], std::string_view word,
                       NameCase name_case) {
  for (const Entry& e : table) {
    if (name_case == NameCase::kExact ? word == e.name
                                      : SameIgnoringAsciiCase(word, e.name)) {
      return &e;
    }
  }
  return nullptr;
}

// An option given on the command line: its entry of the program's table
// and its value ("" for one that takes none).
template <typename Entry>
struct GivenOption {
  const Entry* option;
  std::string value;
};

// Splits `args` into its words and the options of `table` (entries with a
// `name` and an `expected`, the value's description, nullptr for an option
// that takes none). Options may stand anywhere; "--" makes every word after
// it a word; a value stands after "=", glued to a short option, or as the
// next word. Returns what was wrong, one line, "" for nothing; `known`
// lists the options for an unknown one.
template <typename Entry, size_t N>
std::string SplitCommandLine(const std::vector<std::string>& args,
                             const Entry (&table)[N], const char* known,
                             std::vector<std::string>* words,
                             std::vector<GivenOption<Entry>>* options) {
  bool only_words = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (only_words || !IsOptionWord(a)) {
      words->push_back(a);
      continue;
    }
    if (a == "--") {
      only_words = true;
      continue;
    }
    OptionWord split = SplitOptionWord(a);
    const Entry* option = FindNamed(table, split.name, NameCase::kExact);
    if (option == nullptr) {
      return "unknown option '" + EscapedWord(split.name) + "' (" + known + ")";
    }
    if (option->expected == nullptr) {
      if (split.has_value) {
        return std::string(option->name) + " takes no value, not '" +
               EscapedWord(split.value) + "'";
      }
    } else if (!split.has_value) {
      if (i + 1 == args.size()) {
        return std::string(option->name) + ": " + option->expected +
               " (none given)";
      }
      split.value = args[++i];
    }
    options->push_back({option, std::move(split.value)});
  }
  return "";
}

}  // namespace kelvor

#endif  // KELVOR_CLI_COMMAND_LINE_H_
