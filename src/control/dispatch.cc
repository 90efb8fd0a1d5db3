#include "control/dispatch.h"

#include "console/convert_number.h"
#include "control/usage_box.h"
#include "host/ascii.h"
#include "maintenance/maintenance_run.h"
#include "menu/settings_menu.h"
#include "reset/subscription_reset.h"

namespace kelvor {

Modes RealModes() {
  Modes m;
  m.settings_menu = [](Program& p) {
    return SettingsMenu(*p.env, *p.console, &p.settings);
  };
  m.subscription_reset = [](Program& p) {
    return SubscriptionReset(*p.env, *p.console, p.start, &p.record);
  };
  m.maintenance_run = [](Program& p, int16_t from, int16_t to, int16_t days) {
    return MaintenanceRun(*p.env, *p.console, p.start, p.settings, &p.record,
                          from, to, days);
  };
  return m;
}

int RunProgram(Program& p, const std::vector<std::string>& args,
               const Modes& modes) {
  Console& c = *p.console;
  c.direct_screen_writes = false;
  p.start = ReadStartTime(*p.env);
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
