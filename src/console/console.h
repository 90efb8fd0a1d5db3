// The console every screen of the program draws on and reads keys from: the
// screen model, where it is shown (a Display) and where keys come from (a
// KeySource). Both are interfaces so that tests hold the cells and script
// the keys, and the program picks a terminal or a headless display at start.
#ifndef KELVOR_CONSOLE_CONSOLE_H_
#define KELVOR_CONSOLE_CONSOLE_H_

#include <cstddef>
#include <cstdint>

#include "console/held_writes.h"
#include "console/screen.h"

namespace kelvor {

// ReadKey's result when no key will come: the input ended, a read failed or
// the program was asked to stop. The mode waiting for it gives up.
constexpr int kNoKey = -1;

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
  // True when Show(screen, false) made now would draw a picture, so that
  // the console puts in the writes it holds only for a picture somebody
  // will see. A display that cannot tell says true.
  virtual bool FrameDue() const { return true; }
  // The errno of the first write of a screen that failed, 0 while none did:
  // a final screen lost on a full disk must not pass in silence. A terminal
  // says 0: what it shows is for the eyes in front of it.
  virtual int WriteError() const { return 0; }
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks for the next code: a character's byte, or 0 followed by a scan
  // code at the next call for a key without a character; kNoKey when no key
  // will come.
  virtual int ReadKey() = 0;
};

struct Console {
  Screen screen;
  Display* display = nullptr;
  KeySource* keys = nullptr;
  // Writes held back (see HeldWrites): `screen` lacks them until they are
  // put in, which every function below does first.
  HeldWrites held;
};

// Puts in the writes held back. Whoever reads c.screen directly calls it
// first.
inline void PutInHeldWrites(Console& c) {
  if (c.held.any()) c.held.PutInto(&c.screen);
}

// Formatted text at the cursor through the byte rules.
void WriteText(Console& c, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Unformatted bytes through the byte rules (the same as "%s" of them).
void WriteRaw(Console& c, const char* bytes, size_t n);
void WriteChar(Console& c, char ch);
// A fast equivalent of "%-<width>s"; the cells it leaves are those of the
// printf form.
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

// Lets the display show the latest picture if one is due, the writes held
// back put in first. Inline: the walking modes call it for every user they
// handle one at a time.
void ShowPicture(Console& c);
inline void Refresh(Console& c) {
  if (c.display != nullptr && c.display->FrameDue()) ShowPicture(c);
}
// Shows the final picture; called once at the end of the program.
void Finish(Console& c);

}  // namespace kelvor

#endif  // KELVOR_CONSOLE_CONSOLE_H_
