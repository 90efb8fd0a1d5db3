// The undo journal, "KELVOR.UND" beside KELVOR.DAT: for every record a
// walking run changed, its number, the name it held and the fields it
// changed as they were and as they were written, so that a wrong night can
// be taken back, and only from the user it was done to.
//
// Little-endian throughout. The file begins with an 8-byte header, the
// magic bytes "KVUN" and a 16-bit version (2; 1 for the journals written
// before entries held the name) and 16 zero bits, and goes on with frames:
//
//   u16 type, u16 0, u32 payload length, the payload, u32 CRC-32
//   (IEEE, as zlib's) of the 8 bytes in front of the payload and the
//   payload.
//
// A run is a start frame, changes frames, and an end frame once it ended:
//   start (1), 28 bytes: u32 serial (the run's number), u8 kind, u8 0,
//     u16 year, u8 month, day, hour, minute, second, u8 0, i16 from level,
//     i16 to level, i16 days, i16 level, u32 serial of the run it
//     restores, u16 0.
//   named changes (4), version 2 only: u32 count, then count entries, each
//     u64 record index (from 0), u16 fields (1 the level, 2 the stamp),
//     i16 level, u16 stamp time, u16 stamp date as they were, the same
//     three as written, u8 the name's length byte, u8 0, then the name's
//     bytes: as many as the length byte declares (none for 128-255), less
//     the two at offsets 114 and 115 of the record, where a long name runs
//     over the level. The run changes the level, so those two bytes are
//     not the name's to hold; every other byte of the name stays as it was
//     under the run, and is stored and compared.
//   changes (2), the entries of version 1: u32 count, then count entries
//     of 24 bytes, as the named ones without the name (the two bytes after
//     the stamp are 0). A journal of version 1 holds these; one of
//     version 2 only where it copied them from one of version 1.
//   end (3): u8 how (1 done, 2 stopped, 3 failed), u8 0, u16 0, u32
//     records changed, and in version 2, u32 entries the run wrote (12
//     bytes; 8 in version 1, and in version 2 where copied from it).
// A writer never puts more than kMaxFrameEntries entries into one frame.
// A run without its end was cut short. A last frame that the file does not
// hold whole is a write cut short and is not part of the journal; anything
// else that does not read is damage.
#ifndef KELVOR_JOURNAL_JOURNAL_FORMAT_H_
#define KELVOR_JOURNAL_JOURNAL_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/env.h"
#include "userfile/user_record.h"

