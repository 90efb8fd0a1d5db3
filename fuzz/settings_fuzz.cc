// Any bytes as "KELVOR.DAT": loading never reads past the record, and what is
// saved again holds exactly the bytes that were loaded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/testing/mem_env.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelvor::MemEnv env;
  env.SetFile("KELVOR.DAT",
              std::string(reinterpret_cast<const char*>(data), size));
  kelvor::SettingsRecord s;
  kelvor::LoadSettings(env, &s);
  if (kelvor::LogPathText(s).size() > kelvor::kLogPathSize) std::abort();
  if (!kelvor::SaveSettings(env, s).ok()) std::abort();
  const std::string* saved = env.GetFile("KELVOR.DAT");
  if (saved == nullptr || saved->size() != kelvor::kSettingsSize) std::abort();
  const size_t n = size < kelvor::kSettingsSize ? size : kelvor::kSettingsSize;
  if (std::memcmp(saved->data(), data, n) != 0) std::abort();
  return 0;
}
