#include "cli/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

// What a piece wrote at the start of `room`, up to `end`.
std::string Written(const char* room, const char* end) {
  return std::string(room, static_cast<size_t>(end - room));
}

std::string StampShown(DateStamp stamp) {
  char room[kStampTextSize];
  return Written(room, PutStamp(room, stamp));
}

// The record's name as ShownText shows its text, padded by characters.
std::string PaddedName(const UserRecord& r, int width) {
  char name[kMaxNameLength + 1];
  std::string shown = ShownText(std::string_view(name, NameText(r, name)));
  const int columns = ScreenColumns(shown);
  if (columns < width) shown.append(static_cast<size_t>(width - columns), ' ');
  return shown;
}

TEST(OutputTest, EveryByteShowsAsOneCharacterAndNoneAsAControl) {
  for (int b = 1; b < 256; ++b) {
    const std::string shown = ShownText(std::string(1, static_cast<char>(b)));
    int characters = 0;
    for (const char ch : shown) {
      const unsigned char u = static_cast<unsigned char>(ch);
      EXPECT_FALSE(u < 32 || u == 127) << b;
      if ((u & 0xC0) != 0x80) ++characters;
    }
    EXPECT_EQ(characters, 1) << b;
    if (b < 32 || b == 127) {
      EXPECT_EQ(shown, "?") << b;
    }
  }
  EXPECT_EQ(ShownText("Z\x82\xC9\xFE"), "Z\u00e9\u2554\u25a0");
}

TEST(OutputTest, StampsShowTheirFieldsAsStored) {
  // Month 13, hour 31, minute 63, 31 half-seconds: shown, not mended.
  EXPECT_EQ(StampShown(DateStamp{0xFFFF, (13 << 9) | (13 << 5) | 31}),
            "1993-13-31 31:63:62");
  EXPECT_EQ(StampShown(DateStamp{0x1234, (13 << 9) | (3 << 5)}), "");  // day 0
  EXPECT_EQ(StampShown(DateStamp{0, (13 << 9) | 1}), "");  // month 0
}

TEST(OutputTest, TextPadsByCharactersNotBytes) {
  char room[64];
  EXPECT_EQ(Written(room, PutText(room, "\u00e9t\u00e9", 5)),
            "\u00e9t\u00e9  ");
  EXPECT_EQ(Written(room, PutText(room, "toolong", 3)), "toolong");
  EXPECT_EQ(Written(room, PutText(room, "", 2)), "  ");
}

TEST(OutputTest, PiecesOfAnySizeArriveWholeAndInOrder) {
  std::string got;
  int writes = 0;
  Output out([&](const char* bytes, size_t n) {
    got.append(bytes, n);
    ++writes;
    return true;
  });
  std::string want;
  // Small pieces up to a flush, then one larger than the whole buffer,
  // then rows written in place.
  for (int i = 0; i < 5000; ++i) {
    const std::string piece = Decimal(i) + ",";
    out.Put(piece);
    want += piece;
  }
  const std::string big(200 * 1024, 'x');
  out.Put(big);
  want += big;
  for (int i = 0; i < 3000; ++i) {
    char* const start = out.Room(64);
    out.Commit(EndTableRow(start, PutRight(start, i, 8)));
    char line[16];
    std::snprintf(line, sizeof line, "%8d\n", i);
    want += line;
  }
  EXPECT_TRUE(out.Flush());
  EXPECT_EQ(got, want);
  EXPECT_LE(writes, 5);
}

TEST(OutputTest, JsonStringsReadBackAsTheyWere) {
  // Every byte below 0x80 (a name shows none of the controls, but a path
  // may), quotes and backslashes, and the glyphs of every byte above.
  std::string text;
  for (int b = 1; b < 128; ++b) text.push_back(static_cast<char>(b));
  for (int b = 128; b < 256; ++b) {
    text += ShownText(std::string(1, static_cast<char>(b)));
  }
  std::vector<char> room(JsonStringRoom(text.size()));
  const std::string json =
      Written(room.data(), PutJsonString(room.data(), text));
  EXPECT_EQ(nlohmann::json::parse(json), text);
}

