/*
 * Changes the console's screen model and hands it to the display when somebody should see or hear
 * something. Each change first puts in the held writes, because they were made earlier and take
 * the colours of the moment they go in; the text functions get this through WriteRaw. A write
 * without a bell changes only the cells, which reach the display at a later bell, Refresh, key
 * wait or Finish.
 */
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kelvor {
namespace {

// The display gets the picture before the bells, so that it can sound them in order with what it
// shows.
void Changed(Console& c, int bells) {
  if (c.display == nullptr) return;
  c.display->Show(c.screen, false);
  for (int i = 0; i < bells; ++i) c.display->Bell();
}

}  // namespace

void WriteRaw(Console& c, const char* bytes, size_t n) {
  PutInHeldWrites(c);
  const int bells = WriteBytes(&c.screen, bytes, n);
  if (bells > 0) Changed(c, bells);
}

void WriteText(Console& c, const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up `args`, so a second pass needs a copy of its own.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  // `n` leaves out the closing zero: 255 bytes still fit in `small`, 256 go to a buffer of 257.
  if (static_cast<size_t>(n) < sizeof small) {
    WriteRaw(c, small, static_cast<size_t>(n));
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    WriteRaw(c, big.data(), static_cast<size_t>(n));
  }
  va_end(again);
}

void WriteChar(Console& c, char ch) { WriteRaw(c, &ch, 1); }

void WritePadded(Console& c, const char* text, int width) {
  static const char kBlanks[] =
      "                                                                      "
      "                                                                      ";
  const size_t len = std::strlen(text);
  WriteRaw(c, text, len);
  // Compared before subtracting, as the unsigned difference would wrap for a text longer than the
  // width.
  size_t pad = width > 0 && len < static_cast<size_t>(width)
                   ? static_cast<size_t>(width) - len
                   : 0;
  while (pad > 0) {
    const size_t chunk = pad < sizeof kBlanks - 1 ? pad : sizeof kBlanks - 1;
    WriteRaw(c, kBlanks, chunk);
    pad -= chunk;
  }
}

void ClearScreen(Console& c) {
  PutInHeldWrites(c);
  ClearScreen(&c.screen);
}
void SetTextColor(Console& c, int color) {
  PutInHeldWrites(c);
  SetTextColor(&c.screen, color);
}
void SetTextBackground(Console& c, int color) {
  PutInHeldWrites(c);
  SetTextBackground(&c.screen, color);
}
void MoveCursor(Console& c, int column, int row) {
  PutInHeldWrites(c);
  MoveCursor(&c.screen, column, row);
}
void PutScreenImage(Console& c, const ScreenImage& image) {
  PutInHeldWrites(c);
  PutScreenImage(&c.screen, image);
}
void SetCursorVisible(Console& c, bool visible) {
  PutInHeldWrites(c);
  SetCursorVisible(&c.screen, visible);
}
void SetCursorShape(Console& c, uint8_t start, uint8_t end) {
  PutInHeldWrites(c);
  SetCursorShape(&c.screen, start, end);
}
void StdOutNewLine(Console& c) { WriteRaw(c, "\r\n", 2); }

int ReadKey(Console& c) {
  PutInHeldWrites(c);
  if (c.display != nullptr) c.display->Show(c.screen, true);
  if (c.keys == nullptr) return kNoKey;
  return c.keys->ReadKey();
}

void ShowPicture(Console& c) {
  PutInHeldWrites(c);
  // Needs a display; Refresh tests for one before it calls.
  c.display->Show(c.screen, false);
}

void Finish(Console& c) {
  PutInHeldWrites(c);
  if (c.display != nullptr) c.display->Finish(c.screen);
}

}  // namespace kelvor
