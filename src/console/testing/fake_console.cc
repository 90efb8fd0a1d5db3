/*
 * Plays scripted key codes to the code under test and reads cells back from a Screen for
 * comparison.
 */
#include "console/testing/fake_console.h"

namespace kelvor {

ScriptedKeys ScriptedKeys::FromText(const std::string& text) {
  std::vector<int> codes;
  // Through unsigned char, bytes from 0x80 up become codes 128 to 255, not negative ones.
  for (unsigned char ch : text) codes.push_back(ch);
  return ScriptedKeys(std::move(codes));
}

int ScriptedKeys::ReadKey() {
  if (next_ < codes_.size()) return codes_[next_++];
  ++reads_past_end_;
  return kNoKey;
}

void ScriptedKeys::Add(std::vector<int> codes) {
  codes_.insert(codes_.end(), codes.begin(), codes.end());
}

std::string RowText(const Screen& s, int row, int column, int width) {
  std::string out;
  // Columns count from 1, and a run over the right edge gives a shorter text.
  for (int c = column; c < column + width && c <= kColumns; ++c) {
    out.push_back(static_cast<char>(s.At(c, row).ch));
  }
  return out;
}

bool RunHasAttr(const Screen& s, int row, int column, int width, uint8_t attr) {
  for (int c = column; c < column + width; ++c) {
    if (s.At(c, row).attr != attr) return false;
  }
  return true;
}

}  // namespace kelvor
