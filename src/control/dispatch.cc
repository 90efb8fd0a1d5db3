#include "control/dispatch.h"

#include "control/run_lock.h"
#include "control/usage_box.h"
#include "host/failure_text.h"
#include "maintenance/maintenance_run.h"
#include "menu/settings_menu.h"
#include "screens/open_error.h"
#include "text/ascii.h"
#include "text/convert_number.h"
#include "utility/utility_run.h"

namespace kelvor {

Modes RealModes() {
  Modes m;
  m.settings_menu = [](Program& p) {
    bool saved = false;
    const int status =
        SettingsMenu(*p.env, p.diag, *p.console, &p.settings, &saved);
    p.done_all_the_same = saved ? "the settings were saved all the same"
                                : "the menu was done all the same; it saved "
                                  "nothing";
    return status;
  };
  m.utility_run = [](Program& p) {
    p.done_all_the_same = "the utility was done all the same";
    return UtilityRun(*p.env, p.diag, *p.console, p.start, &p.record);
  };
  m.maintenance_run = [](Program& p, int16_t from, int16_t to, int16_t days) {
    p.done_all_the_same = "the night was done all the same";
    return MaintenanceRun(*p.env, p.diag, *p.console, p.start, p.settings,
                          &p.record, from, to, days);
  };
  return m;
}

int RunProgram(Program& p, const std::vector<std::string>& args,
               const Modes& modes) {
  Console& c = *p.console;
  // Asked for anywhere, so answered before the settings file is made.
  if (args.size() == 1 && args[0] == "--help") {
    ShowHelp(c, FindInstallPlaces(p.program_path));
    return kExitOk;
  }
  p.start = ReadStartTime(*p.env);
  p.settings = SettingsRecord{};
  // Loaded for every command line, so that a first start with a wrong one
  // still creates the settings file.
  const IoStatus loaded = LoadSettings(*p.env, &p.settings);

  const char* first = args.empty() ? "" : args[0].c_str();
  if (SameIgnoringAsciiCase(first, "CONFIG")) return modes.settings_menu(p);
  std::unique_ptr<FileLock> lock;
  if (SameIgnoringAsciiCase(first, "UTILITY")) {
    if (!TakeRunLock(*p.env, p.diag, c, &lock)) return kExitFailure;
    return modes.utility_run(p);
  }
  if (args.size() != 3) {
    ShowUsageBox(c);
    p.diag.Report(
        "usage: kelvor FROM TO DAYS | kelvor CONFIG | kelvor UTILITY");
    return kExitUsage;
  }
  // A night run with settings other than the sysop's or the defaults
  // would clear stamps instead of renewing them and log nothing: so would
  // one with a file too short to hold the switches.
  if (!loaded.ok()) {
    ShowOpenError(c, kSettingsFileName);
    p.diag.Report(FailureText(loaded, kSettingsFileName));
    return kExitFailure;
  }
  if (!TakeRunLock(*p.env, p.diag, c, &lock)) return kExitFailure;
  const int16_t from_level = ConvertNumber(args[0].c_str());
  const int16_t to_level = ConvertNumber(args[1].c_str());
  const int16_t days = ConvertNumber(args[2].c_str());
  return modes.maintenance_run(p, from_level, to_level, days);
}

}  // namespace kelvor
