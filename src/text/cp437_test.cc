#include "text/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvor {
namespace {

std::string GlyphText(uint8_t b) {
  const Utf8Glyph& g = Cp437Glyph(b);
  return std::string(g.bytes, g.size);
}

// The code point `byte` is drawn as, read back from its glyph's UTF-8.
char32_t CodePointDrawn(uint8_t byte) {
  const std::string text = GlyphText(byte);
  const auto b = [&text](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[i]));
  };
  switch (text.size()) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    default:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
}

TEST(Cp437Test, ControlBytesArePictographs) {
  std::string low;
  for (int b = 1; b < 0x20; ++b) low += GlyphText(static_cast<uint8_t>(b));
  EXPECT_EQ(low, "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(GlyphText(0x7F), "⌂");
}

// Pinned whole: two glyphs swapped would leave the table distinct and
// every byte still mapping back to itself.
TEST(Cp437Test, UpperHalfGlyphs) {
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += GlyphText(static_cast<uint8_t>(b));
  EXPECT_EQ(high,
            "ÇüéâäàåçêëèïîìÄÅ"
            "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
            "áíóúñÑªº¿⌐¬½¼¡«»"
            "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
            "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
            "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
            "αßΓπΣσµτΦΘΩδ∞φε∩"
            "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ");  // 0xFF: a blank
}

TEST(Cp437Test, SampleGlyphs) {
  const struct {
    uint8_t byte;
    const char* glyph;
  } cases[] = {
      {0x00, " "}, {0xFF, " "}, {'A', "A"},  {'~', "~"},  {0x80, "Ç"},
      {0x9E, "₧"}, {0xB0, "░"}, {0xBA, "║"}, {0xC9, "╔"}, {0xCD, "═"},
      {0xBB, "╗"}, {0xC8, "╚"}, {0xBC, "╝"}, {0xDB, "█"}, {0xE1, "ß"},
      {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"},
  };
  for (const auto& k : cases) EXPECT_EQ(GlyphText(k.byte), k.glyph) << +k.byte;
}

// No byte of a user file may reach the terminal as a control code, and each
// non-blank byte has a glyph of its own.
TEST(Cp437Test, EveryGlyphIsPrintableAndDistinct) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const std::string text = GlyphText(static_cast<uint8_t>(b));
    ASSERT_FALSE(text.empty());
    for (char ch : text) {
      const unsigned char u = static_cast<unsigned char>(ch);
      EXPECT_FALSE(u < 0x20 || u == 0x7F) << b;
    }
    const char32_t cp = CodePointDrawn(static_cast<uint8_t>(b));
    if (b != 0 && b != 0xFF && b != ' ') {
      EXPECT_TRUE(seen.insert(cp).second) << b;
    }
    const char a = Cp437Ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
  }
}

TEST(Cp437Test, AsciiLookAlikes) {
  std::string box;
  for (uint8_t b : {0xC9, 0xCD, 0xBB, 0xBA, 0xC4, 0xB3, 0xDA, 0xC5, 0xDB, 0xB2,
                    0x00, 0xFF, 0x82, 0x41}) {
    box += Cp437Ascii(b);
  }
  EXPECT_EQ(box, "+=+|-|++##  eA");
}

TEST(Cp437Test, TypedCharactersMapBackToTheirBytes) {
  for (int b = 1; b < 0xFF; ++b) {
    if (b == ' ') continue;
    EXPECT_EQ(Cp437FromCodePoint(CodePointDrawn(static_cast<uint8_t>(b))), b);
  }
  EXPECT_EQ(Cp437FromCodePoint(U'β'), 0xE1);
  EXPECT_EQ(Cp437FromCodePoint(0x00A0), 0xFF);
  EXPECT_EQ(Cp437FromCodePoint(U'€'), -1);
  EXPECT_EQ(Cp437FromCodePoint(U'ő'), -1);
}

}  // namespace
}  // namespace kelvor
