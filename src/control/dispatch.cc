#include "control/dispatch.h"

#include "control/arguments.h"
#include "control/ascii.h"
#include "control/usage_box.h"

namespace kelvor {

int RunProgram(Program& p, const std::vector<std::string>& args,
               const Modes& modes) {
  Console& c = *p.console;
  c.direct_screen_writes = false;
  p.now = p.env->Now();
  MakeTodayText(p.now, p.today_text);
  p.settings = SettingsRecord{};
  // Loaded for every command line, so that a first start with a wrong one
  // still creates the settings file.
  LoadSettings(*p.env, &p.settings);
  if (p.settings.direct_screen_writes != 0) c.direct_screen_writes = true;

  const char* first = args.empty() ? "" : args[0].c_str();
  if (SameIgnoringAsciiCase(first, "CONFIG")) return modes.settings_menu(p);
  if (SameIgnoringAsciiCase(first, "UTILITY"))
    return modes.subscription_reset(p);
  if (args.size() != 3) {
    ShowUsageBox(c);
    return kExitOk;
  }
  const int16_t from_level = ConvertNumber(args[0].c_str());
  const int16_t to_level = ConvertNumber(args[1].c_str());
  const int16_t days = ConvertNumber(args[2].c_str());
  return modes.maintenance_run(p, from_level, to_level, days);
}

}  // namespace kelvor
