// The settings described once: where each is stored in KELVOR.DAT, what
// it starts as, and how the CONFIG menu and kelvor-report's check show
// it. Loading, saving, the menu and the check all walk this table, so
// that a new setting is its field in SettingsRecord and its row here.
#ifndef KELVOR_SETTINGS_SETTINGS_TABLE_H_
#define KELVOR_SETTINGS_SETTINGS_TABLE_H_

#include <cstdint>

#include "console/pc_colors.h"
#include "settings/settings.h"

namespace kelvor {

// A switch: one little-endian word, any non-zero value on.
struct SwitchSetting {
  uint16_t SettingsRecord::*field;
  int offset;  // in KELVOR.DAT
  uint16_t by_default;
  // The menu: the key that toggles it, its colour and its line's words up
  // to the ": Yes" or ": No".
  char key;
  int color;
  const char* menu_words;
  // What the check says of it, on and off; nullptr where it says nothing
  // (the screen writes change nothing a night does).
  const char* check_on;
  const char* check_off;
};

// In the order they are stored, which is the order the check names them
// in; the menu lists them by key.
inline constexpr SwitchSetting kSwitchSettings[] = {
    {&SettingsRecord::replace_stamp, 0, 1, '3', kLightGreen,
     "Replace Subscription Date With New After Change..",
     "restamps the date of a lowered user",
     "clears the date of a lowered user"},
    {&SettingsRecord::direct_screen_writes, 2, 1, '1', kLightMagenta,
     "Use Direct Screen Writes.........................", nullptr, nullptr},
    {&SettingsRecord::log_changes, 4, 1, '2', kLightCyan,
     "Log All Changes To A Log File....................", "logging on",
     "logging off"},
};

// Where the log path is stored, behind the switches.
constexpr int kLogPathOffset = kSettingsFlagsSize;

}  // namespace kelvor

#endif  // KELVOR_SETTINGS_SETTINGS_TABLE_H_
