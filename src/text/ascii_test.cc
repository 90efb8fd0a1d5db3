#include "text/ascii.h"

#include "gtest/gtest.h"

namespace kelvor {
namespace {

TEST(AsciiTest, OnlyTheLatinLettersHaveCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"config", "CONFIG", true},
      {"Utility", "UTILITY", true},
      {"kelvor.dat", "KELVOR.DAT", true},
      {"CONFIG", "CONFIGS", false},
      {"", "", true},
      {"@[`{", "@[`{", true},
      {"@", "`", false},
      {"[", "{", false},        // one bit apart
      {"\xC9", "\xE9", false},  // Latin-1 É and é are bytes, not letters
  };
  for (const auto& k : cases) {
    EXPECT_EQ(SameIgnoringAsciiCase(k.a, k.b), k.same) << k.a << " " << k.b;
  }
}

}  // namespace
}  // namespace kelvor
