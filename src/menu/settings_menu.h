// The CONFIG mode: a full-screen menu that shows the four settings, toggles
// the three switches, takes a new log path and saves or quits.
#ifndef KELVOR_MENU_SETTINGS_MENU_H_
#define KELVOR_MENU_SETTINGS_MENU_H_

#include <string>

#include "console/console.h"
#include "host/diagnostics.h"
#include "host/env.h"
#include "settings/settings.h"

namespace kelvor {

// Edits *settings (loaded afresh from the file first) until S saves or Q
// quits; returns the program's exit status. *saved, where given, says
// whether the settings were saved.
int SettingsMenu(Env& env, Diagnostics& diag, Console& c,
                 SettingsRecord* settings, bool* saved = nullptr);

// The field the log path is typed into: behind the prompt, columns 32-79.
constexpr int kLogPathFieldWidth = 48;

// Paints the whole menu for `s`, leaving the cursor behind the selection
// prompt.
void DrawSettingsMenu(Console& c, const SettingsRecord& s);

// A typed path as it is stored: the letters a-z upper-cased, every other
// byte as typed.
std::string UpperCasePath(const std::string& typed);

}  // namespace kelvor

#endif  // KELVOR_MENU_SETTINGS_MENU_H_
