/*
 * Checks KeyDecoder from bytes to codes, mostly through tables of input and expected output. Each
 * table row goes through Decode, which builds a fresh decoder, so no state carries over from row
 * to row. The tables cover recognised keys, modified keys, dropped sequences, a lone or
 * interrupted ESC, and UTF-8 input both valid and malformed. The last test drives one decoder by
 * hand, because it looks at the state between feeds.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

// What follows the last byte; kNothing leaves a partial sequence pending, so its codes do not show
// up.
enum class Then { kNothing, kTimeout, kEnd };

// The table rows pass a const char*, which ends at the first NUL, so a row cannot feed a 0 byte.
std::vector<int> Decode(const std::string& bytes, Then then = Then::kEnd) {
  KeyDecoder d;
  d.Feed(bytes.data(), bytes.size());
  if (then == Then::kTimeout) d.Timeout();
  if (then == Then::kEnd) d.End();
  std::vector<int> codes;
  while (d.HasCode()) codes.push_back(d.NextCode());
  return codes;
}

using Codes = std::vector<int>;

// Keys without a character give two codes, 0 and then the scan code: ESC [ 17 ~ becomes kScanF5 +
// (17 - 16), that is 0, 64. CR and LF are not paired, so "\r\n" yields 13 twice.
TEST(KeyDecoderTest, KeyTable) {
  const struct {
    const char* bytes;
    Codes codes;
  } cases[] = {
      {"a", {'a'}},
      {"Y20\r", {'Y', '2', '0', 13}},
      {"\n", {13}},
      {"\r\n", {13, 13}},
      {"\x7f", {8}},
      {"\b", {8}},
      {"\t", {9}},
      {"\x01", {1}},
      {"\x1b[A", {0, 72}},
      {"\x1b[B", {0, 80}},
      {"\x1b[C", {0, 77}},
      {"\x1b[D", {0, 75}},
      {"\x1bOA", {0, 72}},
      {"\x1bOB", {0, 80}},
      {"\x1bOC", {0, 77}},
      {"\x1bOD", {0, 75}},
      {"\x1b[H", {0, 71}},
      {"\x1bOH", {0, 71}},
      {"\x1b[1~", {0, 71}},
      {"\x1b[7~", {0, 71}},
      {"\x1b[F", {0, 79}},
      {"\x1bOF", {0, 79}},
      {"\x1b[4~", {0, 79}},
      {"\x1b[8~", {0, 79}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[1;5D", {0, 115}},
      {"\x1b[1;5C", {0, 116}},
      {"\x1b[1;5H", {0, 119}},
      {"\x1b[1;5F", {0, 117}},
      {"\x1bOP", {0, 59}},
      {"\x1bOQ", {0, 60}},
      {"\x1bOR", {0, 61}},
      {"\x1bOS", {0, 62}},
      {"\x1b[15~", {0, 63}},
      {"\x1b[17~", {0, 64}},
      {"\x1b[18~", {0, 65}},
      {"\x1b[19~", {0, 66}},
      {"\x1b[20~", {0, 67}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[23~", {0, 133}},
      {"\x1b[24~", {0, 134}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Decode(k.bytes), k.codes) << testing::PrintToString(k.bytes);
  }
}

// Only ESC [ 1 ; 5 X looks for a Ctrl code. With 'A' CtrlLetterKey returns 0 and the plain 72 is
// emitted; in the "~" form the second number is never looked at.
TEST(KeyDecoderTest, OtherModifiersGiveTheUnmodifiedKey) {
  const struct {
    const char* bytes;
    Codes codes;
  } cases[] = {
      {"\x1b[1;2D", {0, 75}},  // Shift+Left
      {"\x1b[1;3C", {0, 77}},  // Alt+Right
      {"\x1b[1;5A", {0, 72}},  // Ctrl+Up has no code of its own here
      {"\x1b[1;6H", {0, 71}},  // Ctrl+Shift+Home
      {"\x1b[3;5~", {0, 83}},  // Ctrl+Delete
      {"\x1b[5;2~", {0, 73}},  // Shift+PgUp
      {"\x1b[24;5~", {0, 134}}, {"\x1b[1;2P", {0, 59}},  // Shift+F1
      {"\x1b[1;5S", {0, 62}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Decode(k.bytes), k.codes) << testing::PrintToString(k.bytes);
  }
}

// The ordinary byte after each sequence proves that the decoder is back in its ground state and
// swallowed neither too little nor too much. The long run of 1s exceeds the 16 parameter bytes
// kept, so FinishCsi drops it before reading a number.
TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  const struct {
    const char* bytes;
    Codes codes;
  } cases[] = {
      {"\x1b[Zx", {'x'}},  // Shift+Tab
      {"\x1b[9~x", {'x'}},
      {"\x1b[200~x", {'x'}},   // bracketed paste start
      {"\x1b[?1;2cx", {'x'}},  // a terminal's answer
      {"\x1b[2 qx", {'x'}},    // intermediate byte
      {"\x1b[1;2;3Ax", {'x'}},
      {"\x1b[2Ax", {'x'}},
      {"\x1b[1Ax", {'x'}},  // a lone parameter is no key's form
      {"\x1b[1Hx", {'x'}},
      {"\x1b[Px", {'x'}},
      {"\x1b[~x", {'x'}},
      {"\x1bOxy", {'y'}},  // ESC O and one byte
      {"\x1bO5D", {'D'}},
      {"\x1b[111111111111111111111111~x", {'x'}},
      {"\x1b[[Ax", {'A', 'x'}},         // "[" is a final byte
      {"\x1b[1\x1b[Ax", {0, 72, 'x'}},  // broken off by a new sequence
      {"\x1b[1\rx", {13, 'x'}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Decode(k.bytes), k.codes) << testing::PrintToString(k.bytes);
  }
}

// A byte that cannot continue ESC is fed again from the ground state, so in ESC ESC [ A the first
// ESC gives 27 and the second still starts the arrow key.
TEST(KeyDecoderTest, EscapeAloneAndFollowedByOtherBytes) {
  const struct {
    const char* bytes;
    Then then;
    Codes codes;
  } cases[] = {
      {"\x1b", Then::kEnd, {27}},
      {"\x1b", Then::kTimeout, {27}},
      {"\x1b", Then::kNothing, {}},  // waits for more
      {"\x1bx", Then::kNothing, {27, 'x'}},
      {"\x1b\x1b", Then::kEnd, {27, 27}},
      {"\x1b\x1b[A", Then::kEnd, {27, 0, 72}},
      {"\x1b\r", Then::kNothing, {27, 13}},
      {"\x1bO", Then::kTimeout, {27, 'O'}},  // Alt+Shift+O
      {"\x1b[", Then::kTimeout, {27, '['}},
      {"\x1b[1;", Then::kTimeout, {}},  // cut off: nothing typed
      {"\x1b[", Then::kNothing, {}},
      {"N\x1b", Then::kNothing, {'N'}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Decode(k.bytes, k.then), k.codes)
        << testing::PrintToString(k.bytes);
  }
}

// "é" arrives as C3 A9, which combines to 0xE9 and maps to 0x82; this needs the source saved as
// UTF-8. E0 80 A0 combines to 0x20, below the 0x800 minimum for three bytes, so its bytes come out
// raw.
TEST(KeyDecoderTest, Utf8CharactersBecomeCodePage437Bytes) {
  const struct {
    const char* bytes;
    Then then;
    Codes codes;
  } cases[] = {
      {"é", Then::kEnd, {0x82}},
      {"Ñ", Then::kEnd, {0xA5}},
      {"½", Then::kEnd, {0xAB}},
      {"░", Then::kEnd, {0xB0}},
      {"ß", Then::kEnd, {0xE1}},
      {"β", Then::kEnd, {0xE1}},
      {"☺", Then::kEnd, {0x01}},
      {"⌂", Then::kEnd, {0x7F}},
      {"←x", Then::kEnd, {0x1B, 'x'}},  // its byte, not a new sequence
      {"€x", Then::kEnd, {'x'}},        // not in the code page: dropped
      {"😀x", Then::kEnd, {'x'}},
      // Not UTF-8: each byte as itself.
      {"\x82x", Then::kEnd, {0x82, 'x'}},
      {"\xc3x", Then::kEnd, {0xC3, 'x'}},
      {"\xe2\x94", Then::kEnd, {0xE2, 0x94}},
      {"\xe2\x94", Then::kTimeout, {0xE2, 0x94}},
      {"\xe2\x94", Then::kNothing, {}},
      {"\xc0\x80", Then::kEnd, {0xC0, 0x80}},
      {"\xe0\x80\xa0", Then::kEnd, {0xE0, 0x80, 0xA0}},  // overlong
      {"\xed\xa0\x80", Then::kEnd, {0xED, 0xA0, 0x80}},  // surrogate
      {"\xff", Then::kEnd, {0xFF}},
      {"\xc3\x1b[A", Then::kEnd, {0xC3, 0, 72}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Decode(k.bytes, k.then), k.codes)
        << testing::PrintToString(k.bytes);
  }
}

TEST(KeyDecoderTest, SequencesSplitAcrossReads) {
  KeyDecoder d;
  d.Feed("\x1b[", 2);
  EXPECT_TRUE(d.Pending());
  EXPECT_FALSE(d.HasCode());
  d.Feed("1;5", 3);
  // One feed both finishes Ctrl+Left and begins a two-byte character, so HasCode() and Pending()
  // are true together.
  d.Feed("D\xc3", 2);
  // ASSERT rather than EXPECT, since NextCode() must not be called with no code waiting.
  ASSERT_TRUE(d.HasCode());
  EXPECT_EQ(d.NextCode(), 0);
  EXPECT_EQ(d.NextCode(), 115);
  EXPECT_FALSE(d.HasCode());
  EXPECT_TRUE(d.Pending());
  d.Feed("\xa9", 1);
  EXPECT_FALSE(d.Pending());
  ASSERT_TRUE(d.HasCode());
  EXPECT_EQ(d.NextCode(), 0x82);
}

}  // namespace
}  // namespace kelvor
