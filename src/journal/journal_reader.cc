#include "journal/journal_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kelvor {
namespace {

// Reads n bytes at `offset`; *whole is false where the file ends first.
IoStatus ReadExactly(File& file, uint64_t offset, void* buf, size_t n,
                     bool* whole) {
  size_t got = 0;
  IoStatus s = file.ReadAt(offset, buf, n, &got);
  *whole = s.ok() && got == n;
  return s;
}

std::string At(const char* what, uint64_t offset) {
  char text[96];
  std::snprintf(text, sizeof text, "%s at byte %llu", what,
                static_cast<unsigned long long>(offset));
  return text;
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
         (uint32_t{p[3]} << 24);
}

}  // namespace

IoStatus ReadJournal(Env& env, const std::string& name, uint32_t keep_serial,
                     Journal* j, std::string* damage) {
  *j = Journal{};
  damage->clear();
  std::unique_ptr<File> file;
  IoStatus s = env.Open(name, OpenMode::kRead, &file);
  if (!s.ok()) return s.error() == ENOENT ? IoStatus::Ok() : s;
  j->exists = true;
  uint64_t size = 0;
  if (s = file->Size(&size); !s.ok()) return s;

  uint8_t header[kJournalHeaderSize];
  bool whole = false;
  if (s = ReadExactly(*file, 0, header, sizeof header, &whole); !s.ok()) {
    return s;
  }
  if (!whole || std::memcmp(header, kJournalMagic, 4) != 0) {
    *damage = "not an undo journal";
    return IoStatus::Ok();
  }
  const unsigned version = header[4] | (header[5] << 8);
  if (version != kJournalVersion || header[6] != 0 || header[7] != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "an undo journal of version %u", version);
    *damage = text;
    return IoStatus::Ok();
  }

  std::vector<uint8_t> frame;
  uint64_t at = kJournalHeaderSize;
  j->good_bytes = at;
  while (at < size) {
    uint8_t head[kFrameHeadSize];
    if (s = ReadExactly(*file, at, head, sizeof head, &whole); !s.ok()) {
      return s;
    }
    if (!whole) break;  // a write cut short
    const uint16_t type = static_cast<uint16_t>(head[0] | (head[1] << 8));
    const uint32_t length = Get32(head + 4);
    if (head[2] != 0 || head[3] != 0 || length > kMaxFramePayload) {
      *damage = At("a frame of no known form", at);
      return IoStatus::Ok();
    }
    frame.resize(kFrameHeadSize + length + kFrameTailSize);
    std::memcpy(frame.data(), head, sizeof head);
    if (s = ReadExactly(*file, at + kFrameHeadSize,
                        frame.data() + kFrameHeadSize, length + kFrameTailSize,
                        &whole);
        !s.ok()) {
      return s;
    }
    if (!whole) break;  // a write cut short
    const uint8_t* payload = frame.data() + kFrameHeadSize;
    if (Crc32(frame.data(), kFrameHeadSize + length) !=
        Get32(payload + length)) {
      *damage = At("a frame that fails its check", at);
      return IoStatus::Ok();
    }
    JournalRun* run = j->runs.empty() ? nullptr : &j->runs.back();
    // Changes and an end belong to a run begun and not yet ended.
    const bool open_run = run != nullptr && run->end == RunEnd::kUnfinished;
    bool fits = false;
    switch (static_cast<FrameType>(type)) {
      case FrameType::kStart: {
        JournalRun next;
        next.offset = at;
        fits = DecodeStart(payload, length, &next.start) &&
               next.start.serial > j->last_serial;
        if (fits) {
          j->last_serial = next.start.serial;
          j->runs.push_back(std::move(next));
        }
        break;
      }
      case FrameType::kChanges: {
        const uint32_t count = length >= 4 ? Get32(payload) : 0;
        fits = open_run && length >= 4 &&
               uint64_t{count} * kEntrySize == length - 4;
        if (!fits) break;
        run->entry_count += count;
        if (run->start.serial == keep_serial) {
          for (uint32_t i = 0; i < count; ++i) {
            run->entries.push_back(DecodeEntry(payload + 4 + i * kEntrySize));
          }
        }
        break;
      }
      case FrameType::kEnd: {
        uint32_t changed = 0;
        RunEnd end = RunEnd::kUnfinished;
        fits = open_run && DecodeEnd(payload, length, &end, &changed);
        if (fits) run->end = end;
        break;
      }
    }
    if (!fits) {
      *damage = At("a frame out of place", at);
      return IoStatus::Ok();
    }
    at += kFrameHeadSize + length + kFrameTailSize;
    j->good_bytes = at;
  }
  j->torn = j->good_bytes < size;
  return IoStatus::Ok();
}

}  // namespace kelvor
