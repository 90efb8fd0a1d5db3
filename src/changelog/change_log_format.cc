#include "changelog/change_log_format.h"

#include <algorithm>
#include <cstring>

#include "text/decimal.h"
#include "text/low_bytes.h"

namespace kelvor {
namespace {

void AppendDecimal(std::string* out, long value) {
  char buf[kMaxDecimalLength];
  char* end = buf + sizeof buf;
  const char* p = FormatDecimal(value, end);
  out->append(p, static_cast<size_t>(end - p));
}

// A lowered user's lines are put together in place, straight into room
// made for them at once: an append for each of their dozen fields cost a
// heavy night more than all its journal's entries.
char* Put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}
char* PutDecimal(char* p, long value) {
  p += DecimalLength(value);
  FormatDecimal(value, p);
  return p;
}
char SafeByte(char ch) {
  const unsigned char b = static_cast<unsigned char>(ch);
  return b < 32 || b == 127 ? '?' : ch;
}

// Eight bytes at a time, without a jump for each: a name's length is
// anybody's guess, and a loop of bytes mistook its end for every user.
void PutSafeChunk(char* p, const char* from) {
  const uint64_t chunk = LoadChunk(reinterpret_cast<const uint8_t*>(from));
  // Control bytes and DEL: those below 32, and those that 127 turns to
  // zero.
  const uint64_t unsafe =
      LowByteMarks(chunk, 31) | LowByteMarks(chunk ^ (kEachByte * 127), 0);
  const uint64_t bytes = (unsafe >> 7) * 0xFF;
  StoreChunk(reinterpret_cast<uint8_t*>(p),
             (chunk & ~bytes) | (kEachByte * '?' & bytes));
}

char* PutSafeName(char* p, std::string_view name) {
  const size_t n = name.size();
  if (n < 8) {
    for (const char ch : name) *p++ = SafeByte(ch);
    return p;
  }
  // The last chunk ends with the name, over bytes already put: a safe
  // byte is put as it is, so a byte put twice comes out the same.
  for (size_t at = 0; at + 8 < n; at += 8) PutSafeChunk(p + at, &name[at]);
  PutSafeChunk(p + n - 8, &name[n - 8]);
  return p + n;
}

}  // namespace

std::string LogSafeName(const char* name) {
  const std::string_view text(name);
  std::string out(text.size(), '\0');
  PutSafeName(out.data(), text);
  return out;
}

void AppendLogHeader(std::string* out, const char* today_text) {
  out->append(kLogLineEnd);
  out->append(today_text);
  out->append(kLogHeaderTail);
  out->append(kLogLineEnd);
  out->append(kLogRuleLength, kLogRuleChar);
  out->append(kLogLineEnd);
}

LoweredLines::LoweredLines(int16_t to_level, int16_t from_level, bool restamped,
                           std::string_view today)
    : to_level_(to_level),
      from_level_(from_level),
      restamped_(restamped),
      today_(today) {
  char digits[kMaxDecimalLength];
  char* const end = digits + sizeof digits;
  const auto decimal = [&](long value) {
    const char* first = FormatDecimal(value, end);
    return std::string_view(first, static_cast<size_t>(end - first));
  };
  tail_.append(kLogLoweredTo);
  tail_.append(decimal(to_level));
  tail_.append(kLogLoweredFrom);
  tail_.append(decimal(from_level));
  tail_.append(kLogLineEnd);
  tail_.append(kLogBullet);
  if (restamped) {
    tail_.append(kLogAddedHead);
    tail_.append(today);
    tail_.append(kLogAddedTail);
  } else {
    tail_.append(kLogCleared);
  }
  tail_.append(kLogLineEnd);
}

bool LoweredLines::Same(int16_t to_level, int16_t from_level, bool restamped,
                        std::string_view today) const {
  return to_level == to_level_ && from_level == from_level_ &&
         restamped == restamped_ && today == today_;
}

char* LoweredLines::Put(char* p, long user_number,
                        std::string_view name_text) const {
  p = kelvor::Put(p, kLogBullet);
  p = kelvor::Put(p, kLogUserMark);
  p = PutDecimal(p, user_number);
  p = kelvor::Put(p, kLogNameGap);
  // The padding first, the name over it: one store of a known size.
  std::memset(p, kLogNamePad, kLogNameWidth);
  p = std::max(PutSafeName(p, name_text), p + kLogNameWidth);
  return kelvor::Put(p, tail_);
}

void AppendLogLowered(std::string* out, long user_number,
                      std::string_view name_text, int16_t to_level,
                      int16_t from_level, bool restamped,
                      std::string_view today) {
  const LoweredLines lines(to_level, from_level, restamped, today);
  const size_t at = out->size();
  out->resize(at + lines.MostBytes());
  char* const end = lines.Put(out->data() + at, user_number, name_text);
  out->resize(static_cast<size_t>(end - out->data()));
}

void AppendLogStoppedAt(std::string* out, long user_number) {
  out->append(kLogTotalsMark);
  out->append(kLogStoppedAt);
  AppendDecimal(out, user_number);
  out->append(kLogLineEnd);
}

void AppendLogTrailer(std::string* out, long changed) {
  out->append(kLogTotalsMark);
  AppendDecimal(out, changed);
  out->append(kLogChangedTail);
  out->append(kLogLineEnd);
  out->append(kLogRuleLength, kLogRuleChar);
}

}  // namespace kelvor
