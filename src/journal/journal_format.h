// The undo journal, "KELVOR.UND" beside KELVOR.DAT: for every record a
// walking run changed, its number and the fields it changed as they were
// and as they were written, so that a wrong night can be taken back.
//
// Little-endian throughout. The file begins with an 8-byte header, the
// magic bytes "KVUN" and a 16-bit version (1) and 16 zero bits, and goes on
// with frames:
//
//   u16 type, u16 0, u32 payload length, the payload, u32 CRC-32
//   (IEEE, as zlib's) of the 8 bytes in front of the payload and the
//   payload.
//
// A run is a start frame, change frames, and an end frame once it ended:
//   start (1), 28 bytes: u32 serial, u8 kind, u8 0, u16 year, u8 month,
//     day, hour, minute, second, u8 0, i16 from level, i16 to level,
//     i16 days, i16 level, u32 serial of the run it restores, u16 0.
//   changes (2): u32 count, then count entries of 24 bytes: u64 record
//     index (from 0), u16 fields (1 the level, 2 the stamp), i16 level,
//     u16 stamp time, u16 stamp date as they were, the same three as
//     written, u16 0.
//   end (3), 8 bytes: u8 how (1 done, 2 stopped, 3 failed), u8 0, u16 0,
//     u32 records changed.
// A run without its end was cut short. A last frame that the file does not
// hold whole is a write cut short and is not part of the journal.
#ifndef KELVOR_JOURNAL_JOURNAL_FORMAT_H_
#define KELVOR_JOURNAL_JOURNAL_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/env.h"
#include "userfile/user_record.h"

namespace kelvor {

constexpr const char kJournalFileName[] = "KELVOR.UND";
// Where a shortened journal is written before it is renamed into place.
constexpr const char kJournalTempName[] = "KELVOR.UNT";
// The runs that changed records a journal keeps.
constexpr int kJournalRuns = 8;

constexpr uint8_t kJournalMagic[4] = {'K', 'V', 'U', 'N'};
constexpr uint16_t kJournalVersion = 1;
constexpr size_t kJournalHeaderSize = 8;
constexpr size_t kFrameHeadSize = 8;
constexpr size_t kFrameTailSize = 4;
constexpr size_t kRunStartSize = 28;
constexpr size_t kEntrySize = 24;
constexpr size_t kRunEndSize = 8;
// No frame the programs write comes near it: a length past it is damage.
constexpr uint32_t kMaxFramePayload = 64u << 20;

enum class FrameType : uint16_t { kStart = 1, kChanges = 2, kEnd = 3 };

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
  uint32_t serial = 0;  // from 1, growing with every run the journal saw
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

// One changed record: the fields a run set, as they were and as written.
struct JournalEntry {
  uint64_t index = 0;
  uint16_t fields = 0;
  int16_t old_level = 0;
  DateStamp old_stamp;
  int16_t new_level = 0;
  DateStamp new_stamp;
};

// The record holds `level` and `stamp` in the entry's fields.
inline bool HoldsFields(const JournalEntry& e, const UserRecord& r,
                        int16_t level, DateStamp stamp) {
  if ((e.fields & kLevelField) != 0 && SecurityLevel(r) != level) return false;
  if ((e.fields & kStampField) != 0) {
    const DateStamp s = GetStamp(r);
    if (s.time != stamp.time || s.date != stamp.date) return false;
  }
  return true;
}

inline bool SameEntry(const JournalEntry& a, const JournalEntry& b) {
  return a.index == b.index && a.fields == b.fields &&
         a.old_level == b.old_level && a.old_stamp.time == b.old_stamp.time &&
         a.old_stamp.date == b.old_stamp.date && a.new_level == b.new_level &&
         a.new_stamp.time == b.new_stamp.time &&
         a.new_stamp.date == b.new_stamp.date;
}

uint32_t Crc32(const uint8_t* bytes, size_t n, uint32_t crc = 0);

// Each appends its bytes to *out.
void AppendJournalHeader(std::string* out);
void AppendStartFrame(std::string* out, const RunStart& start);
void AppendChangesFrame(std::string* out, std::span<const JournalEntry> e);
void AppendEndFrame(std::string* out, RunEnd end, uint32_t changed);

// Payload decoders; false where the payload is not of the type's form.
bool DecodeStart(const uint8_t* p, size_t n, RunStart* start);
bool DecodeEnd(const uint8_t* p, size_t n, RunEnd* end, uint32_t* changed);
// The entry at `p` (kEntrySize bytes).
JournalEntry DecodeEntry(const uint8_t* p);

}  // namespace kelvor

#endif  // KELVOR_JOURNAL_JOURNAL_FORMAT_H_
