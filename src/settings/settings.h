// The program's four settings, kept in "KELVOR.DAT" as one 56-byte record
// stored exactly as held in memory, little-endian.
#ifndef KELVOR_SETTINGS_SETTINGS_H_
#define KELVOR_SETTINGS_SETTINGS_H_

#include <array>
#include <cstdint>
#include <string>

#include "host/env.h"

namespace kelvor {

constexpr int kSettingsSize = 56;
constexpr int kLogPathSize = 50;
// The three switches: a shorter file holds no settings at all.
constexpr int kSettingsFlagsSize = 6;
constexpr const char kSettingsFileName[] = "KELVOR.DAT";
constexpr const char kDefaultLogPath[] = "C:\\SF\\WORK\\KELVOR.LOG";

struct SettingsRecord {
  // Offsets 0, 2, 4: any non-zero value counts as on.
  uint16_t replace_stamp = 0;
  uint16_t direct_screen_writes = 0;
  uint16_t log_changes = 0;
  // Offset 6: text ended by a zero byte; the bytes behind it are kept as
  // they stand. All 50 bytes without a zero byte are taken as the path.
  std::array<uint8_t, kLogPathSize> log_path{};
};

std::array<uint8_t, kSettingsSize> EncodeSettings(const SettingsRecord& s);
// Fills the first n bytes' worth of fields from `bytes`; the rest of the
// record keeps what it held, as a short file leaves it.
void DecodeSettings(const uint8_t* bytes, size_t n, SettingsRecord* s);

// "holds no settings (N bytes)" for a file of n bytes, n below
// kSettingsFlagsSize: the night's refusal of it.
const char* HoldsNoSettings(size_t n);

// The log path as text, read no further than its 50 bytes.
std::string LogPathText(const SettingsRecord& s);
// Stores `path` (at most 49 bytes kept) and its zero byte; the bytes behind
// the zero byte keep what they held.
void SetLogPath(SettingsRecord* s, const std::string& path);

// The record a missing "KELVOR.DAT" is created with.
SettingsRecord DefaultSettings();

// Reads "KELVOR.DAT" into *s, creating it with the defaults when it is
// missing (*s then holds them even when they could not be written; the
// file is made whole or not at all). The failed call when the file exists
// but cannot be opened or read, holds fewer bytes than the three switches
// ("holds no settings (N bytes)"), or could not be created with the
// defaults: *s then keeps what the file gave, if anything, and a file that
// exists is left as it is.
IoStatus LoadSettings(Env& env, SettingsRecord* s);
// Reads "KELVOR.DAT" into *s for a reader that must change nothing: the
// file is never created or written. A file that is not there gives the
// defaults and *found false; one that exists and cannot be opened or read
// is an error, and *s is then as it was.
IoStatus ReadSettings(Env& env, SettingsRecord* s, bool* found);
// Replaces the file's contents with *s: the record is written over the
// file in place, and only then is what stood behind it cut; a missing file
// is made whole as at start. The failed call when it could not be written.
IoStatus SaveSettings(Env& env, const SettingsRecord& s);

}  // namespace kelvor

#endif  // KELVOR_SETTINGS_SETTINGS_H_
