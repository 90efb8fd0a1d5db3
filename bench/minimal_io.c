/* The least a nightly run must do, to compare the program with: read the
 * user file in the same large blocks and, for every user at the level,
 * read the record afresh and write it back with one pread and one pwrite,
 * then append the user's two log lines to LOG with one write, as a run
 * that logs every change as it makes it must. Before a block's first
 * record write, the entries of all its users at the level go to JOURNAL
 * in one write, as the undo journal takes them (24 bytes a user and a
 * frame around them). Between the fresh read and the write, the file's
 * end is asked with one seek, as a run must that never writes a record
 * past the end of a file cut behind it. Nothing is shown.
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

int main(int argc, char** argv) {
  static unsigned char block[RECORD * PER_BLOCK];
  unsigned char fresh[RECORD];
  char lines[512];
  static unsigned char entries[12 + 24 * PER_BLOCK];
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
  const int journal = open(argv[4], O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (journal < 0) {
    perror(argv[4]);
    return 1;
  }
  off_t offset = 0;
  long changed = 0;
  for (;;) {
    const ssize_t got = pread(fd, block, sizeof block, offset);
    if (got < 0) {
      perror("pread");
      return 1;
    }
    if (got == 0) break;
    const size_t records = (size_t)got / RECORD;
    int journaled = 0;
    for (size_t i = 0; i < records; ++i) {
      const unsigned char* r = block + i * RECORD;
      const int16_t l = (int16_t)(r[114] | (r[115] << 8));
      if (l != level) continue;
      const off_t at = offset + (off_t)(i * RECORD);
      if (pread(fd, fresh, RECORD, at) != RECORD) return 1;
      if (!journaled) {
        size_t n = 12;
        for (size_t k = i; k < records; ++k) {
          const unsigned char* u = block + k * RECORD;
          if ((int16_t)(u[114] | (u[115] << 8)) != level) continue;
          memcpy(entries + n, u + 114, 2);
          memcpy(entries + n + 2, u + 152, 4);
          n += 24;
        }
        journaled = 1;
        if (write(journal, entries, n) != (ssize_t)n) return 1;
      }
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
    offset += got;
    if ((size_t)got < sizeof block) break;
  }
  close(fd);
  if (close(log) != 0 || close(journal) != 0) return 1;
  printf("%ld\n", changed);
  return 0;
}
