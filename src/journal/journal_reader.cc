#include "journal/journal_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kelvor {
namespace {

// The file read front to back in large pieces: a journal of 8 heavy
// nights holds some ten thousand frames, and a read for each would cost
// the night that reads it more than its own journal writes.
class Chunks {
 public:
  Chunks(File& file, uint64_t size) : file_(file), size_(size) {}

  // Points *p at the n bytes at `offset`; *whole is false where the file
  // ends first.
  IoStatus Get(uint64_t offset, size_t n, const uint8_t** p, bool* whole) {
    if (offset < start_ || offset + n > start_ + held_) {
      const uint64_t rest = offset < size_ ? size_ - offset : 0;
      buffer_.resize(std::max<size_t>(n, std::min<uint64_t>(kChunk, rest)));
      size_t got = 0;
      IoStatus s = file_.ReadAt(offset, buffer_.data(), buffer_.size(), &got);
      if (!s.ok()) {
        *whole = false;
        return s;
      }
      start_ = offset;
      held_ = got;
    }
    *whole = offset + n <= start_ + held_;
    *p = buffer_.data() + (offset - start_);
    return IoStatus::Ok();
  }

 private:
  static constexpr size_t kChunk = 1 << 20;
  File& file_;
  uint64_t size_;  // as the file was when reading began
  std::vector<uint8_t> buffer_;
  uint64_t start_ = 0;
  size_t held_ = 0;
};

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

  Chunks chunks(*file, size);
  const uint8_t* header = nullptr;
  bool whole = false;
  if (s = chunks.Get(0, kJournalHeaderSize, &header, &whole); !s.ok()) {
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

  uint64_t at = kJournalHeaderSize;
  j->good_bytes = at;
  while (at < size) {
    const uint8_t* head = nullptr;
    if (s = chunks.Get(at, kFrameHeadSize, &head, &whole); !s.ok()) return s;
    if (!whole) break;  // a write cut short
    const uint16_t type = static_cast<uint16_t>(head[0] | (head[1] << 8));
    const uint32_t length = Get32(head + 4);
    if (head[2] != 0 || head[3] != 0 || length > kMaxFramePayload) {
      *damage = At("a frame of no known form", at);
      return IoStatus::Ok();
    }
    // A frame the file does not hold whole: the last write, cut short.
    if (at + kFrameHeadSize + length + kFrameTailSize > size) break;
    const uint8_t* frame = nullptr;
    if (s = chunks.Get(at, kFrameHeadSize + length + kFrameTailSize, &frame,
                       &whole);
        !s.ok()) {
      return s;
    }
    if (!whole) break;  // a write cut short
    const uint8_t* payload = frame + kFrameHeadSize;
    if (Crc32(frame, kFrameHeadSize + length) != Get32(payload + length)) {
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
