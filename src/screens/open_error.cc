/*
 * Clears the screen and shows one white line naming the file that could not be opened.
 */
#include "screens/open_error.h"

#include "console/pc_colors.h"
#include "userfile/user_file.h"

namespace kelvor {

void ShowOpenError(Console& c, const char* name) {
  ClearScreen(c);
  SetTextColor(c, kWhite);
  WriteText(c, "Error Opening %s; Or Could Not Locate It.\n\r", name);
}

void ShowUserFileOpenError(Console& c) { ShowOpenError(c, kUserFileName); }

}  // namespace kelvor
