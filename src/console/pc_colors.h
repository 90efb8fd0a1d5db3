// The PC's sixteen text colours by the names its firmware gives them, and
// the attribute byte they make: background * 16 + foreground, the
// background one of the first eight.
#ifndef KELVOR_CONSOLE_PC_COLORS_H_
#define KELVOR_CONSOLE_PC_COLORS_H_

#include <cstdint>

namespace kelvor {

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kLightGray = 7;
constexpr int kDarkGray = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

constexpr uint8_t ColorAttr(int foreground, int background) {
  return static_cast<uint8_t>((background & 0x07) * 16 + (foreground & 0x0F));
}

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_PC_COLORS_H_
