// The maintenance run's full-screen status display, as an image, and the
// places on it where the run writes its values.
#ifndef KELVOR_SCREENS_STATUS_SCREEN_H_
#define KELVOR_SCREENS_STATUS_SCREEN_H_

#include "console/screen.h"
#include "screens/screen_image.h"

namespace kelvor {

const ScreenImage& StatusScreenImage();

// The values stand in the gaps the labels leave.
inline constexpr ScreenPlace kStatusLevelProcessed{44, 9};
inline constexpr ScreenPlace kStatusUserNumber{30, 10};
inline constexpr ScreenPlace kStatusUserCount{38, 10};
inline constexpr ScreenPlace kStatusUserLevel{33, 11};
inline constexpr ScreenPlace kStatusUserName{28, 12};
inline constexpr ScreenPlace kStatusLine{25, 17};
inline constexpr ScreenPlace kStatusCountLowered{38, 18};
// Below the box's labels: the log's error and the end.
inline constexpr ScreenPlace kStatusLogError{18, 19};
inline constexpr ScreenPlace kStatusFinish{18, 20};
// Where the cursor is left at the end, below the box.
inline constexpr ScreenPlace kStatusCursorAtEnd{1, 24};
// The first cell of the black trough the progress bar fills.
inline constexpr ScreenPlace kStatusTrough{18, 15};

}  // namespace kelvor

#endif  // KELVOR_SCREENS_STATUS_SCREEN_H_
