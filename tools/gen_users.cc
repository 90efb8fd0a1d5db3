// gen_users: writes a sample "SFUSERS.DAT" for tests, benchmarks and demos.
//
//   gen_users OUT COUNT SEED [--level=N] [--fraction=F] [--plain-names]
//                            [--bbs-levels] [--board]
//
// COUNT records of 315 bytes. A share F (default 0.1) of them hold security
// level N (default 20) with a subscription stamp that is not in the future
// for any date after 2021 (valid past dates, cleared stamps, day 0, month 0,
// months 13 to 15), so that "kelvor N N 0" lowers exactly those users. The
// others hold other levels and every kind of stamp, far-future ones too.
// Names come in every length, length bytes of 128 and more included; every
// other byte is random. With --plain-names every user has a first and a last
// name instead, as a real board's users do (for the demo, whose last screen
// shows a name). With --bbs-levels the others hold only levels a BBS gives
// (0 to 255), not the negative and out-of-range ones that test the program's
// bounds. Those odd stamps and levels are what the tests and the benchmark
// want, and their files must not change. --board gives what a sysop's file
// looks like instead, for the demo: plain names, the handful of levels a
// board uses (many new and validated users, a few co-sysops, one sysop),
// and stamps that are valid dates from 1985 to 2026 with valid times, or
// cleared for a non-subscriber; level N's share is the subscribers. The
// same arguments always give the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "userfile/user_record.h"

namespace {

struct Rng {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) {
    return static_cast<int>(Next() % static_cast<uint64_t>(n));
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
};

uint16_t PackDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) & 0x7F) * 512 +
                               (month & 0x0F) * 32 + (day & 0x1F));
}

// A stamp of one of the kinds the file can hold; `past_only` leaves out the
// ones that lie ahead of today.
uint16_t StampDate(Rng& rng, bool past_only) {
  const int kind = rng.Below(past_only ? 8 : 10);
  switch (kind) {
    case 0:
      return 0;  // cleared: a non-subscriber
    case 1:      // day 0, the other bits anything
      return static_cast<uint16_t>(rng.Next() & ~0x1Fu);
    case 2:  // month 0
      return static_cast<uint16_t>(rng.Next() & ~0x1E0u);
    case 3:  // months 13 to 15
      return PackDate(1980 + rng.Below(41), 13 + rng.Below(3),
                      1 + rng.Below(31));
    case 8:  // the near future
      return PackDate(2030 + rng.Below(60), 1 + rng.Below(12),
                      1 + rng.Below(28));
    case 9:  // far ahead: wraps in 16-bit day arithmetic
      return PackDate(2100 + rng.Below(8), 1 + rng.Below(12),
                      1 + rng.Below(28));
    default:  // a valid date from 1980 to 2020
      return PackDate(1980 + rng.Below(41), 1 + rng.Below(12),
                      1 + rng.Below(28));
  }
}

// The first kBbsLevelCount are levels a BBS gives; the rest test bounds.
const int16_t kOtherLevels[] = {0,  5,  10,  15,  20, 25,
                                30, 50, 100, 255, -1, 32767};
constexpr int kBbsLevelCount = 10;

