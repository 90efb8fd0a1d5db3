#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <set>

namespace kelvor {
namespace {

// Each switch of the table owns its word of the record and its menu key:
// a row that shared either would save over another or never be reached.
TEST(SettingsTableTest, EverySwitchHasAWordAndAKeyOfItsOwn) {
  std::set<char> keys;
  std::set<int> words;
  for (const SwitchSetting& w : kSwitchSettings) {
    EXPECT_TRUE(keys.insert(w.key).second) << w.key;
    EXPECT_TRUE(words.insert(w.offset).second) << w.offset;
    ASSERT_LE(w.offset + 2, kLogPathOffset);
    SettingsRecord s;
    s.*w.field = 0x1234;
    const auto b = EncodeSettings(s);
    EXPECT_EQ(b[w.offset], 0x34);
    EXPECT_EQ(b[w.offset + 1], 0x12);
    SettingsRecord back;
    DecodeSettings(b.data(), b.size(), &back);
    EXPECT_EQ(back.*w.field, 0x1234);
  }
  EXPECT_EQ(words.size() * 2, static_cast<size_t>(kSettingsFlagsSize));
}

}  // namespace
}  // namespace kelvor
