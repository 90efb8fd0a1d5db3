/* The least a nightly run must do, to compare the program with: read the
 * user file in the same large blocks and, for every user at the level,
 * read the record afresh and write it back with one pread and one pwrite,
 * then append the user's two log lines to LOG with one write, as a run
 * that logs every change as it makes it must. The journal takes the
 * entries as the night batches them: at the first user at the level not
 * yet covered, the entries of every such user from there to the end of
 * the next 1, then 2, then 4 (and 4 ...) blocks, read ahead and held, go
 * to JOURNAL in one write (a frame of 24 bytes a user and the name's
 * bytes, as the night's) and are synced with one fdatasync before that
 * user's record is written. The syncs are the night's, no more and no
 * fewer: where JOURNAL does not exist yet, the first batch goes with the
 * journal's head to a new file beside it, which is synced, renamed into
 * place and its folder synced (that sync stands for the batch's); the
 * run's end frame is appended and synced, and LOG is synced before it is
 * closed. Between the fresh read and the write, the file's end is asked
 * with one seek, as a run must that never writes a record past the end of
 * a file cut behind it. Nothing is shown, and no check word is worked
 * out.
 *   minimal_io FILE LEVEL LOG JOURNAL */
#define _FILE_OFFSET_BITS 64
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define RECORD 315
#define PER_BLOCK 832

#define MAX_HELD 4

static unsigned char held[MAX_HELD][RECORD * PER_BLOCK];
static size_t held_records[MAX_HELD];
static off_t held_offset[MAX_HELD];
static int n_held, first_held, at_end;
/* A frame's head, its count, every entry with the most name bytes one
 * holds, and its check word; the journal's head and the start frame
 * before the first. */
static unsigned char entries[8 + 40 + 12 + (24 + 125) * PER_BLOCK * MAX_HELD +
                             4];

static int Level(const unsigned char* r) {
  return (int16_t)(r[114] | (r[115] << 8));
}

/* Reads blocks until `n` are held or the file ends; -1 on a failed read. */
static int Hold(int fd, int n, off_t* next) {
  while (n_held < n && !at_end) {
    const int k = (first_held + n_held) % MAX_HELD;
    const ssize_t got = pread(fd, held[k], sizeof held[k], *next);
    if (got < 0) return -1;
    held_offset[k] = *next;
    held_records[k] = (size_t)got / RECORD;
    *next += got;
    if ((size_t)got < sizeof held[k]) at_end = 1;
    if (got == 0) return 0;
    ++n_held;
  }
  return 0;
}

int main(int argc, char** argv) {
  unsigned char fresh[RECORD];
  char lines[512];
  if (argc != 5) {
    fprintf(stderr, "usage: minimal_io FILE LEVEL LOG JOURNAL\n");
    return 2;
  }
  const int level = atoi(argv[2]);
  const int fd = open(argv[1], O_RDWR);
  if (fd < 0) {
    perror(argv[1]);
    return 1;
  }
  const int log = open(argv[3], O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (log < 0) {
    perror(argv[3]);
    return 1;
  }
  int journal = open(argv[4], O_WRONLY | O_APPEND);
  char temp[4096];
  snprintf(temp, sizeof temp, "%s.new", argv[4]);
  char folder[4096];
  snprintf(folder, sizeof folder, "%s", argv[4]);
  char* slash = strrchr(folder, '/');
  if (slash == NULL) {
    strcpy(folder, ".");
  } else {
    slash[1] = 0;
  }
  off_t next = 0;
  off_t covered_end = 0; /* byte offset after the batch's last block */
  int batch = 1;
  long changed = 0;
  for (;;) {
    if (Hold(fd, 1, &next) != 0) return 1;
    if (n_held == 0) break;
    const int k0 = first_held;
    for (size_t i = 0; i < held_records[k0]; ++i) {
      const unsigned char* r = held[k0] + i * RECORD;
      if (Level(r) != level) continue;
      const off_t at = held_offset[k0] + (off_t)(i * RECORD);
      if (at >= covered_end) {
        if (Hold(fd, batch, &next) != 0) return 1;
        /* The journal's head and the start frame, for a new journal. */
        size_t n = journal < 0 ? 8 + 40 : 0;
        memset(entries, 0, n);
        const size_t frame = n;
        n += 12;
        for (int b = 0; b < n_held && b < batch; ++b) {
          const int k = (first_held + b) % MAX_HELD;
          for (size_t j = b == 0 ? i : 0; j < held_records[k]; ++j) {
            const unsigned char* u = held[k] + j * RECORD;
            if (Level(u) != level) continue;
            memcpy(entries + n, u + 114, 2);
            memcpy(entries + n + 2, u + 152, 4);
            n += 24;
            /* The name's bytes but the level's two among them. */
            const int declared = (signed char)u[0] > 0 ? u[0] : 0;
            const int name = declared - (declared > 114 ? 2 : declared == 114);
            memcpy(entries + n, u + 1, (size_t)name);
            n += (size_t)name;
          }
          covered_end = held_offset[k] + (off_t)(held_records[k] * RECORD);
        }
        if (batch < MAX_HELD) batch *= 2;
        memset(entries + frame, 0, 12);
        n += 4;
        if (journal >= 0) {
          if (write(journal, entries, n) != (ssize_t)n) return 1;
          if (fdatasync(journal) != 0) return 1;
        } else {
          const int t = open(temp, O_WRONLY | O_CREAT | O_EXCL, 0644);
          if (t < 0 || write(t, entries, n) != (ssize_t)n) return 1;
          if (fdatasync(t) != 0 || close(t) != 0) return 1;
          if (rename(temp, argv[4]) != 0) return 1;
          const int dir = open(folder, O_RDONLY | O_DIRECTORY);
          if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) return 1;
          journal = open(argv[4], O_WRONLY | O_APPEND);
          if (journal < 0) return 1;
        }
      }
      if (pread(fd, fresh, RECORD, at) != RECORD) return 1;
      if (lseek(fd, 0, SEEK_END) < at + RECORD) return 1;
      fresh[152] = fresh[153] = fresh[154] = fresh[155] = 0;
      if (pwrite(fd, fresh, RECORD, at) != RECORD) return 1;
      const int name_length = (signed char)fresh[0] < 0 ? 0 : fresh[0];
      const int n = snprintf(
          lines, sizeof lines,
          "\xFE #%ld %-35.*s Security Lowered To %d From %d\r\n"
          "\xFE Added 12-23-26 To The Subscription Date Field\r\n",
          (long)(at / RECORD) + 1, name_length, (const char*)fresh + 1, level,
          level);
      if (write(log, lines, (size_t)n) != n) return 1;
      ++changed;
    }
    first_held = (first_held + 1) % MAX_HELD;
    --n_held;
  }
  close(fd);
  if (journal >= 0) {
    static const unsigned char end[24];
    if (write(journal, end, sizeof end) != (ssize_t)sizeof end) return 1;
    if (fdatasync(journal) != 0 || close(journal) != 0) return 1;
  }
  if (fdatasync(log) != 0 || close(log) != 0) return 1;
  printf("%ld\n", changed);
  return 0;
}