void PutLe16(uint8_t* r, int offset, uint16_t value) {
  r[offset] = static_cast<uint8_t>(value & 0xFF);
  r[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// A valid date and time of day, 1985 to 2026, or a cleared stamp.
void BoardStamp(Rng& rng, uint16_t* date, uint16_t* time) {
  if (rng.Below(8) == 0) {
    *date = 0;
    *time = 0;
    return;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = 1985 + rng.Below(42);
  const int month = 1 + rng.Below(12);
  const bool leap = year % 4 == 0;  // 2000 was one; 1900 and 2100 are out
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  *date = PackDate(year, month, 1 + rng.Below(days));
  *time = static_cast<uint16_t>(rng.Below(24) * 2048 + rng.Below(60) * 32 +
                                rng.Below(30));
}

// The levels a board uses besides the subscribers', with how many users in
// 100,000 hold each: new users, validated ones, the sysop's helpers. User
// #1 is the sysop, at 255. Each is held by many users, so that no level looks
// like a stray.
struct BoardLevel {
  int16_t level;
  int per_100000;
};
const BoardLevel kBoardLevels[] = {{0, 4000},   {5, 30000}, {10, 50000},
                                   {30, 12000}, {50, 3849}, {100, 151}};

int16_t BoardOtherLevel(Rng& rng) {
  int pick = rng.Below(100000);
  for (const BoardLevel& b : kBoardLevels) {
    if (pick < b.per_100000) return b.level;
    pick -= b.per_100000;
  }
  return 10;
}

// Mostly short names of letters; now and then any length and any bytes.
void RandomName(Rng& rng, uint8_t* r) {
  int length;
  const int shape = rng.Below(100);
  if (shape < 88) {
    length = 1 + rng.Below(30);
  } else if (shape < 96) {
    length = rng.Below(128);
  } else {
    length = 128 + rng.Below(128);  // a negative length: no name
  }
  r[kelvor::kNameLengthOffset] = static_cast<uint8_t>(length);
  if (rng.Below(500) != 0) {
    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 127; ++i) {
      r[kelvor::kNameOffset + i] =
          static_cast<uint8_t>(kLetters[rng.Below(sizeof kLetters - 1)]);
    }
  }
}

// Writes "First Last" as the record's name.
void PlainName(Rng& rng, uint8_t* r) {
  static const char* const kFirst[] = {
      "Alan",  "Betty", "Carl",  "Dana",  "Eric", "Fran", "Glen", "Hazel",
      "Ivan",  "Joan",  "Keith", "Laura", "Mike", "Nora", "Owen", "Paula",
      "Quinn", "Rita",  "Steve", "Tina",  "Umar", "Vera", "Walt", "Yvonne"};
  static const char* const kLast[] = {
      "Archer", "Baxter",  "Cole",   "Dunmore", "Ellis",  "Farrow",
      "Garner", "Hollis",  "Irving", "Jessop",  "Kemble", "Lowry",
      "Marsh",  "Norcott", "Oakley", "Pryor",   "Quayle", "Rudd",
      "Sutton", "Thorne",  "Upton",  "Vance",   "Whitby", "Yates"};
  std::string name = kFirst[rng.Below(sizeof kFirst / sizeof kFirst[0])];
  name += ' ';
  name += kLast[rng.Below(sizeof kLast / sizeof kLast[0])];
  r[kelvor::kNameLengthOffset] = static_cast<uint8_t>(name.size());
  std::memcpy(r + kelvor::kNameOffset, name.data(), name.size());
}

struct Options {
  int16_t level = 20;
  double fraction = 0.1;
  bool plain_names = false;
  bool bbs_levels = false;
  bool board = false;
};

// A level other than the chosen one, drawn as the options say.
int16_t OtherLevel(Rng& rng, const Options& o) {
  if (o.bbs_levels) {
    return rng.Below(256) == 0 ? static_cast<int16_t>(rng.Below(256))
                               : kOtherLevels[rng.Below(kBbsLevelCount)];
  }
  return rng.Below(256) == 0 ? static_cast<int16_t>(rng.Next())
                             : kOtherLevels[rng.Below(sizeof kOtherLevels / 2)];
}

void MakeRecord(Rng& rng, const Options& o, bool first, uint8_t* r) {
  for (int i = 0; i < kelvor::kUserRecordSize; i += 8) {
    const uint64_t v = rng.Next();
    const int n =
        kelvor::kUserRecordSize - i < 8 ? kelvor::kUserRecordSize - i : 8;
    std::memcpy(r + i, &v, static_cast<size_t>(n));
  }
  if (o.board) {
    // Drawn in an order of their own: the other modes' files stay as they
    // were.
    PlainName(rng, r);
    int16_t lvl = o.level;
    if (rng.Unit() >= o.fraction) {
      do {
        lvl = BoardOtherLevel(rng);
      } while (lvl == o.level);
    }
    if (first) lvl = 255;
    uint16_t date;
    uint16_t time;
    BoardStamp(rng, &date, &time);
    PutLe16(r, kelvor::kSecurityLevelOffset, static_cast<uint16_t>(lvl));
    PutLe16(r, kelvor::kStampTimeOffset, time);
    PutLe16(r, kelvor::kStampDateOffset, date);
    return;
  }
  if (o.plain_names) {
    PlainName(rng, r);
  } else {
    RandomName(rng, r);
  }
  const bool chosen = rng.Unit() < o.fraction;
  int16_t lvl = o.level;
  if (!chosen) {
    do {
      lvl = OtherLevel(rng, o);
    } while (lvl == o.level);
  }
  r[kelvor::kSecurityLevelOffset] = static_cast<uint8_t>(lvl & 0xFF);
  r[kelvor::kSecurityLevelOffset + 1] = static_cast<uint8_t>((lvl >> 8) & 0xFF);
  const uint16_t date = StampDate(rng, chosen);
  const uint16_t time = static_cast<uint16_t>(rng.Next());
  r[kelvor::kStampTimeOffset] = static_cast<uint8_t>(time & 0xFF);
  r[kelvor::kStampTimeOffset + 1] = static_cast<uint8_t>(time >> 8);
  r[kelvor::kStampDateOffset] = static_cast<uint8_t>(date & 0xFF);
  r[kelvor::kStampDateOffset + 1] = static_cast<uint8_t>(date >> 8);
}

int Usage() {
  std::fprintf(stderr,
               "usage: gen_users OUT COUNT SEED [--level=N] [--fraction=F] "
               "[--plain-names] [--bbs-levels] [--board]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const char* out = argv[1];
  const long long count = std::atoll(argv[2]);
  Rng rng{std::strtoull(argv[3], nullptr, 10)};
  Options o;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--level=", 0) == 0) {
      o.level = static_cast<int16_t>(std::atoi(arg.c_str() + 8));
    } else if (arg.rfind("--fraction=", 0) == 0) {
      o.fraction = std::atof(arg.c_str() + 11);
    } else if (arg == "--plain-names") {
      o.plain_names = true;
    } else if (arg == "--bbs-levels") {
      o.bbs_levels = true;
    } else if (arg == "--board") {
      o.board = true;
    } else {
      return Usage();
    }
  }
  if (count < 0) return Usage();
  std::FILE* f = std::fopen(out, "wb");
  if (f == nullptr) {
    std::perror(out);
    return 1;
  }
  constexpr long long kBatch = 4096;
  std::vector<uint8_t> buf(static_cast<size_t>(kBatch) *
                           kelvor::kUserRecordSize);
  for (long long done = 0; done < count;) {
    const long long n = count - done < kBatch ? count - done : kBatch;
    for (long long i = 0; i < n; ++i) {
      MakeRecord(rng, o, done + i == 0,
                 buf.data() + static_cast<size_t>(i) * kelvor::kUserRecordSize);
    }
    const size_t bytes = static_cast<size_t>(n) * kelvor::kUserRecordSize;
    if (std::fwrite(buf.data(), 1, bytes, f) != bytes) {
      std::perror(out);
      std::fclose(f);
      return 1;
    }
    done += n;
  }
  if (std::fclose(f) != 0) {
    std::perror(out);
    return 1;
  }
  return 0;
}
