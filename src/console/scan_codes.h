// The PC keyboard's scan codes for the keys without a character, which a
// key read delivers as 0 followed by one of these.
#ifndef KELVOR_CONSOLE_SCAN_CODES_H_
#define KELVOR_CONSOLE_SCAN_CODES_H_

namespace kelvor {

// The code in front of a scan code.
constexpr int kExtendedKey = 0;

constexpr int kScanF1 = 59;  // F2-F4 follow it, as F6-F10 follow F5
constexpr int kScanF5 = 63;
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanInsert = 82;
constexpr int kScanDelete = 83;
constexpr int kScanCtrlLeft = 115;
constexpr int kScanCtrlRight = 116;
constexpr int kScanCtrlEnd = 117;
constexpr int kScanCtrlHome = 119;
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_SCAN_CODES_H_
