#include "settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include "settings/settings_table.h"

namespace kelvor {
namespace {

uint16_t Word(const uint8_t* b) {
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void PutWord(uint8_t* b, uint16_t v) {
  b[0] = static_cast<uint8_t>(v & 0xFF);
  b[1] = static_cast<uint8_t>(v >> 8);
}

// The defaults over *s. Only the path and its zero byte are set: the bytes
// behind it keep what they held, as whenever a path is set, and a settings
// file made anew is written with them.
void PutDefaults(SettingsRecord* s) {
  for (const SwitchSetting& w : kSwitchSettings) s->*w.field = w.by_default;
  SetLogPath(s, kDefaultLogPath);
}

// Reads the open file into *s, as far as it goes. A read that fails is
// reported, with what it got kept for the modes that go on all the same;
// so is a file too short to hold even the switches.
IoStatus ReadStored(File& file, SettingsRecord* s) {
  uint8_t bytes[kSettingsSize];
  size_t got = 0;
  IoStatus read = file.ReadAt(0, bytes, sizeof bytes, &got);
  DecodeSettings(bytes, got, s);
  file.Close();
  if (read.ok() && got < kSettingsFlagsSize) {
    return IoStatus::Refused(ENODATA, HoldsNoSettings(got), {});
  }
  return read;
}

}  // namespace

const char* HoldsNoSettings(size_t n) {
  static const char* const kTexts[] = {
      "holds no settings (0 bytes)", "holds no settings (1 byte)",
      "holds no settings (2 bytes)", "holds no settings (3 bytes)",
      "holds no settings (4 bytes)", "holds no settings (5 bytes)"};
  static_assert(std::size(kTexts) == kSettingsFlagsSize);
  return kTexts[n];
}

std::array<uint8_t, kSettingsSize> EncodeSettings(const SettingsRecord& s) {
  std::array<uint8_t, kSettingsSize> b{};
  for (const SwitchSetting& w : kSwitchSettings) {
    PutWord(&b[w.offset], s.*w.field);
  }
  std::copy(s.log_path.begin(), s.log_path.end(), b.begin() + kLogPathOffset);
  return b;
}

void DecodeSettings(const uint8_t* bytes, size_t n, SettingsRecord* s) {
  // Work on the record's own bytes so that a short file changes exactly the
  // bytes it has, a flag's low byte included.
  std::array<uint8_t, kSettingsSize> b = EncodeSettings(*s);
  std::memcpy(b.data(), bytes, std::min<size_t>(n, kSettingsSize));
  for (const SwitchSetting& w : kSwitchSettings) {
    s->*w.field = Word(&b[w.offset]);
  }
  std::copy(b.begin() + kLogPathOffset, b.end(), s->log_path.begin());
}

std::string LogPathText(const SettingsRecord& s) {
  const auto end = std::find(s.log_path.begin(), s.log_path.end(), 0);
  return std::string(s.log_path.begin(), end);
}

void SetLogPath(SettingsRecord* s, const std::string& path) {
  const size_t n = std::min<size_t>(path.size(), kLogPathSize - 1);
  std::memcpy(s->log_path.data(), path.data(), n);
  s->log_path[n] = 0;
}

SettingsRecord DefaultSettings() {
  SettingsRecord s;
  PutDefaults(&s);
  return s;
}

IoStatus LoadSettings(Env& env, SettingsRecord* s) {
  const SettingsRecord before = *s;
  // A second round only for a file that another start created between our
  // open and our create: that one is read like any other.
  for (int round = 0;; ++round) {
    std::unique_ptr<File> file;
    IoStatus opened = env.Open(kSettingsFileName, OpenMode::kRead, &file);
    if (opened.ok()) return ReadStored(*file, s);
    // Only a file that is not there is made anew: one that failed to open
    // for any other reason still holds the sysop's settings.
    if (opened.error() != ENOENT || round > 0) return opened;
    PutDefaults(s);
    const auto bytes = EncodeSettings(*s);
    // Made whole or not at all: a file left short by a full disk would be
    // read next time as a record of zeros, switches off and no log.
    IoStatus made =
        env.CreateWhole(kSettingsFileName, bytes.data(), bytes.size());
    if (made.error() != EEXIST) return made;
    *s = before;
  }
}

IoStatus ReadSettings(Env& env, SettingsRecord* s, bool* found) {
  *found = false;
  std::unique_ptr<File> file;
  if (IoStatus opened = env.Open(kSettingsFileName, OpenMode::kRead, &file);
      !opened.ok()) {
    if (opened.error() != ENOENT) return opened;
    *s = DefaultSettings();
    return IoStatus::Ok();
  }
  uint8_t bytes[kSettingsSize];
  size_t got = 0;
  if (IoStatus read = file->ReadAt(0, bytes, sizeof bytes, &got); !read.ok()) {
    return read;
  }
  // As at start-up: a short file fills what it has of an all-zero record.
  SettingsRecord loaded;
  DecodeSettings(bytes, got, &loaded);
  *s = loaded;
  *found = true;
  return IoStatus::Ok();
}

IoStatus SaveSettings(Env& env, const SettingsRecord& s) {
  const auto bytes = EncodeSettings(s);
  for (int round = 0;; ++round) {
    std::unique_ptr<File> file;
    IoStatus opened =
        env.Open(kSettingsFileName, OpenMode::kReadWriteExisting, &file);
    if (!opened.ok()) {
      if (opened.error() != ENOENT || round > 0) return opened;
      IoStatus made =
          env.CreateWhole(kSettingsFileName, bytes.data(), bytes.size());
      if (made.error() != EEXIST) return made;
      continue;  // made meanwhile by another start: saved over as any other
    }
    // Written over the old bytes in place, the same file kept (the lock is
    // taken on it), and only a record written whole cuts what stood behind
    // it: a write that fails on a full disk never leaves the file shorter
    // than it was.
    IoStatus written = file->WriteAt(0, bytes.data(), bytes.size());
    if (written.ok()) written = file->Truncate(kSettingsSize);
    IoStatus closed = file->Close();
    return !written.ok() ? written : closed;
  }
}

}  // namespace kelvor
