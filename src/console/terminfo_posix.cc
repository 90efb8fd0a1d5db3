// Kept apart from the rest of the terminal code: <term.h> defines macros
// for every capability name (columns, lines, ...).
#include <langinfo.h>

#include <cstring>
#include <string>
#include <utility>

#include "console/renderer.h"
#include "console/terminal_display.h"

// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace kelvor {
namespace {

// A string capability without its padding delays ("$<5>"), which only
// matter on real serial lines; empty when the terminal lacks it.
std::string StringCap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return std::string();
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = std::strchr(p, '>');
      if (close != nullptr) {
        p = close;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

bool FlagCap(const char* name) {
  return tigetflag(const_cast<char*>(name)) > 0;
}

}  // namespace

bool LocaleIsUtf8() {
  const char* set = nl_langinfo(CODESET);
  return set != nullptr &&
         (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

bool LoadTermCaps(const char* term, int fd, TermCaps* caps) {
  int err = 0;
  if (setupterm(const_cast<char*>(term), fd, &err) != OK) {
    // No entry for this name: assume the ANSI terminal every emulator is.
    return true;
  }
  const bool usable = !StringCap("cup").empty() && !FlagCap("hc");
  const int colors = tigetnum(const_cast<char*>("colors"));
  caps->bright_colors = colors >= 16;
  caps->cursor_shape = !StringCap("Ss").empty();
  caps->last_cell_scrolls = FlagCap("am") && !FlagCap("xenl");
  // An entry that lacks a string keeps the ANSI one, as it keeps the ANSI
  // colours: emulators that call themselves "vt100" still hide the cursor.
  const auto take = [](const char* name, std::string* cap) {
    std::string value = StringCap(name);
    if (!value.empty()) *cap = std::move(value);
  };
  take("civis", &caps->hide_cursor);
  take("cnorm", &caps->show_cursor);
  take("clear", &caps->clear);
  take("sgr0", &caps->reset_colors);
  del_curterm(cur_term);
  return usable;
}

}  // namespace kelvor
