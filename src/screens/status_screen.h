// The maintenance run's full-screen status display, as an image.
#ifndef KELVOR_SCREENS_STATUS_SCREEN_H_
#define KELVOR_SCREENS_STATUS_SCREEN_H_

#include "console/screen.h"

namespace kelvor {

const ScreenImage& StatusScreenImage();

}  // namespace kelvor

#endif  // KELVOR_SCREENS_STATUS_SCREEN_H_
