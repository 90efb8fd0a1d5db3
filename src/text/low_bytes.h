// Eight bytes looked at as one word: which of them lie at or below a bound,
// found without a jump for each byte. For scans of names and texts where
// nearly every byte is an ordinary one and the few others must be found.
#ifndef KELVOR_TEXT_LOW_BYTES_H_
#define KELVOR_TEXT_LOW_BYTES_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvor {

// A chunk: eight bytes of memory in one word, the first in the low bits.
constexpr uint64_t kEachByte = 0x0101010101010101u;
constexpr uint64_t kHighBits = kEachByte * 0x80;

inline uint64_t LoadChunk(const uint8_t* p) {
  uint64_t chunk;
  std::memcpy(&chunk, p, sizeof chunk);
  if constexpr (std::endian::native == std::endian::big) {
    chunk = __builtin_bswap64(chunk);
  }
  return chunk;
}

// The chunk back into memory at `p`, as LoadChunk took it.
inline void StoreChunk(uint8_t* p, uint64_t chunk) {
  if constexpr (std::endian::native == std::endian::big) {
    chunk = __builtin_bswap64(chunk);
  }
  std::memcpy(p, &chunk, sizeof chunk);
}

// The bytes of `chunk` at or below `bound` (at most 127), each marked by
// its high bit; every other bit is 0. (b | 0x80) - (bound + 1) never
// borrows from the next byte, and keeps its high bit exactly when b's low
// seven bits exceed the bound; a byte with its own high bit set is above
// every bound.
constexpr uint64_t LowByteMarks(uint64_t chunk, uint8_t bound) {
  return ~(((chunk | kHighBits) - kEachByte * (bound + 1u)) | chunk) &
         kHighBits;
}

// The others: the bytes above `bound` (at most 127), marked so. A byte's
// low seven bits plus 127 - bound never carry into the next byte, and
// reach its high bit exactly when they exceed the bound.
constexpr uint64_t HighByteMarks(uint64_t chunk, uint8_t bound) {
  return (((chunk & ~kHighBits) + kEachByte * (127u - bound)) | chunk) &
         kHighBits;
}

// The same as one bit per byte, bit i for the chunk's byte i, as SSE2's
// movemask gives it: the multiplication gathers the eight marks, each
// shifted to bit 0 of its byte, into the top byte without a carry.
constexpr unsigned LowByteBits(uint64_t chunk, uint8_t bound) {
  return static_cast<unsigned>(
      ((LowByteMarks(chunk, bound) >> 7) * 0x0102040810204080u) >> 56);
}

}  // namespace kelvor

#endif  // KELVOR_TEXT_LOW_BYTES_H_
