/*
 * Draws the usage box as a top rule, padded text lines between side borders and a bottom rule,
 * then sounds the bell; help is the same box with two path lines under it. Rules and text share
 * one inner width, which keeps the right border straight.
 */
#include "control/usage_box.h"

#include <string>

#include "console/pc_colors.h"
#include "host/version.h"

namespace kelvor {
namespace {

// The sixteen inner lines; each is padded with blanks to the box's width.
constexpr const char* kInner[] = {
    "  KELVOR v" KELVOR_VERSION " - Security Level Maintenance For Your BBS",
    "  Keeps Your Subscriber Levels In Step With Their Dates",
    "",
    "  Invaild Command Line:",
    "",
    "  KELVOR (SECURITY LEVEL) (TO SECURITY LEVEL) (DAYS)",
    "",
    "  EXAMPLE:",
    "",
    "  KELVOR 20 10 30     ( Nightly Maint      )",
    "",
    "  KELVOR CONFIG       ( To Config KELVOR   )",
    "",
    "  KELVOR UTILITY      ( To Run The Utility )",
    "",
    "  See The KELVOR.DOC File For Help With Commands And Setup",
};

void WriteLine(Console& c, const std::string& line) {
  WriteRaw(c, line.data(), line.size());
  WriteRaw(c, "\n\r", 2);
}

}  // namespace

void ShowUsageBox(Console& c) {
  ClearScreen(c);
  SetTextColor(c, kWhite);
  SetTextBackground(c, kBlue);
  const std::string rule(kUsageBoxInner, '\xCD');
  WriteLine(c, "\xC9" + rule + "\xBB");
  for (const char* text : kInner) {
    std::string inner(text);
    // Pads or cuts to exactly 68 bytes: the 10 of "  EXAMPLE:" gain 58 blanks, while a longer text
    // would lose its end.
    inner.resize(kUsageBoxInner, ' ');
    WriteLine(c, "\xBA" + inner + "\xBA");
  }
  WriteLine(c, "\xC8" + rule + "\xBC");
  WriteChar(c, '\a');
}

void ShowHelp(Console& c, const InstallPlaces& places) {
  ShowUsageBox(c);
  // The box leaves white on blue set, which would otherwise colour these lines too.
  SetTextColor(c, kLightGray);
  SetTextBackground(c, kBlack);
  WriteText(c, "The manual: man kelvor (%s)\n\r", places.manual.c_str());
  WriteText(c, "KELVOR.DOC: %s\n\r", places.doc.c_str());
}

}  // namespace kelvor
