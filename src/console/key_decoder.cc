#include "console/key_decoder.h"

#include "console/scan_codes.h"
#include "text/cp437.h"

namespace kelvor {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr size_t kMaxParams = 16;

// The scan code of a key given by a final letter (ESC [ X or ESC O X), or
// 0 for none.
int LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
      return kScanF1;
    case 'Q':
      return kScanF1 + 1;
    case 'R':
      return kScanF1 + 2;
    case 'S':
      return kScanF1 + 3;
    default:
      return 0;
  }
}

int CtrlLetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'D':
      return kScanCtrlLeft;
    case 'C':
      return kScanCtrlRight;
    case 'H':
      return kScanCtrlHome;
    case 'F':
      return kScanCtrlEnd;
    default:
      return 0;
  }
}

// The scan code of ESC [ n ~, or 0 for none.
int TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kScanHome;
    case 4:
    case 8:
      return kScanEnd;
    case 2:
      return kScanInsert;
    case 3:
      return kScanDelete;
    case 5:
      return kScanPgUp;
    case 6:
      return kScanPgDn;
    case 15:
      return kScanF5;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kScanF5 + (n - 16);
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      return 0;
  }
}

}  // namespace

int KeyDecoder::NextCode() {
  const int code = codes_[next_++];
  if (next_ == codes_.size()) {
    codes_.clear();
    next_ = 0;
  }
  return code;
}

void KeyDecoder::Feed(uint8_t b) {
  switch (state_) {
    case State::kGround:
      if (b == kEscape) {
        state_ = State::kEsc;
      } else if (b == 13 || b == 10) {
        Emit(13);
      } else if (b == 127 || b == 8) {
        Emit(8);
      } else if (b >= 0xC2 && b <= 0xF4) {
        state_ = State::kUtf8;
        utf8_[0] = b;
        utf8_have_ = 1;
        utf8_need_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      } else {
        Emit(b);
      }
      return;
    case State::kEsc:
      if (b == '[') {
        state_ = State::kCsi;
        params_.clear();
        params_overflow_ = false;
      } else if (b == 'O') {
        state_ = State::kEscO;
      } else {
        // ESC and anything else: the Esc key, and the byte on its own.
        Emit(27);
        state_ = State::kGround;
        Feed(b);
      }
      return;
    case State::kEscO: {
      // ESC O and one byte; keys we do not know are dropped whole.
      state_ = State::kGround;
      const int key = LetterKey(b);
      if (key != 0) EmitKey(key);
      return;
    }
    case State::kCsi:
      if (b >= 0x40 && b <= 0x7E) {
        state_ = State::kGround;
        FinishCsi(b);
      } else if (b >= 0x20 && b <= 0x3F) {
        if (params_.size() < kMaxParams) {
          params_.push_back(static_cast<char>(b));
        } else {
          params_overflow_ = true;
        }
      } else {
        // Not part of a sequence: what was begun is dropped and the byte
        // counts on its own (an ESC starts a new sequence).
        state_ = State::kGround;
        Feed(b);
      }
      return;
    case State::kUtf8:
      if ((b & 0xC0) != 0x80) {
        FlushUtf8Raw();
        state_ = State::kGround;
        Feed(b);
        return;
      }
      utf8_[utf8_have_++] = b;
      if (utf8_have_ == utf8_need_) {
        state_ = State::kGround;
        FinishUtf8();
      }
      return;
  }
}

void KeyDecoder::Timeout() {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEsc:
      Emit(27);
      break;
    case State::kEscO:
      // Alt+Shift+O sends just these two.
      Emit(27);
      Emit('O');
      break;
    case State::kCsi:
      // ESC [ alone is Alt+[; a sequence cut off after its parameters is
      // nothing anyone typed and is dropped.
      if (params_.empty() && !params_overflow_) {
        Emit(27);
        Emit('[');
      }
      break;
    case State::kUtf8:
      FlushUtf8Raw();
      break;
  }
  state_ = State::kGround;
}

void KeyDecoder::FinishCsi(uint8_t final_byte) {
  if (params_overflow_) return;
  // Only decimal parameters separated by ";": private markers (< = > ?)
  // and intermediate bytes mark sequences that are not keys.
  int numbers[4] = {-1, -1, -1, -1};
  int count = 0;
  if (!params_.empty()) {
    count = 1;
    for (char ch : params_) {
      if (ch == ';') {
        if (count == 4) return;
        ++count;
      } else if (ch >= '0' && ch <= '9') {
        int& n = numbers[count - 1];
        n = (n < 0 ? 0 : n) * 10 + (ch - '0');
        if (n > 9999) return;
      } else {
        return;
      }
    }
  }
  if (final_byte == '~') {
    if (count < 1 || count > 2) return;
    // ESC [ n ; m ~: any modifier gives the unmodified key.
    const int key = TildeKey(numbers[0]);
    if (key != 0) EmitKey(key);
    return;
  }
  const int key = LetterKey(final_byte);
  if (key == 0) return;
  const bool function_key = key >= kScanF1 && key <= kScanF1 + 3;
  if (count == 0) {
    // Bare ESC [ P..S is not how any terminal sends F1-F4.
    if (!function_key) EmitKey(key);
    return;
  }
  // ESC [ 1 ; m X: Ctrl (m = 5) has codes of its own for four keys; every
  // other modifier gives the unmodified key. A lone parameter (ESC [ 1 A)
  // is no key's form, so it is dropped like any other unknown sequence.
  if (numbers[0] != 1 || count != 2) return;
  if (count == 2 && numbers[1] == 5) {
    const int ctrl = CtrlLetterKey(final_byte);
    if (ctrl != 0) {
      EmitKey(ctrl);
      return;
    }
  }
  EmitKey(key);
}

void KeyDecoder::FinishUtf8() {
  char32_t cp;
  char32_t min;
  switch (utf8_need_) {
    case 2:
      cp = utf8_[0] & 0x1F;
      min = 0x80;
      break;
    case 3:
      cp = utf8_[0] & 0x0F;
      min = 0x800;
      break;
    default:
      cp = utf8_[0] & 0x07;
      min = 0x10000;
      break;
  }
  for (int i = 1; i < utf8_need_; ++i) cp = (cp << 6) | (utf8_[i] & 0x3F);
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // Not UTF-8 after all: the bytes as they came.
    FlushUtf8Raw();
    return;
  }
  // A character the code page has becomes its byte; one it lacks could not
  // be typed on the PC and is dropped like an unknown key.
  const int byte = Cp437FromCodePoint(cp);
  if (byte >= 0) Emit(byte);
}

void KeyDecoder::FlushUtf8Raw() {
  for (int i = 0; i < utf8_have_; ++i) Emit(utf8_[i]);
  utf8_have_ = 0;
}

}  // namespace kelvor
