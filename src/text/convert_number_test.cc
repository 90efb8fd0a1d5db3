/*
 * Runs ConvertNumber over a table of texts and the values they must give, covering signs, leading
 * white space, missing digits and numbers beyond 16 bits.
 */
#include "text/convert_number.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

TEST(ConvertNumberTest, DecimalWithTheLow16BitsKept) {
  struct Case {
    const char* text;
    // The value after wrapping: 32768 is 0x8000, which reads as -32768, and 70000 - 65536 leaves
    // 4464, negated for "-70000".
    int16_t value;
  } cases[] = {
      {"20", 20},
      {"-5", -5},
      {"+5", 5},
      {" \t\n\v\f\r20", 20},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"12abc", 12},
      {"1 2", 1},
      {"32767", 32767},
      {"32768", -32768},
      {"65535", -1},
      {"70000", 4464},
      {"-70000", -4464},
      // 99999999999999999999 mod 65536 = 65535.
      {"99999999999999999999", -1},
      // 18446744073709551617 = 2^64 + 1.
      {"18446744073709551617", 1},
      {"000000000000000000000000000042", 42},
      {"\xc3\xa9", 0},
  };
  for (const Case& k : cases) {
    // Quotes around the text keep an empty or blank case visible in a failure message.
    EXPECT_EQ(ConvertNumber(k.text), k.value) << '"' << k.text << '"';
  }
}

}  // namespace
}  // namespace kelvor
