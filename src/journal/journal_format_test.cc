/*
 * Holds the journal's format to fixed answers: whole frames against literal hex, payloads with
 * single bytes altered, name sizes around the level, and a known CRC. Entry gives the nameless
 * entry that the tests alter or give a name. As the frames are compared with literal bytes, a
 * change made alike in writer and decoder still fails here.
 */
#include "journal/journal_format.h"

#include <gtest/gtest.h>

#include <string>

#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, as a negative char would index in front of kDigits.
  for (unsigned char b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

JournalEntry Entry() {
  JournalEntry e;
  // A bit in each half, so that losing the upper 32 bits would show.
  e.index = (uint64_t{2} << 32) | 1;
  e.fields = kLevelField | kStampField;
  // Negative, to show that the sign survives: it is stored as ec ff.
  e.old_level = -20;
  e.old_stamp = {0xFFFF, 0x1A7F};
  e.new_level = 10;
  e.new_stamp = {0, 0};
  return e;
}

// Every field its own value, so that two swapped fields change the bytes;
// the CRCs are zlib's of the same bytes, reckoned apart from this code.
TEST(JournalFormatTest, EachFrameIsTheseBytes) {
  RunStart start;
  start.serial = 7;
  start.kind = RunKind::kUtility;
  start.started = ClockReading{2027, 1, 2, 4, 30, 59};
  start.from_level = -20;
  start.to_level = 10;
  start.days = 30;
  start.level = 255;
  start.restores = 5;
  JournalEntry named = Entry();
  // Filled by hand, without a record. The size must be what EntryNameSize gives for the length
  // byte, as the decoder derives it from there.
  named.name.held = true;
  named.name.length_byte = 2;
  named.name.size = 2;
  named.name.bytes[0] = 'A';
  named.name.bytes[1] = 'l';
  const JournalEntry entries[] = {Entry()};
  const JournalEntry named_entries[] = {named};

  std::string header, header1, start_frame, v1, v2, end, end1;
  AppendJournalHeader(&header);
  AppendJournalHeader(&header1, kUnnamedJournalVersion);
  AppendStartFrame(&start_frame, start);
  AppendUnnamedChangesFrame(&v1, entries);
  AppendChangesFrame(&v2, named_entries);
  AppendEndFrame(&end, RunEnd::kDone, 72, 74);
  AppendUnnamedEndFrame(&end1, RunEnd::kStopped, 72);
  EXPECT_EQ(Hex(header), "4b56554e02000000");
  EXPECT_EQ(Hex(header1), "4b56554e01000000");
  EXPECT_EQ(Hex(start_frame),
            "010000001c000000070000000200eb070102041e3b00ecff0a001e00ff00050000"
            "00000073b27d13");
  EXPECT_EQ(Hex(v1),
            "020000001c0000000100000001000000020000000300ecffffff7f1a0a000000"
            "00000000d0928cec");
  EXPECT_EQ(Hex(v2),
            "040000001e0000000100000001000000020000000300ecffffff7f1a0a000000"
            "00000200416c1af05b0b");
  EXPECT_EQ(Hex(end), "030000000c00000001000000480000004a000000e1282a92");
  EXPECT_EQ(Hex(end1), "03000000080000000200000048000000f6fefadf");

  // And they decode to what was put in.
  RunStart back;
  // The decoders take the payload alone, so the head's 8 bytes are stepped over here, and the
  // CRC's 4 are left off the changes frame below.
  ASSERT_TRUE(DecodeStart(
      reinterpret_cast<const uint8_t*>(start_frame.data()) + kFrameHeadSize,
      kRunStartSize, &back));
  EXPECT_EQ(back.serial, 7u);
  EXPECT_EQ(back.restores, 5u);
  EXPECT_EQ(back.level, 255);
  RunEndFrame e;
  ASSERT_TRUE(
      DecodeEnd(reinterpret_cast<const uint8_t*>(end.data()) + kFrameHeadSize,
                kRunEndSize, kJournalVersion, &e));
  EXPECT_EQ(e.changed, 72u);
  EXPECT_EQ(e.entries, 74u);
  std::vector<JournalEntry> decoded;
  uint32_t count = 0;
  ASSERT_TRUE(DecodeChanges(
      FrameType::kNamedChanges,
      reinterpret_cast<const uint8_t*>(v2.data()) + kFrameHeadSize,
      v2.size() - kFrameHeadSize - kFrameTailSize, &count, &decoded));
  ASSERT_EQ(decoded.size(), 1u);
  // Compares the two name bytes in use; those past the size were never set.
  EXPECT_TRUE(SameEntry(decoded[0], named));
}

TEST(JournalFormatTest, ChangesWhoseCountOrIndexDoesNotFitAreRefused) {
  const JournalEntry one[] = {Entry()};
  std::string v1;
  AppendUnnamedChangesFrame(&v1, one);
  // 28 bytes: the count and one entry of 24. With the CRC left out, a refusal can come only from
  // DecodeChanges itself.
  std::string payload =
      v1.substr(kFrameHeadSize, v1.size() - kFrameHeadSize - kFrameTailSize);
  auto decodes = [](FrameType type, const std::string& p) {
    uint32_t count = 0;
    return DecodeChanges(type, reinterpret_cast<const uint8_t*>(p.data()),
                         p.size(), &count, nullptr);
  };
  EXPECT_TRUE(decodes(FrameType::kChanges, payload));
  std::string two = payload;
  two[0] = 2;  // a count of 2, the length of 1
  // Two entries need 48 bytes, and 24 stand behind the count.
  EXPECT_FALSE(decodes(FrameType::kChanges, two));
  std::string none = payload;
  none[0] = 0;
  // A count of 0 passes the first bound and reads no entry; the 24 bytes left over refuse it.
  EXPECT_FALSE(decodes(FrameType::kChanges, none));
  std::string far = payload;
  // The 4 steps over the count, and 7 is the top byte of the little-endian index.
  far[4 + 7] = static_cast<char>(0x80);  // an index of 2^63 and more
  EXPECT_FALSE(decodes(FrameType::kChanges, far));
  // A named entry whose length byte declares more bytes than stand there.
  std::string named = payload;
  // Byte 22 of the entry is its length byte; the payload ends right after the entry's 24 bytes, so
  // none of the five is there.
  named[4 + 22] = 5;
  EXPECT_FALSE(decodes(FrameType::kNamedChanges, named));
}

TEST(JournalFormatTest, TheNameIsHeldLessTheLevelItRunsOver) {
  struct Case {
    int length_byte;
    size_t stored;
  };
  // The level stands at 114 and 115: a name ending at 114 loses one byte, a longer one two. From
  // 128 on the length byte is negative as a signed byte, and nothing is stored.
  const Case sizes[] = {{0, 0},     {1, 1},     {113, 113},
                        {114, 113}, {115, 113}, {116, 114},
                        {127, 125}, {128, 0},   {255, 0}};
  for (const Case& c : sizes) {
    EXPECT_EQ(EntryNameSize(static_cast<uint8_t>(c.length_byte)), c.stored)
        << c.length_byte;
  }

  UserRecord r = MakeUser("", 20, PackDate(1992, 1, 1));
  r.bytes[kNameLengthOffset] = 120;
  for (int i = 1; i <= 127; ++i)
    r.bytes[i] = static_cast<uint8_t>('a' + i % 26);
  // The loop above wrote over the level as well, so it is set again.
  SetSecurityLevel(&r, 20);
  JournalEntry e = Entry();
  SetEntryName(r, &e);
  // 113 bytes before the level and 5 after it, offsets 116 to 120.
  EXPECT_EQ(e.name.size, 118);
  UserRecord lowered = r;
  SetSecurityLevel(&lowered, 10);
  EXPECT_TRUE(HoldsName(e, lowered)) << "the level is not the name's";
  // The length byte, the first and last bytes before the level, the first one after it and the
  // last of the name.
  for (int at : {0, 1, 113, 116, 120}) {
    UserRecord other = r;
    other.bytes[at] ^= 1;
    EXPECT_FALSE(HoldsName(e, other)) << at;
  }
  UserRecord past = r;
  past.bytes[121] ^= 1;  // past the name
  EXPECT_TRUE(HoldsName(e, past));

  // A deleted user's slot given to a new user at the TO level with no
  // date: the level and the stamp are what the night left, the name is not.
  const UserRecord old_user = MakeUser("Old User", 20, PackDate(1992, 1, 1));
  // Keeps Entry's new level of 10 and zero new stamp, which `left` is brought to below.
  JournalEntry night = Entry();
  night.old_level = 20;
  night.old_stamp = GetStamp(old_user);
  SetEntryName(old_user, &night);
  UserRecord left = old_user;
  SetSecurityLevel(&left, 10);
  StampClear(&left);
  EXPECT_TRUE(HoldsWhatRunLeft(night, left));
  const UserRecord new_user = MakeUser("New User", 10, 0, 0);
  EXPECT_FALSE(HoldsWhatRunLeft(night, new_user));
  // Fails on the level already, 10 against the 20 the run found.
  EXPECT_FALSE(HoldsWhatRunFound(night, new_user));
  // Without the name (a journal of version 1) the slot passes.
  night.name = EntryName{};
  EXPECT_TRUE(HoldsWhatRunLeft(night, new_user));
}

TEST(JournalFormatTest, Crc32IsZlibs) {
  // Nine bytes take one round of the eight-byte loop and one step of the single-byte loop, so both
  // paths are tested.
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()),
            0xCBF43926u);
}

}  // namespace
}  // namespace kelvor
