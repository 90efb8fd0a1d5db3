/*
 * Turns runs and their entries into the journal's bytes and back, and tests an entry against a
 * record. The Append functions build a frame at the end of a string: OpenFrame writes the head
 * with a length reckoned beforehand, the payload follows, and CloseFrame adds the CRC. The Decode
 * functions see a payload alone, without the head or the CRC. SetEntryName and HoldsName share one
 * layout of the name, the record's bytes with the level's two left out.
 */
#include "journal/journal_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelvor {
namespace {

// Eight tables, so that eight bytes are folded in at a time: a heavy
// night's entries are some 2.4 MB, and a byte at a time cost it more than
// its journal writes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
// t[0][b] is the register after the byte b, so t[0][128] is the polynomial itself: seven shifts
// bring the bit down to 1, and the eighth folds it in.
constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    t[0][i] = c;
  }
  // t[k][b] is the register after b and k zero bytes, made from the table before it. The first
  // loop must have filled t[0] completely, as any of its entries may be looked up here.
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t k = 1; k < 8; ++k) {
      t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
  }
  return t;
}
constexpr CrcTables kCrc = MakeCrcTables();

// The entry's first 24 bytes at `p`: the name's length byte in the 23rd
// where the entry holds the name.
void PutEntry(uint8_t* p, const JournalEntry& e) {
  // Moves p along, so the order of the calls below is the layout.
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
  // Sixteen bits at once, so the byte after the length byte comes out 0, as DecodeChanges requires
  // of a named entry.
  put16(e.name.held ? e.name.length_byte : 0);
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

// The entry whose first 24 bytes are at `p`, its name not yet read.
JournalEntry EntryHead(const uint8_t* p) {
  // name.held stays false, as an unnamed entry needs; DecodeChanges sets it for the named type.
  JournalEntry e;
  e.index = Get64(p);
  e.fields = Get16(p + 8);
  e.old_level = static_cast<int16_t>(Get16(p + 10));
  e.old_stamp = {Get16(p + 12), Get16(p + 14)};
  e.new_level = static_cast<int16_t>(Get16(p + 16));
  e.new_stamp = {Get16(p + 18), Get16(p + 20)};
  return e;
}

// Opens a frame of `type` and `length` payload bytes; returns where it
// began, for CloseFrame.
size_t OpenFrame(std::string* out, FrameType type, uint32_t length) {
  // An offset and not a pointer, as the string may move its buffer while the payload is appended.
  const size_t at = out->size();
  Put16(out, static_cast<uint16_t>(type));
  Put16(out, 0);
  Put32(out, length);
  return at;
}
void CloseFrame(std::string* out, size_t at) {
  // The sum is reckoned before Put32 runs, which may move the buffer p points into.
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
  // Undoes the inversion at the end of an earlier call, so bytes can be summed in pieces by
  // passing the last result on; 0 starts afresh.
  crc = ~crc;
  for (; n >= 8; n -= 8, bytes += 8) {
    // Put together byte by byte, so neither alignment nor the host's byte order matters.
    const uint32_t low =
        crc ^ (uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) |
               (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24));
    // A byte's table is the number of bytes behind it in the group: 7 for the first, 0 for the
    // last. The old register is 32 bits wide, so it meets the first four bytes only.
    crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^
          kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^ kCrc[3][bytes[4]] ^
          kCrc[2][bytes[5]] ^ kCrc[1][bytes[6]] ^ kCrc[0][bytes[7]];
  }
  for (size_t i = 0; i < n; ++i) {
    crc = kCrc[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

void AppendJournalHeader(std::string* out, uint16_t version) {
  for (uint8_t b : kJournalMagic) Put8(out, b);
  Put16(out, version);
  Put16(out, 0);
}

void AppendStartFrame(std::string* out, const RunStart& s) {
  // The length goes out before the fields, so they must add up to it: 14 bytes up to the zero
  // after the second, 8 for the four numbers, 4 for `restores` and 2 zeros make 28.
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
  // No entries give no frame at all; 5000 give one frame of 4096 and one of 904.
  while (!es.empty()) {
    const std::span<const JournalEntry> batch =
        es.first(std::min(es.size(), kMaxFrameEntries));
    es = es.subspan(batch.size());
    size_t length = 4;
    // Must be exact, as it goes into the head first. Each name.size has to agree with its length
    // byte, from which DecodeChanges works the size out again.
    for (const JournalEntry& e : batch) length += kEntrySize + e.name.size;
    const size_t at =
        OpenFrame(out, FrameType::kNamedChanges, static_cast<uint32_t>(length));
    Put32(out, static_cast<uint32_t>(batch.size()));
    size_t put = out->size();
    // Room for every name's bytes copied whole, a copy of a known size for
    // each entry; what lies past the last name is cut off after.
    out->resize(put + length - 4 + kMaxEntryNameBytes);
    // Taken after the resize, which may move the buffer.
    auto* p = reinterpret_cast<uint8_t*>(out->data());
    for (const JournalEntry& e : batch) {
      PutEntry(p + put, e);
      put += kEntrySize;
      // May run past this name into the next entry's place, so the entries must be put in
      // ascending order, each overwriting what the last one spilled.
      std::memcpy(p + put, e.name.bytes.data(), kMaxEntryNameBytes);
      put += e.name.size;
    }
    out->resize(put);
    CloseFrame(out, at);
  }
}

void AppendUnnamedChangesFrame(std::string* out,
                               std::span<const JournalEntry> es) {
  // One frame however many entries there are: more than kMaxFrameEntries would be refused by
  // DecodeChanges.
  const size_t at =
      OpenFrame(out, FrameType::kChanges,
                static_cast<uint32_t>(4 + es.size() * kEntrySize));
  Put32(out, static_cast<uint32_t>(es.size()));
  const size_t entries = out->size();
  out->resize(entries + es.size() * kEntrySize);
  auto* p = reinterpret_cast<uint8_t*>(out->data()) + entries;
  // A copy, so that the name can be dropped without touching the caller's entry.
  for (JournalEntry e : es) {
    e.name = EntryName{};
    PutEntry(p, e);
    p += kEntrySize;
  }
  CloseFrame(out, at);
}

void AppendEndFrame(std::string* out, RunEnd end, uint32_t changed,
                    uint32_t entries) {
  const size_t at = OpenFrame(out, FrameType::kEnd, kRunEndSize);
  Put8(out, static_cast<uint8_t>(end));
  Put8(out, 0);
  Put16(out, 0);
  Put32(out, changed);
  Put32(out, entries);
  CloseFrame(out, at);
}

void AppendUnnamedEndFrame(std::string* out, RunEnd end, uint32_t changed) {
  const size_t at = OpenFrame(out, FrameType::kEnd, kUnnamedRunEndSize);
  Put8(out, static_cast<uint8_t>(end));
  Put8(out, 0);
  Put16(out, 0);
  Put32(out, changed);
  CloseFrame(out, at);
}

bool DecodeStart(const uint8_t* p, size_t n, RunStart* s) {
  // After a false return *s may be partly filled and must not be used.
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
  // The cast brings the sign back: -20 is stored as 0xFFEC.
  s->from_level = static_cast<int16_t>(Get16(p + 14));
  s->to_level = static_cast<int16_t>(Get16(p + 16));
  s->days = static_cast<int16_t>(Get16(p + 18));
  s->level = static_cast<int16_t>(Get16(p + 20));
  s->restores = Get32(p + 22);
  return s->serial != 0;
}

bool DecodeEnd(const uint8_t* p, size_t n, uint16_t version, RunEndFrame* end) {
  // Version 2 holds the end frames it copied from version 1 too.
  const bool counted = n == kRunEndSize && version == kJournalVersion;
  // The length is tested first, so p[0] is read only where there is a payload. Twelve bytes pass
  // in version 2 only, eight in either.
  if ((n != kUnnamedRunEndSize && !counted) || p[0] < 1 || p[0] > 3) {
    return false;
  }
  end->end = static_cast<RunEnd>(p[0]);
  end->changed = Get32(p + 4);
  end->counted = counted;
  end->entries = end->counted ? Get32(p + 8) : 0;
  return true;
}

bool DecodeChanges(FrameType type, const uint8_t* p, size_t n, uint32_t* count,
                   std::vector<JournalEntry>* entries) {
  // On false, *count may be set and *entries may hold the entries read before the damage; neither
  // stands for a valid frame.
  if (n < 4) return false;
  *count = Get32(p);
  // The count first: it bounds the walk, and a count no length could
  // hold is damage however the bytes after it read.
  if (*count > kMaxFrameEntries || uint64_t{*count} * kEntrySize > n - 4) {
    return false;
  }
  const bool named = type == FrameType::kNamedChanges;
  size_t at = 4;
  for (uint32_t i = 0; i < *count; ++i) {
    // The bound above allowed for no names, so earlier names may have used up the room. `at` never
    // passes n, so the subtraction cannot wrap.
    if (n - at < kEntrySize) return false;
    JournalEntry e = EntryHead(p + at);
    if (e.index > kMaxRecordIndex) return false;
    if (named) {
      e.name.held = true;
      e.name.length_byte = p[at + 22];
      // At most 125 for any length byte, so the copy below fits `bytes`.
      e.name.size = static_cast<uint8_t>(EntryNameSize(e.name.length_byte));
      if (p[at + 23] != 0 || n - at - kEntrySize < e.name.size) return false;
      std::memcpy(e.name.bytes.data(), p + at + kEntrySize, e.name.size);
      at += kEntrySize + e.name.size;
    } else {
      at += kEntrySize;
    }
    if (entries != nullptr) entries->push_back(e);
  }
  // Bytes left over are damage too, such as an entry behind a count of 0.
  return at == n;
}

void SetEntryName(const UserRecord& r, JournalEntry* e) {
  EntryName& name = e->name;
  name.held = true;
  name.length_byte = r.bytes[kNameLengthOffset];
  const size_t size = EntryNameSize(name.length_byte);
  name.size = static_cast<uint8_t>(size);
  // Offsets 1 to 113, then from 116 on: copied whole, whatever the size,
  // as copies of a known size are a few moves and the bytes past the size
  // are never read.
  constexpr size_t kBeforeLevel = kSecurityLevelOffset - 1;
  static_assert(kSecurityLevelOffset + 2 +
                    (kMaxEntryNameBytes - kBeforeLevel) <=
                kUserRecordSize);
  // Offsets 1 to 113 become bytes 0 to 112, and offsets 116 to 127 become bytes 113 to 124.
  std::memcpy(name.bytes.data(), &r.bytes[kNameOffset], kBeforeLevel);
  std::memcpy(name.bytes.data() + kBeforeLevel,
              &r.bytes[kSecurityLevelOffset + 2],
              kMaxEntryNameBytes - kBeforeLevel);
}

bool HoldsName(const JournalEntry& e, const UserRecord& r) {
  const EntryName& name = e.name;
  if (!name.held) return true;
  if (r.bytes[kNameLengthOffset] != name.length_byte) return false;
  // A size of 118 is compared as 113 bytes before the level and 5 from offset 116 on; a size up to
  // 113 leaves the second compare no bytes, which counts as equal.
  const size_t before_level =
      std::min<size_t>(name.size, kSecurityLevelOffset - 1);
  return std::memcmp(name.bytes.data(), &r.bytes[kNameOffset], before_level) ==
             0 &&
         std::memcmp(name.bytes.data() + before_level,
                     &r.bytes[kSecurityLevelOffset + 2],
                     name.size - before_level) == 0;
}

JournalEntry ReversedEntry(const JournalEntry& e) {
  // The copy keeps the index, the fields and the name, which a run leaves alone. HoldsWhatRunFound
  // on the result tests the same as HoldsWhatRunLeft on `e`.
  JournalEntry back = e;
  back.old_level = e.new_level;
  back.old_stamp = e.new_stamp;
  back.new_level = e.old_level;
  back.new_stamp = e.old_stamp;
  return back;
}

}  // namespace kelvor
