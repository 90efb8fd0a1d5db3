// One record of the BBS's user file as far as this program knows it: five
// fields at fixed offsets of a 315-byte record. Every other byte belongs to
// the BBS and is carried through untouched.
#ifndef KELVOR_USERFILE_USER_RECORD_H_
#define KELVOR_USERFILE_USER_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/env.h"

namespace kelvor {

constexpr int kUserRecordSize = 315;
constexpr int kNameLengthOffset = 0;
constexpr int kNameOffset = 1;
constexpr int kSecurityLevelOffset = 114;
constexpr int kStampTimeOffset = 152;
constexpr int kStampDateOffset = 154;
// The most a name length byte can give (128-255 read as negative: empty).
constexpr int kMaxNameLength = 127;

struct UserRecord {
  std::array<uint8_t, kUserRecordSize> bytes{};
};

inline uint16_t GetWord(const UserRecord& r, int offset) {
  return static_cast<uint16_t>(r.bytes[offset] | (r.bytes[offset + 1] << 8));
}
inline void PutWord(UserRecord* r, int offset, uint16_t value) {
  r->bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  r->bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}
inline int16_t SecurityLevel(const UserRecord& r) {
  return static_cast<int16_t>(GetWord(r, kSecurityLevelOffset));
}
inline void SetSecurityLevel(UserRecord* r, int16_t level) {
  PutWord(r, kSecurityLevelOffset, static_cast<uint16_t>(level));
}

// The packed subscription date and time, as the DOS file date and time.
struct DateStamp {
  uint16_t time = 0;  // bits 0-4 second / 2, 5-10 minute, 11-15 hour
  uint16_t date = 0;  // bits 0-4 day, 5-8 month, 9-15 year - 1980

  int Year() const { return (date >> 9) + 1980; }
  int Month() const { return (date >> 5) & 0x0F; }
  int Day() const { return date & 0x1F; }
  // A month or day field of 0 means no subscription date.
  bool HasDate() const { return Month() != 0 && Day() != 0; }
};

inline DateStamp GetStamp(const UserRecord& r) {
  return DateStamp{GetWord(r, kStampTimeOffset), GetWord(r, kStampDateOffset)};
}
inline void SetStamp(UserRecord* r, DateStamp s) {
  PutWord(r, kStampTimeOffset, s.time);
  PutWord(r, kStampDateOffset, s.date);
}

// Today's date and the run's time, packed; the year field wraps modulo 128.
DateStamp PackStamp(const ClockReading& now);
void StampToday(UserRecord* r, const ClockReading& now);
void StampClear(UserRecord* r);

// How many name bytes the length byte declares: it is signed, and 128-255
// (a negative length) declare none.
inline int DeclaredNameLength(const UserRecord& r) {
  const int8_t length = static_cast<int8_t>(r.bytes[kNameLengthOffset]);
  return length > 0 ? length : 0;
}

// The name as text: as many bytes as the length byte says (none for a
// length of 128-255), then a zero byte. `out` holds kMaxNameLength + 1.
// Returns the length of the text, which like every text ends at its first
// zero byte.
size_t NameText(const UserRecord& r, char out[kMaxNameLength + 1]);
// The length NameText's text has, without copying it: the name bytes stand
// at offset 1 of the record.
size_t NameTextLength(const UserRecord& r);

}  // namespace kelvor

#endif  // KELVOR_USERFILE_USER_RECORD_H_
