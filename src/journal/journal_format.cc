#include "journal/journal_format.h"

#include <array>

namespace kelvor {
namespace {

// Eight tables, so that eight bytes are folded in at a time: a heavy
// night's entries are some 2.4 MB, and a byte at a time cost it more than
// its journal writes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t k = 1; k < 8; ++k) {
      t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
  }
  return t;
}
constexpr CrcTables kCrc = MakeCrcTables();

// The entry's 24 bytes at `p`.
void PutEntry(uint8_t* p, const JournalEntry& e) {
  auto put16 = [&p](uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
    p += 2;
  };
  for (int k = 0; k < 8; ++k) {
    p[k] = static_cast<uint8_t>(e.index >> (8 * k));
  }
  p += 8;
  put16(e.fields);
  put16(static_cast<uint16_t>(e.old_level));
  put16(e.old_stamp.time);
  put16(e.old_stamp.date);
  put16(static_cast<uint16_t>(e.new_level));
  put16(e.new_stamp.time);
  put16(e.new_stamp.date);
  put16(0);
}

void Put8(std::string* out, uint8_t v) { out->push_back(static_cast<char>(v)); }
void Put16(std::string* out, uint16_t v) {
  Put8(out, static_cast<uint8_t>(v & 0xFF));
  Put8(out, static_cast<uint8_t>(v >> 8));
}
void Put32(std::string* out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t{Get16(p)} | (uint32_t{Get16(p + 2)} << 16);
}
uint64_t Get64(const uint8_t* p) {
  return uint64_t{Get32(p)} | (uint64_t{Get32(p + 4)} << 32);
}

// Opens a frame of `type` and `length` payload bytes; returns where it
// began, for CloseFrame.
size_t OpenFrame(std::string* out, FrameType type, uint32_t length) {
  const size_t at = out->size();
  Put16(out, static_cast<uint16_t>(type));
  Put16(out, 0);
  Put32(out, length);
  return at;
}
void CloseFrame(std::string* out, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(out->data()) + at;
  Put32(out, Crc32(p, out->size() - at));
}

}  // namespace

const char* RunKindName(RunKind kind) {
  switch (kind) {
    case RunKind::kNight:
      return "night";
    case RunKind::kUtility:
      return "utility";
    case RunKind::kUndo:
      return "undo";
  }
  return "?";
}

const char* RunEndName(RunEnd end) {
  switch (end) {
    case RunEnd::kUnfinished:
      return "unfinished";
    case RunEnd::kDone:
      return "done";
    case RunEnd::kStopped:
      return "stopped";
    case RunEnd::kFailed:
      return "failed";
  }
  return "?";
}

uint32_t Crc32(const uint8_t* bytes, size_t n, uint32_t crc) {
  crc = ~crc;
  for (; n >= 8; n -= 8, bytes += 8) {
    const uint32_t low =
        crc ^ (uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
               (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24));
    crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^
          kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^ kCrc[3][bytes[4]] ^
          kCrc[2][bytes[5]] ^ kCrc[1][bytes[6]] ^ kCrc[0][bytes[7]];
  }
  for (size_t i = 0; i < n; ++i) {
    crc = kCrc[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

void AppendJournalHeader(std::string* out) {
  for (uint8_t b : kJournalMagic) Put8(out, b);
  Put16(out, kJournalVersion);
  Put16(out, 0);
}

void AppendStartFrame(std::string* out, const RunStart& s) {
  const size_t at = OpenFrame(out, FrameType::kStart, kRunStartSize);
  Put32(out, s.serial);
  Put8(out, static_cast<uint8_t>(s.kind));
  Put8(out, 0);
  Put16(out, static_cast<uint16_t>(s.started.year));
  Put8(out, static_cast<uint8_t>(s.started.month));
  Put8(out, static_cast<uint8_t>(s.started.day));
  Put8(out, static_cast<uint8_t>(s.started.hour));
  Put8(out, static_cast<uint8_t>(s.started.minute));
  Put8(out, static_cast<uint8_t>(s.started.second));
  Put8(out, 0);
  Put16(out, static_cast<uint16_t>(s.from_level));
  Put16(out, static_cast<uint16_t>(s.to_level));
  Put16(out, static_cast<uint16_t>(s.days));
  Put16(out, static_cast<uint16_t>(s.level));
  Put32(out, s.restores);
  Put16(out, 0);
  CloseFrame(out, at);
}

void AppendChangesFrame(std::string* out, std::span<const JournalEntry> es) {
  const size_t at =
      OpenFrame(out, FrameType::kChanges,
                static_cast<uint32_t>(4 + es.size() * kEntrySize));
  Put32(out, static_cast<uint32_t>(es.size()));
  const size_t entries = out->size();
  out->resize(entries + es.size() * kEntrySize);
  auto* p = reinterpret_cast<uint8_t*>(out->data()) + entries;
  for (const JournalEntry& e : es) {
    PutEntry(p, e);
    p += kEntrySize;
  }
  CloseFrame(out, at);
}

void AppendEndFrame(std::string* out, RunEnd end, uint32_t changed) {
  const size_t at = OpenFrame(out, FrameType::kEnd, kRunEndSize);
  Put8(out, static_cast<uint8_t>(end));
  Put8(out, 0);
  Put16(out, 0);
  Put32(out, changed);
  CloseFrame(out, at);
}

bool DecodeStart(const uint8_t* p, size_t n, RunStart* s) {
  if (n != kRunStartSize) return false;
  s->serial = Get32(p);
  const uint8_t kind = p[4];
  if (kind < 1 || kind > 3) return false;
  s->kind = static_cast<RunKind>(kind);
  s->started.year = Get16(p + 6);
  s->started.month = p[8];
  s->started.day = p[9];
  s->started.hour = p[10];
  s->started.minute = p[11];
  s->started.second = p[12];
  s->from_level = static_cast<int16_t>(Get16(p + 14));
  s->to_level = static_cast<int16_t>(Get16(p + 16));
  s->days = static_cast<int16_t>(Get16(p + 18));
  s->level = static_cast<int16_t>(Get16(p + 20));
  s->restores = Get32(p + 22);
  return s->serial != 0;
}

bool DecodeEnd(const uint8_t* p, size_t n, RunEnd* end, uint32_t* changed) {
  if (n != kRunEndSize || p[0] < 1 || p[0] > 3) return false;
  *end = static_cast<RunEnd>(p[0]);
  *changed = Get32(p + 4);
  return true;
}

JournalEntry DecodeEntry(const uint8_t* p) {
  JournalEntry e;
  e.index = Get64(p);
  e.fields = Get16(p + 8);
  e.old_level = static_cast<int16_t>(Get16(p + 10));
  e.old_stamp = {Get16(p + 12), Get16(p + 14)};
  e.new_level = static_cast<int16_t>(Get16(p + 16));
  e.new_stamp = {Get16(p + 18), Get16(p + 20)};
  return e;
}

}  // namespace kelvor