TEST(OutputTest, HostTextStaysUtf8WhereItIsAndIsCodePage437Else) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/bbs/caf\u00E9/\u0436\u0443\u0440.log",
       "/bbs/caf\u00E9/\u0436\u0443\u0440.log"},
      {"/bbs/\x01tab\there\x7F", "/bbs/?tab?here?"},
      {"\U0001F600", "\U0001F600"},
      // Latin-1, a cut sequence, an overlong "/", a surrogate, beyond
      // U+10FFFF: not UTF-8, so every byte its code page 437 glyph.
      {"caf\xE9", "caf\u0398"},
      {"ab\xC3", "ab\u251C"},
      {"\xC0\xAF", "\u2514\u00BB"},
      {"\xED\xA0\x80", "\u03C6\u00E1\u00C7"},
      {"\xF4\x90\x80\x80", "\u2320\u00C9\u00C7\u00C7"},
      // UTF-8 for U+009B, a terminal's CSI: shown as its bytes' glyphs.
      {"\xC2\x9B[2J", "\u252C\u00A2[2J"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownHostText(c.text), c.shown);
}

// The cells written in place must be the plain padded texts, byte for
// byte, for every kind of name: each length, every byte value at every
// place of a chunk and of a short and a long name, a zero byte ending it
// early, a negative length byte.
TEST(OutputTest, CellsWrittenInPlaceAreThePaddedTexts) {
  auto check = [](const UserRecord& r) {
    for (const int width : {0, 35}) {
      char room[kShownNameRoom];
      EXPECT_EQ(Written(room, PutShownName(room, r, width)),
                PaddedName(r, width))
          << int{r.bytes[0]} << " " << width;
    }
  };
  for (int length = 0; length <= 255; ++length) {
    UserRecord r;
    r.bytes[kNameLengthOffset] = static_cast<uint8_t>(length);
    for (int i = 0; i < kMaxNameLength + 8; ++i) {
      r.bytes[kNameOffset + i] = static_cast<uint8_t>('a' + i % 26);
    }
    check(r);
  }
  for (const int length : {12, 40, 41}) {
    for (int b = 0; b < 256; ++b) {
      for (int at = 0; at < length; ++at) {
        UserRecord r;
        r.bytes[kNameLengthOffset] = static_cast<uint8_t>(length);
        for (int i = 0; i < length; ++i) r.bytes[kNameOffset + i] = 'N';
        r.bytes[kNameOffset + at] = static_cast<uint8_t>(b);
        check(r);
      }
    }
  }

  for (const int width : {1, 6, 8, 9, 12}) {
    for (const long long value :
         {0LL, 7LL, -7LL, 99LL, 100LL, -99999LL, -100000LL, 123456LL,
          99999999LL, 100000000LL, 999999999LL, -999999999LL, 1LL << 40}) {
      char room[64];
      char want[64];
      std::snprintf(want, sizeof want, "%*lld", width, value);
      EXPECT_EQ(Written(room, PutRight(room, value, width)), want)
          << value << " " << width;
      std::snprintf(want, sizeof want, "%lld", value);
      EXPECT_EQ(Written(room, PutDecimal(room, value)), want);
    }
  }
}

TEST(OutputTest, ATableCellCutsWhatIsWiderThanItsColumnsOnly) {
  struct Case {
    std::string name;  // code page 437
    std::string cell;  // in a column of 6
  } cases[] = {
      {"ANN", "ANN   "},
      {"SIXSIX", "SIXSIX"},
      {"SEVENTH", "SEVEN\u2026"},
      {"\xDB\xDB\xDB\xDB\xDB\xDB", "\u2588\u2588\u2588\u2588\u2588\u2588"},
      {"AB\xDB\xDB\xDB\xDB\xDB", "AB\u2588\u2588\u2588\u2026"},
      {"\x01\x02\x03\x04\x05\x06\x07", "?????\u2026"},
      {std::string("LONG\0HIDDEN TAIL", 16), "LONG  "},
  };
  for (const Case& c : cases) {
    char buf[kShownNameRoom];
    const UserRecord r = MakeUser(c.name, 20, 0);
    char* end = PutShownNameCut(buf, r, 6);
    EXPECT_EQ(std::string(buf, end), c.cell) << c.name;
    end = PutTextCut(buf, ShownText(c.name.substr(0, c.name.find('\0'))), 6);
    EXPECT_EQ(std::string(buf, end), c.cell) << c.name;
  }
}

}  // namespace
}  // namespace kelvor
