// The message both walking modes show when a file they need cannot be
// opened.
#ifndef KELVOR_SCREENS_OPEN_ERROR_H_
#define KELVOR_SCREENS_OPEN_ERROR_H_

#include "console/console.h"

namespace kelvor {

// ClearScreen, then "Error Opening NAME; Or Could Not Locate It." in white.
void ShowOpenError(Console& c, const char* name);

// The same for the user file.
void ShowUserFileOpenError(Console& c);

}  // namespace kelvor

#endif  // KELVOR_SCREENS_OPEN_ERROR_H_
