// The console every screen of the program draws on and reads keys from: the
// screen model, where it is shown (a Display) and where keys come from (a
// KeySource). Both are interfaces so that tests hold the cells and script
// the keys, and the program picks a terminal or a headless display at start.
#ifndef KELVOR_CONSOLE_CONSOLE_H_
#define KELVOR_CONSOLE_CONSOLE_H_

#include <cstddef>
#include <cstdint>

#include "console/screen.h"

namespace kelvor {

// ReadKey's result when no key will come: the input ended, a read failed or
// the program was asked to stop. The mode waiting for it gives up.
constexpr int kNoKey = -1;

struct Console;
inline void Refresh(Console& c);

class Display {
 public:
  virtual ~Display() = default;
  // The screen changed. A display may show it now or later; `now` asks for
  // it to be shown before returning (a key wait, the end of the program).
  virtual void Show(const Screen& screen, bool now) = 0;
  // Sound the bell once, in order with the pictures shown.
  virtual void Bell() = 0;
  // The program ends with this screen.
  virtual void Finish(const Screen& screen) = 0;

 private:
  // True when Show(screen, false) made now would draw a picture. Only the
  // console asks, so that it puts in the writes it holds back only for a
  // picture somebody will see. A display that cannot tell says true.
  virtual bool FrameDue() const { return true; }
  friend void Refresh(Console& c);
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks for the next code: a character's byte, or 0 followed by a scan
  // code at the next call for a key without a character; kNoKey when no key
  // will come.
  virtual int ReadKey() = 0;
  // True while a key waits; never blocks.
  virtual bool KeyWaiting() = 0;
};

// Writes a mode makes so often that putting each in at once would cost
// more than anybody sees of them: the walking modes' shows for every user.
// The console holds them back and has them put in before anything else is
// written, the colours or the cursor change, a key is waited for or a
// picture is shown, so that all of those see the cells and the cursor the
// writes made at once would have left, in the attribute they were made in.
class DeferredWrites {
 public:
  // Puts the writes in through `c`, which holds none meanwhile, and forgets
  // them.
  virtual void PutIn(Console& c) = 0;

 protected:
  ~DeferredWrites() = default;
};

struct Console {
  Screen screen;
  Display* display = nullptr;
  KeySource* keys = nullptr;
  // Accepted and kept; both settings give the same picture.
  bool direct_screen_writes = false;
  // Writes held back (see Defer); `screen` lacks them until they are put in.
  DeferredWrites* deferred = nullptr;
  // Refreshes left before the display is asked again whether a frame is due.
  int refreshes_unasked = 0;
};

// A walk refreshes for every record, many thousands of times between two
// frames; the display is asked only at every this-many-th, a few
// microseconds of walking apart.
constexpr int kRefreshesPerAsk = 32;

// Puts in the writes held back, if any. Every function below does this
// first; whoever reads c.screen directly calls it before.
void PutInDeferredWritesNow(Console& c);
inline void PutInDeferred(Console& c) {
  if (c.deferred != nullptr) PutInDeferredWritesNow(c);
}
// From now on `writes` holds writes back from the console. Writes another
// object held are put in first.
inline void Defer(Console& c, DeferredWrites* writes) {
  if (c.deferred != writes) {
    PutInDeferred(c);
    c.deferred = writes;
  }
}

// Formatted text at the cursor through the byte rules.
void WriteText(Console& c, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Unformatted bytes through the byte rules (the same as "%s" of them).
void WriteRaw(Console& c, const char* bytes, size_t n);
void WriteChar(Console& c, char ch);
// Fast equivalents of "%ld" and of "%-<width>s" for the per-record screen
// updates of the walking modes; the cells they leave are those of the
// printf forms.
void WriteDecimal(Console& c, long value);
void WritePadded(Console& c, const char* text, int width);

void ClearScreen(Console& c);
void SetTextColor(Console& c, int color);
void SetTextBackground(Console& c, int color);
void MoveCursor(Console& c, int column, int row);
void PutScreenImage(Console& c, const ScreenImage& image);
void SetCursorVisible(Console& c, bool visible);
void SetCursorShape(Console& c, uint8_t start, uint8_t end);
// A line end: the cursor goes to column 1 of the next row.
void StdOutNewLine(Console& c);

// Shows what is pending, then waits for a key (see KeySource::ReadKey).
int ReadKey(Console& c);
bool KeyWaiting(Console& c);

// Lets the display show the latest picture if one is due, the writes held
// back put in first. Inline: the walking modes call it once per record.
void ShowPicture(Console& c);
inline void Refresh(Console& c) {
  if (c.refreshes_unasked > 0) {
    --c.refreshes_unasked;
    return;
  }
  c.refreshes_unasked = kRefreshesPerAsk - 1;
  if (c.display != nullptr && c.display->FrameDue()) ShowPicture(c);
}
// Shows the final picture; called once at the end of the program.
void Finish(Console& c);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_CONSOLE_H_