namespace kelvor {

constexpr const char kJournalFileName[] = "KELVOR.UND";
// Where a shortened journal is written before it is renamed into place.
constexpr const char kJournalTempName[] = "KELVOR.UNT";
// The runs that changed records a journal keeps.
constexpr int kJournalRuns = 8;

constexpr uint8_t kJournalMagic[4] = {'K', 'V', 'U', 'N'};
constexpr uint16_t kJournalVersion = 2;
// Entries without the name; still read, never written but by tests.
constexpr uint16_t kUnnamedJournalVersion = 1;
constexpr size_t kJournalHeaderSize = 8;
constexpr size_t kFrameHeadSize = 8;
constexpr size_t kFrameTailSize = 4;
constexpr size_t kRunStartSize = 28;
constexpr size_t kEntrySize = 24;  // without the name's bytes
constexpr size_t kUnnamedRunEndSize = 8;
constexpr size_t kRunEndSize = 12;
// The name bytes a record can hold that no run changes: offsets 1 to 127,
// less the level's two.
constexpr size_t kMaxEntryNameBytes = kMaxNameLength - 2;
constexpr size_t kMaxNamedEntrySize = kEntrySize + kMaxEntryNameBytes;
// The most entries one frame holds: a longer batch is written as several
// frames, so that a length past this bound is damage, not a write cut
// short. (The writers of version 1 put at most a block's 832 in one.)
constexpr size_t kMaxFrameEntries = 4096;
constexpr uint32_t kMaxFramePayload =
    static_cast<uint32_t>(4 + kMaxFrameEntries * kMaxNamedEntrySize);
// The last record whose every byte a file offset can reach: an index past
// it is no record of any user file.
constexpr uint64_t kMaxRecordIndex =
    static_cast<uint64_t>(INT64_MAX) / kUserRecordSize - 1;

enum class FrameType : uint16_t {
  kStart = 1,
  kChanges = 2,
  kEnd = 3,
  kNamedChanges = 4
};

enum class RunKind : uint8_t { kNight = 1, kUtility = 2, kUndo = 3 };
enum class RunEnd : uint8_t {
  kUnfinished = 0,
  kDone = 1,
  kStopped = 2,
  kFailed = 3
};

// "night", "utility", "undo"; "done", "stopped", "failed", "unfinished".
const char* RunKindName(RunKind kind);
const char* RunEndName(RunEnd end);

struct RunStart {
  uint32_t serial = 0;  // the run's number: from 1, never given twice
  RunKind kind = RunKind::kNight;
  ClockReading started;    // the date and time the run read at its start
  int16_t from_level = 0;  // a night's three numbers
  int16_t to_level = 0;
  int16_t days = 0;
  int16_t level = 0;      // the utility's
  uint32_t restores = 0;  // an undo's: the serial of the run it took back
};

// The fields an entry holds.
constexpr uint16_t kLevelField = 1;
constexpr uint16_t kStampField = 2;

// The name a record held, as an entry keeps it: its length byte and the
// bytes of the name that a run leaves alone.
struct EntryName {
  // The bytes past `size` are left as they are: an entry is made for every
  // change a run makes, and clearing all 125 of them each time cost more
  // than the rest of making it.
  EntryName() {}
  bool held = false;  // false: an entry of version 1, without the name
  uint8_t length_byte = 0;
  uint8_t size = 0;  // of `bytes` in use
  std::array<uint8_t, kMaxEntryNameBytes> bytes;
};

// One changed record: the name it held, the fields a run set, as they were
// and as written.
struct JournalEntry {
  // Made, not cleared whole (see EntryName).
  JournalEntry() {}
  uint64_t index = 0;
  uint16_t fields = 0;
  int16_t old_level = 0;
  DateStamp old_stamp;
  int16_t new_level = 0;
  DateStamp new_stamp;
  EntryName name;
};

// How many name bytes an entry stores for a name length byte.
inline size_t EntryNameSize(uint8_t length_byte) {
  const size_t declared = static_cast<int8_t>(length_byte) > 0
                              ? static_cast<size_t>(length_byte)
                              : 0;
  // The record's name bytes run from offset 1 to `declared`; the level
  // stands at 114 and 115.
  const size_t over_level = declared >= kSecurityLevelOffset + 1u
                                ? 2
                                : (declared == kSecurityLevelOffset ? 1 : 0);
  return declared - over_level;
}

// Fills e->name from the record: every caller that makes an entry from a
// record it is about to change.
void SetEntryName(const UserRecord& r, JournalEntry* e);

inline bool SameName(const EntryName& a, const EntryName& b) {
  return a.held == b.held && a.length_byte == b.length_byte &&
         a.size == b.size &&
         std::memcmp(a.bytes.data(), b.bytes.data(), a.size) == 0;
}

// The record still holds the entry's name (always, for an entry without).
bool HoldsName(const JournalEntry& e, const UserRecord& r);

// The record holds the entry's name, and `level` and `stamp` in the
// entry's fields.
inline bool HoldsFields(const JournalEntry& e, const UserRecord& r,
                        int16_t level, DateStamp stamp) {
  if ((e.fields & kLevelField) != 0 && SecurityLevel(r) != level) return false;
  if ((e.fields & kStampField) != 0) {
    const DateStamp s = GetStamp(r);
    if (s.time != stamp.time || s.date != stamp.date) return false;
  }
  return HoldsName(e, r);
}
// The record holds what the run left in it; what it found there.
inline bool HoldsWhatRunLeft(const JournalEntry& e, const UserRecord& r) {
  return HoldsFields(e, r, e.new_level, e.new_stamp);
}
inline bool HoldsWhatRunFound(const JournalEntry& e, const UserRecord& r) {
  return HoldsFields(e, r, e.old_level, e.old_stamp);
}

inline bool SameEntry(const JournalEntry& a, const JournalEntry& b) {
  return a.index == b.index && a.fields == b.fields &&
         a.old_level == b.old_level && a.old_stamp.time == b.old_stamp.time &&
         a.old_stamp.date == b.old_stamp.date && a.new_level == b.new_level &&
         a.new_stamp.time == b.new_stamp.time &&
         a.new_stamp.date == b.new_stamp.date && SameName(a.name, b.name);
}

// The entry that takes `e` back: what the run wrote becomes what was.
JournalEntry ReversedEntry(const JournalEntry& e);

uint32_t Crc32(const uint8_t* bytes, size_t n, uint32_t crc = 0);

// Each appends its bytes to *out. A batch of more than kMaxFrameEntries
// entries becomes several frames.
void AppendJournalHeader(std::string* out, uint16_t version = kJournalVersion);
void AppendStartFrame(std::string* out, const RunStart& start);
void AppendChangesFrame(std::string* out, std::span<const JournalEntry> e);
void AppendEndFrame(std::string* out, RunEnd end, uint32_t changed,
                    uint32_t entries);
// The frames of a journal of version 1, for tests that make old journals.
void AppendUnnamedChangesFrame(std::string* out,
                               std::span<const JournalEntry> e);
void AppendUnnamedEndFrame(std::string* out, RunEnd end, uint32_t changed);

// Payload decoders; false where the payload is not of the type's form.
bool DecodeStart(const uint8_t* p, size_t n, RunStart* start);
struct RunEndFrame {
  RunEnd end = RunEnd::kUnfinished;
  uint32_t changed = 0;
  bool counted = false;  // version 2: `entries` holds the entries written
  uint32_t entries = 0;
};
bool DecodeEnd(const uint8_t* p, size_t n, uint16_t version, RunEndFrame* end);
// A changes payload of `type` (kChanges or kNamedChanges): false where its
// count disagrees with its length or an entry is of no record (an index
// past kMaxRecordIndex). The entries are appended to *entries where it is
// given.
bool DecodeChanges(FrameType type, const uint8_t* p, size_t n, uint32_t* count,
                   std::vector<JournalEntry>* entries);

}  // namespace kelvor

#endif  // KELVOR_JOURNAL_JOURNAL_FORMAT_H_
