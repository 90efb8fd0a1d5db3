// Code page 437, the character set of the PC text screen, as the host sees
// it: each byte's glyph in UTF-8, an ASCII look-alike for terminals whose
// locale is not UTF-8, and the way back from a typed character to its byte.
#ifndef KELVOR_TEXT_CP437_H_
#define KELVOR_TEXT_CP437_H_

#include <cstdint>

namespace kelvor {

// A glyph's UTF-8 bytes (1 to 3 of them; never a control code).
struct Utf8Glyph {
  char bytes[3];
  uint8_t size;
};

// The glyph of `byte`. 0x00 and 0xFF are a blank; 0x01-0x1F and 0x7F are
// their pictographs (smiley, card suits, arrows, house).
const Utf8Glyph& Cp437Glyph(uint8_t byte);

// A printable ASCII character that looks like `byte`'s glyph: box drawing
// becomes + - = |, blocks and shades # : . and letters lose their accents.
char Cp437Ascii(uint8_t byte);

// The code page 437 byte for a character typed as `code_point`, or -1 when
// the code page has no such character. Meant for characters beyond ASCII;
// ASCII itself maps to its own byte.
int Cp437FromCodePoint(char32_t code_point);

}  // namespace kelvor

#endif  // KELVOR_TEXT_CP437_H_
