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

// A payload length a writer of `version` gives a frame of `type`.
bool LengthFits(FrameType type, uint32_t length, uint16_t version) {
  switch (type) {
    case FrameType::kStart:
      return length == kRunStartSize;
    case FrameType::kEnd:
      // Version 2 holds the end frames it copied from version 1 too.
      return length == kUnnamedRunEndSize ||
             (length == kRunEndSize && version == kJournalVersion);
    case FrameType::kChanges:
      return length >= 4 && length <= 4 + kMaxFrameEntries * kEntrySize;
    case FrameType::kNamedChanges:
      return version == kJournalVersion && length >= 4 &&
             length <= kMaxFramePayload;
  }
  return false;
}

// Whether a frame of a known form that passes its check stands whole at
// `at`; its type and payload then in *type and *payload.
IoStatus WholeFrameAt(Chunks& chunks, uint64_t at, uint64_t size,
                      uint16_t version, bool* found, FrameType* type,
                      const uint8_t** payload) {
  *found = false;
  if (at + kFrameHeadSize + kFrameTailSize > size) return IoStatus::Ok();
  const uint8_t* head = nullptr;
  bool whole = false;
  IoStatus s = chunks.Get(at, kFrameHeadSize, &head, &whole);
  if (!s.ok() || !whole) return s;
  const auto t = static_cast<FrameType>(head[0] | (head[1] << 8));
  const uint32_t length = Get32(head + 4);
  if (head[2] != 0 || head[3] != 0 || !LengthFits(t, length, version) ||
      at + kFrameHeadSize + length + kFrameTailSize > size) {
    return IoStatus::Ok();
  }
  const uint8_t* frame = nullptr;
  s = chunks.Get(at, kFrameHeadSize + length + kFrameTailSize, &frame, &whole);
  if (!s.ok() || !whole) return s;
  *found = Crc32(frame, kFrameHeadSize + length) ==
           Get32(frame + kFrameHeadSize + length);
  *type = t;
  *payload = frame + kFrameHeadSize;
  return IoStatus::Ok();
}

