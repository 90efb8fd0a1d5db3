// The subscription reset utility's screen while it walks the user file, as
// an image.
#ifndef KELVOR_SCREENS_RESET_SCREEN_H_
#define KELVOR_SCREENS_RESET_SCREEN_H_

#include "console/screen.h"

namespace kelvor {

const ScreenImage& ResetScreenImage();

}  // namespace kelvor

#endif  // KELVOR_SCREENS_RESET_SCREEN_H_
