#include "console/line_input.h"

#include <cstring>

#include "console/scan_codes.h"

namespace kelvor {
namespace {

constexpr char kShade = static_cast<char>(0xB2);
constexpr char kBack = '\b';

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kEsc = 27;

// The tall cursor marks insert mode, the low one overtype.
constexpr uint8_t kInsertCursorStart = 4;
constexpr uint8_t kInsertCursorEnd = 9;
constexpr uint8_t kOvertypeCursorStart = 4;
constexpr uint8_t kOvertypeCursorEnd = 5;

// Blanks for the word moves: the C library's white space in the "C" locale;
// no byte of the upper half of code page 437 counts, whatever the host's
// locale says.
bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' ||
         ch == '\r';
}

// One field being edited. Every change of the screen goes through the
// console's byte rules as characters and backspaces at the cursor, so the
// field works wherever the caller left the cursor.
class Field {
 public:
  Field(Console& c, int width) : c_(c), width_(width) {
    std::memset(text_, 0, sizeof text_);
  }

  void Start() {
    Repeat(kShade, width_);
    Repeat(kBack, width_);
  }

  int length() const { return length_; }
  const char* text() const { return text_; }

  void Left() {
    if (cursor_ == 0) return;
    --cursor_;
    Put(kBack);
  }

  void Right() {
    if (cursor_ >= length_) return;
    Put(text_[cursor_]);
    ++cursor_;
  }

  void Home() {
    Repeat(kBack, cursor_);
    cursor_ = 0;
  }

  void End() {
    PutText(cursor_, length_);
    cursor_ = length_;
  }

  void ToggleInsert() {
    insert_mode_ = !insert_mode_;
    if (insert_mode_) {
      SetCursorShape(c_, kInsertCursorStart, kInsertCursorEnd);
    } else {
      SetCursorShape(c_, kOvertypeCursorStart, kOvertypeCursorEnd);
    }
  }

  void Delete() {
    if (cursor_ >= length_) return;
    Remove(cursor_);
    RedrawTail();
  }

  void CtrlEnd() {
    const int n = length_ - cursor_;
    Repeat(kShade, n);
    Repeat(kBack, n);
    length_ = cursor_;
  }

  void CtrlHome() {
    if (cursor_ == 0) return;
    if (cursor_ == length_) {
      EraseBackwards();
    } else {
      while (cursor_ > 0) Backspace();
    }
  }

  void CtrlRight() {
    while (cursor_ != length_) {
      Put(text_[cursor_]);
      ++cursor_;
      if (!IsBlank(text_[cursor_])) break;
    }
    while (cursor_ != length_) {
      Put(text_[cursor_]);
      ++cursor_;
      if (IsBlank(text_[cursor_])) break;
    }
  }

  void CtrlLeft() {
    while (cursor_ != 0) {
      Put(kBack);
      --cursor_;
      if (!IsBlank(text_[cursor_])) break;
    }
    while (cursor_ != 0) {
      Put(kBack);
      --cursor_;
      if (IsBlank(text_[cursor_])) break;
    }
  }

  void Backspace() {
    if (cursor_ == 0) return;
    if (cursor_ == length_) {
      Put(kBack);
      Put(kShade);
      Put(kBack);
      --length_;
      --cursor_;
      return;
    }
    Remove(cursor_ - 1);
    --cursor_;
    Put(kBack);
    RedrawTail();
  }

  // Esc clears the whole field wherever the cursor stands, at the end of the
  // text too: shade what lies right of the cursor, then every cell of the
  // text from its end back to the field's first cell.
  void Clear() {
    if (length_ == 0) return;
    Repeat(kShade, length_ - cursor_);
    EraseBackwards();
  }

  void Type(char ch) {
    if (cursor_ >= width_) return;
    if (insert_mode_ && cursor_ < length_) {
      if (length_ >= width_) return;
      std::memmove(text_ + cursor_ + 1, text_ + cursor_,
                   static_cast<size_t>(length_ - cursor_));
      text_[cursor_] = ch;
      ++length_;
      Put(ch);
      ++cursor_;
      PutText(cursor_, length_);
      Repeat(kBack, length_ - cursor_);
      return;
    }
    text_[cursor_] = ch;
    ++cursor_;
    if (cursor_ > length_) length_ = cursor_;
    Put(ch);
  }

 private:
  void Put(char ch) { WriteChar(c_, ch); }
  void Repeat(char ch, int n) {
    for (int i = 0; i < n; ++i) Put(ch);
  }
  void PutText(int from, int to) {
    if (to > from) WriteRaw(c_, text_ + from, static_cast<size_t>(to - from));
  }

  // Takes text_[at] out; the rest moves one left.
  void Remove(int at) {
    std::memmove(text_ + at, text_ + at + 1,
                 static_cast<size_t>(length_ - at - 1));
    --length_;
  }

  // After a removal at the cursor: the text behind it moved one left, and
  // the cell that held its last character is shaded again.
  void RedrawTail() {
    PutText(cursor_, length_);
    Put(kShade);
    Repeat(kBack, length_ - cursor_ + 1);
  }

  // With the screen cursor at the end of the text: each cell from the last
  // back to the first is shaded again, ending on the field's first cell.
  void EraseBackwards() {
    for (int i = 0; i < length_; ++i) {
      Put(kBack);
      Put(kShade);
      Put(kBack);
    }
    length_ = 0;
    cursor_ = 0;
  }

  Console& c_;
  const int width_;
  // The working buffer: room for the widest field and a zero byte.
  char text_[kLineInputMaxWidth + 1];
  int length_ = 0;
  int cursor_ = 0;
  bool insert_mode_ = false;
};

}  // namespace

int LineInput(Console& c, char* dest, int width) {
  if (width < 0) width = 0;
  if (width > kLineInputMaxWidth) width = kLineInputMaxWidth;
  dest[0] = '\0';

  Field field(c, width);
  field.Start();
  for (;;) {
    const int key = ReadKey(c);
    if (key == kNoKey) return kNoKey;
    if (key == kExtendedKey) {
      const int scan = ReadKey(c);
      if (scan == kNoKey) return kNoKey;
      switch (scan) {
        case kScanLeft:
          field.Left();
          break;
        case kScanRight:
          field.Right();
          break;
        case kScanHome:
          field.Home();
          break;
        case kScanEnd:
          field.End();
          break;
        case kScanInsert:
          field.ToggleInsert();
          break;
        case kScanDelete:
          field.Delete();
          break;
        case kScanCtrlEnd:
          field.CtrlEnd();
          break;
        case kScanCtrlHome:
          field.CtrlHome();
          break;
        case kScanCtrlRight:
          field.CtrlRight();
          break;
        case kScanCtrlLeft:
          field.CtrlLeft();
          break;
        default:
          break;  // other keys without a character do nothing here
      }
      continue;
    }
    if (key == kEnter) break;
    if (key == kBackspace) {
      field.Backspace();
    } else if (key == kEsc) {
      field.Clear();
    } else {
      field.Type(static_cast<char>(key));
    }
  }

  const int n = field.length();
  std::memcpy(dest, field.text(), static_cast<size_t>(n));
  dest[n] = '\0';
  return n;
}

}  // namespace kelvor
