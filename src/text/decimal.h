// "%ld" without a format string, for the paths that run once per user: the
// digits are made backwards into the caller's buffer, two at a time. Every
// decimal number the programs write by hand comes from here.
#ifndef KELVOR_TEXT_DECIMAL_H_
#define KELVOR_TEXT_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvor {

// The most bytes a long's "%ld" takes: 19 digits and a sign.
constexpr size_t kMaxDecimalLength = 20;

// "00" to "99", two bytes each: "%02d" of 0 to 99 at 2 * n.
inline constexpr char kTwoDigits[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// "%02d" of `n` (0 to 99) at `at`.
inline void PutTwoDigits(char* at, unsigned n) {
  std::memcpy(at, kTwoDigits + 2 * n, 2);
}

namespace decimal_internal {

// The digits of `m` made backwards to end at `end`; returns the first. In
// the unsigned type given: 32-bit division by 100 is the cheaper, and
// nearly every number fits it.
template <typename Unsigned>
char* DigitsBefore(char* end, Unsigned m) {
  while (m >= 100) {
    end -= 2;
    PutTwoDigits(end, static_cast<unsigned>(m % 100));
    m /= 100;
  }
  if (m >= 10) {
    end -= 2;
    PutTwoDigits(end, static_cast<unsigned>(m));
  } else {
    *--end = static_cast<char>('0' + m);
  }
  return end;
}

}  // namespace decimal_internal

// Writes "%ld" of `value` so that it ends just before `end` and returns its
// first byte; kMaxDecimalLength bytes in front of `end` are enough. Worked on
// the unsigned magnitude, so the most negative value is safe.
inline char* FormatDecimal(long value, char* end) {
  const unsigned long magnitude = value < 0
                                      ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  char* first = magnitude <= UINT32_MAX
                    ? decimal_internal::DigitsBefore(
                          end, static_cast<uint32_t>(magnitude))
                    : decimal_internal::DigitsBefore(end, magnitude);
  if (value < 0) *--first = '-';
  return first;
}

// The cells "%ld" of `value` takes: the digits counted from the magnitude's
// highest bit and one comparison, as the walking modes count them for users
// they show one at a time.
inline int DecimalLength(long value) {
  static constexpr unsigned long kPowersOfTen[20] = {1UL,
                                                     10UL,
                                                     100UL,
                                                     1000UL,
                                                     10000UL,
                                                     100000UL,
                                                     1000000UL,
                                                     10000000UL,
                                                     100000000UL,
                                                     1000000000UL,
                                                     10000000000UL,
                                                     100000000000UL,
                                                     1000000000000UL,
                                                     10000000000000UL,
                                                     100000000000000UL,
                                                     1000000000000000UL,
                                                     10000000000000000UL,
                                                     100000000000000000UL,
                                                     1000000000000000000UL,
                                                     10000000000000000000UL};
  // The last bit set changes no count of digits, and makes 0 one digit.
  const unsigned long magnitude =
      (value < 0 ? 0UL - static_cast<unsigned long>(value)
                 : static_cast<unsigned long>(value)) |
      1UL;
  const int bits = 64 - __builtin_clzl(magnitude);
  const int guess = (bits * 1233) >> 12;  // 1233 / 4096 is about log10(2)
  return guess + (magnitude >= kPowersOfTen[guess]) + (value < 0);
}

}  // namespace kelvor

#endif  // KELVOR_TEXT_DECIMAL_H_
