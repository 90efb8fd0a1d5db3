#include "menu/settings_menu.h"

#include "console/line_input.h"
#include "console/pc_colors.h"
#include "console/scan_codes.h"
#include "host/diagnostics.h"
#include "host/exit_status.h"
#include "host/version.h"
#include "runs/run_words.h"
#include "settings/settings_table.h"
#include "text/ascii.h"

namespace kelvor {
namespace {

const char* YesNo(uint16_t flag) { return flag != 0 ? "Yes" : "No"; }

// A switch is stored as 0 or 1, whatever non-zero value it held.
void Toggle(uint16_t* flag) { *flag = *flag != 0 ? 0 : 1; }

// Item 4: takes a new path in a field behind the prompt. False when no key
// will come.
bool EditLogPath(Console& c, SettingsRecord* s) {
  SetTextColor(c, kLightCyan);
  WriteText(c, "\n\rEnter Full Path And File Name: ");
  char typed[kLogPathFieldWidth + 1];
  const int n = LineInput(c, typed, kLogPathFieldWidth);
  if (n == kNoKey) return false;
  // An empty answer is no answer: the old path stays.
  if (n > 0) {
    SetLogPath(s, UpperCasePath(std::string(typed, static_cast<size_t>(n))));
  }
  return true;
}

// The switch `key` toggles, nullptr for none.
const SwitchSetting* SwitchKeyed(int key) {
  for (const SwitchSetting& w : kSwitchSettings) {
    if (w.key == key) return &w;
  }
  return nullptr;
}

int NoKey(Diagnostics& diag) {
  ReportNoKey(diag);
  return kExitFailure;
}

}  // namespace

std::string UpperCasePath(const std::string& typed) {
  return AsciiUpperCase(typed);
}

void DrawSettingsMenu(Console& c, const SettingsRecord& s) {
  ClearScreen(c);
  StdOutNewLine(c);
  SetTextColor(c, kLightRed);
  WriteText(c, "KELVOR v%s - Internal Config", KELVOR_VERSION);
  WriteText(c, " By The KELVOR Developers\n\r");
  SetTextColor(c, kWhite);
  WriteText(c, "Security Level Maintenance For Your BBS\n\r\n\r");
  SetTextColor(c, kLightBlue);
  WriteText(c, "Keeps Every Subscriber At The Level They Paid For\n\r\n\r");

  for (char key = '1'; key <= '9'; ++key) {
    if (const SwitchSetting* w = SwitchKeyed(key)) {
      SetTextColor(c, w->color);
      WriteText(c, "<%c> %s: %s", key, w->menu_words, YesNo(s.*w->field));
      WriteText(c, "\n\r");
    }
  }
  SetTextColor(c, kYellow);
  WriteText(c, "<4> Full Path And File Name Of The Log File..........: ");
  WriteText(c, "\n\r");
  // The path is data, never a format.
  WriteText(c, "    %s\n\r\n\r", LogPathText(s).c_str());
  SetTextColor(c, kLightBlue);
  WriteText(c, "<S> Save and Quit.....................................");
  WriteText(c, "\n\r");
  SetTextColor(c, kLightRed);
  WriteText(c, "<Q> Quit..............................................");
  WriteText(c, "\n\r");
  SetTextColor(c, kWhite);
  WriteText(c, "\n\rPlease Make A Selection: ");
}

int SettingsMenu(Env& env, Diagnostics& diag, Console& c,
                 SettingsRecord* settings, bool* saved_to) {
  SettingsRecord& s = *settings;
  if (saved_to != nullptr) *saved_to = false;
  // Loaded again, over what start-up loaded: CONFIG goes on when that load
  // fails, so a passing fault there would show, and S would save, a record
  // of zeros in place of the sysop's settings. This load makes up for it,
  // and one that fails here leaves what start-up loaded.
  LoadSettings(env, &s);
  DrawSettingsMenu(c, s);
  for (;;) {
    // No key will come (the input ended or a stop was asked for): give up
    // with nothing saved.
    const int key = ReadKey(c);
    if (key == kNoKey) return NoKey(diag);
    if (const SwitchSetting* w = SwitchKeyed(key)) {
      Toggle(&(s.*w->field));
      DrawSettingsMenu(c, s);
      continue;
    }
    switch (AsciiUpper(key)) {
      case kExtendedKey:
        // Keys without a character do nothing here; drop the scan code.
        if (ReadKey(c) == kNoKey) return NoKey(diag);
        break;
      case '4':
        if (!EditLogPath(c, &s)) return NoKey(diag);
        DrawSettingsMenu(c, s);
        break;
      case 'S': {
        const IoStatus saved = SaveSettings(env, s);
        SetTextColor(c, kLightCyan);
        if (!saved.ok()) {
          WriteText(c, "\n\r\n\r\n\rError Saving KELVOR.DAT!");
          diag.Report(saved.ToString("not saved"));
          return kExitFailure;
        }
        WriteText(c, "\n\r\n\r\n\rDone Saving!");
        if (saved_to != nullptr) *saved_to = true;
        return kExitOk;
      }
      case 'Q':
        SetTextColor(c, kLightCyan);
        WriteText(c, "\n\r\n\r\n\rAborting!");
        return kExitOk;
      default:
        break;  // wait again; the menu stays as it is
    }
  }
}

}  // namespace kelvor
