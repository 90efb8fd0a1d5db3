// The utility's screen while it walks the user file, as
// an image.
#ifndef KELVOR_SCREENS_UTILITY_SCREEN_H_
#define KELVOR_SCREENS_UTILITY_SCREEN_H_

#include "console/screen.h"
#include "screens/screen_image.h"

namespace kelvor {

const ScreenImage& UtilityScreenImage();

// The line the level is centred on, above the box.
inline constexpr ScreenPlace kUtilityLevelLine{1, 3};
// Where the count changed and the end are written, below the box.
inline constexpr ScreenPlace kUtilityFinish{1, 20};
// The first cell of the black trough the progress bar fills.
inline constexpr ScreenPlace kUtilityTrough{17, 13};

}  // namespace kelvor

#endif  // KELVOR_SCREENS_UTILITY_SCREEN_H_
