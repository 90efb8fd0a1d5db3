#include "text/low_bytes.h"

#include <gtest/gtest.h>

#include <random>

namespace kelvor {
namespace {

// Against a byte at a time, for every byte value at every place of a
// chunk among random neighbours, and at every bound.
TEST(LowBytesTest, MarksExactlyTheBytesAtOrBelowTheBoundOrAbove) {
  std::mt19937 rng(7);
  for (int bound = 0; bound <= 127; ++bound) {
    for (int b = 0; b < 256; ++b) {
      for (int at = 0; at < 8; ++at) {
        uint8_t bytes[8];
        for (uint8_t& x : bytes) x = static_cast<uint8_t>(rng());
        bytes[at] = static_cast<uint8_t>(b);
        uint64_t want_marks = 0;
        unsigned want_bits = 0;
        for (int i = 0; i < 8; ++i) {
          if (bytes[i] <= bound) {
            want_marks |= uint64_t{0x80} << (8 * i);
            want_bits |= 1u << i;
          }
        }
        const uint64_t want_high = ~want_marks & kHighBits;
        const uint64_t chunk = LoadChunk(bytes);
        const uint8_t u = static_cast<uint8_t>(bound);
        ASSERT_EQ(LowByteMarks(chunk, u), want_marks) << bound << " " << b;
        ASSERT_EQ(LowByteBits(chunk, u), want_bits) << bound << " " << b;
        ASSERT_EQ(HighByteMarks(chunk, u), want_high) << bound << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace kelvor