// Whether a whole frame stands anywhere from `from` to the end.
IoStatus FindFrame(Chunks& chunks, uint64_t from, uint64_t size,
                   uint16_t version, bool* found) {
  for (uint64_t at = from; at < size; ++at) {
    FrameType type = FrameType::kStart;
    const uint8_t* payload = nullptr;
    IoStatus s =
        WholeFrameAt(chunks, at, size, version, found, &type, &payload);
    if (!s.ok() || *found) return s;
  }
  *found = false;
  return IoStatus::Ok();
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
  if ((version != kJournalVersion && version != kUnnamedJournalVersion) ||
      header[6] != 0 || header[7] != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "an undo journal of version %u", version);
    *damage = text;
    return IoStatus::Ok();
  }
  j->version = static_cast<uint16_t>(version);

  uint64_t at = kJournalHeaderSize;
  j->good_bytes = at;
  while (at < size) {
    const uint8_t* head = nullptr;
    if (s = chunks.Get(at, kFrameHeadSize, &head, &whole); !s.ok()) return s;
    if (!whole) break;  // a write cut short in its first bytes
    const uint16_t type = static_cast<uint16_t>(head[0] | (head[1] << 8));
    const uint32_t length = Get32(head + 4);
    // Even a frame cut short must be one a writer makes: a length no
    // writer gives is a damaged length, and taking it for a cut would drop
    // every run behind it.
    if (head[2] != 0 || head[3] != 0 ||
        !LengthFits(static_cast<FrameType>(type), length, j->version)) {
      *damage = At("a frame of no known form", at);
      return IoStatus::Ok();
    }
    // A frame the file does not hold whole: the last write, cut short,
    // unless a whole frame stands in what is left, which no cut leaves (a
    // damaged length reaching past the end does).
    if (at + kFrameHeadSize + length + kFrameTailSize > size) {
      bool found = false;
      if (s = FindFrame(chunks, at + 1, size, j->version, &found); !s.ok()) {
        return s;
      }
      if (found) {
        *damage = At("a frame whose length runs past the end", at);
        return IoStatus::Ok();
      }
      break;
    }
    const uint8_t* frame = nullptr;
    if (s = chunks.Get(at, kFrameHeadSize + length + kFrameTailSize, &frame,
                       &whole);
        !s.ok()) {
      return s;
    }
    if (!whole) {
      // The file was cut while it was read.
      *damage = At("a frame cut short", at);
      return IoStatus::Ok();
    }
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
      case FrameType::kChanges:
      case FrameType::kNamedChanges: {
        if (!open_run) break;
        uint32_t count = 0;
        fits = DecodeChanges(
            static_cast<FrameType>(type), payload, length, &count,
            run->start.serial == keep_serial ? &run->entries : nullptr);
        if (fits) run->entry_count += count;
        break;
      }
      case FrameType::kEnd: {
        RunEndFrame end;
        fits = open_run && DecodeEnd(payload, length, j->version, &end);
        if (fits) {
          run->end = end.end;
          run->changed = end.changed;
          run->end_counts_entries = end.counted;
          run->ended_entries = end.entries;
        }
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

class RunEntryReader::Frames {
 public:
  Frames(std::unique_ptr<File> file, uint64_t size, uint16_t version,
         uint64_t at, uint32_t serial)
      : file_(std::move(file)),
        chunks_(*file_, size),
        size_(size),
        version_(version),
        at_(at),
        serial_(serial) {}

  IoStatus Next(std::vector<JournalEntry>* entries) {
    entries->clear();
    while (!ended_) {
      bool found = false;
      FrameType type = FrameType::kStart;
      const uint8_t* payload = nullptr;
      IoStatus s =
          WholeFrameAt(chunks_, at_, size_, version_, &found, &type, &payload);
      if (!s.ok()) return s;
      if (!found) {
        // The file's end, or what the first read took for a write cut
        // short: an unfinished run ends there.
        if (!started_) return Changed();
        break;
      }
      const uint8_t* head = nullptr;
      bool whole = false;
      if (s = chunks_.Get(at_, kFrameHeadSize, &head, &whole); !s.ok()) {
        return s;
      }
      const uint32_t length = Get32(head + 4);
      if (type == FrameType::kStart) {
        RunStart start;
        if (started_) break;  // the next run's
        if (!DecodeStart(payload, length, &start) || start.serial != serial_) {
          return Changed();
        }
        started_ = true;
      } else if (!started_) {
        return Changed();
      } else if (type == FrameType::kEnd) {
        break;
      } else {
        // `payload` may move with the next read of the chunks: decode now.
        uint32_t count = 0;
        if (!DecodeChanges(type, payload, length, &count, entries)) {
          return Changed();
        }
        at_ += kFrameHeadSize + length + kFrameTailSize;
        if (!entries->empty()) return IoStatus::Ok();
        continue;
      }
      at_ += kFrameHeadSize + length + kFrameTailSize;
    }
    ended_ = true;
    return IoStatus::Ok();
  }

 private:
  static IoStatus Changed() {
    return IoStatus::Refused(EIO, "the journal changed while it was read", {});
  }

  std::unique_ptr<File> file_;
  Chunks chunks_;
  uint64_t size_;
  uint16_t version_;
  uint64_t at_;
  uint32_t serial_;
  bool started_ = false;
  bool ended_ = false;
};

RunEntryReader::RunEntryReader() = default;
RunEntryReader::~RunEntryReader() = default;

IoStatus RunEntryReader::Open(Env& env, const std::string& name,
                              const Journal& journal, const JournalRun& run) {
  frames_.reset();
  std::unique_ptr<File> file;
  IoStatus s = env.Open(name, OpenMode::kRead, &file);
  if (!s.ok()) return s;
  uint64_t size = 0;
  if (s = file->Size(&size); !s.ok()) return s;
  frames_ = std::make_unique<Frames>(std::move(file), size, journal.version,
                                     run.offset, run.start.serial);
  return IoStatus::Ok();
}

IoStatus RunEntryReader::Next(std::vector<JournalEntry>* entries) {
  if (frames_ == nullptr) {
    entries->clear();
    return IoStatus::Ok();
  }
  return frames_->Next(entries);
}

const JournalRun* FindRun(const Journal& journal, uint32_t serial) {
  for (const JournalRun& run : journal.runs) {
    if (run.start.serial == serial) return &run;
  }
  return nullptr;
}

IoStatus HighestSerialIn(Env& env, const std::string& name, uint32_t* highest) {
  *highest = 0;
  std::unique_ptr<File> file;
  IoStatus s = env.Open(name, OpenMode::kRead, &file);
  if (!s.ok()) return s.error() == ENOENT ? IoStatus::Ok() : s;
  uint64_t size = 0;
  if (s = file->Size(&size); !s.ok()) return s;
  // Every byte is tried as the first of a start frame: the frames before
  // one may be the damage.
  Chunks chunks(*file, size);
  for (uint64_t at = kJournalHeaderSize; at < size; ++at) {
    bool found = false;
    FrameType type = FrameType::kStart;
    const uint8_t* payload = nullptr;
    s = WholeFrameAt(chunks, at, size, kJournalVersion, &found, &type,
                     &payload);
    if (!s.ok()) return s;
    RunStart start;
    if (found && type == FrameType::kStart &&
        DecodeStart(payload, kRunStartSize, &start)) {
      *highest = std::max(*highest, start.serial);
    }
  }
  return IoStatus::Ok();
}

IoStatus NextSerial(uint32_t last, uint32_t* next) {
  if (last == UINT32_MAX) {
    return IoStatus::Refused(
        ERANGE, "the journal has given its last run number (keep it aside)",
        {});
  }
  *next = last + 1;
  return IoStatus::Ok();
}

}  // namespace kelvor
