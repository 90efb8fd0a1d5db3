/* The least a nightly run must do, to compare the program with: read the
 * user file in the same large blocks and, for every user at the level,
 * read the record afresh with one pread and store it back in a way that
 * cannot lengthen the file (through a shared mapping of a 256 KiB window of
 * it, the night's, mapped anew where a store falls outside it; a fault past
 * the end is caught), then append the user's two log lines to LOG with one
 * write, as a run that logs every change as it makes it must. The journal
 * takes the entries as the night batches them: at the first user at the
 * level not yet covered, the entries of every such user from there to the
 * end of the next 1, then 2, then 4 (and 4 ...) blocks, read ahead and
 * held, go to JOURNAL in one write (a frame of 24 bytes a user and the
 * name's bytes, as the night's) and are synced with one fdatasync before
 * that user's record is written. The syncs are the night's, no more and no
 * fewer: where JOURNAL does not exist yet, the first batch goes with the
 * journal's head to a new file beside it, which is synced, renamed into
 * place and its folder synced (that sync stands for the batch's); the
 * run's end frame is appended and synced, and LOG is synced before it is
 * closed. After each store, the file's end is asked with one seek, as a
 * run must whose store may fall in the page that holds a new end. Nothing
 * is shown, and no check word is worked out.
 *   minimal_io FILE LEVEL LOG JOURNAL [pwrite]
 * With "pwrite", each record goes back with one pwrite instead (the end
 * still asked after it): what the store would cost if a write past the end
 * of a file cut meanwhile did not grow it back. */
#define _FILE_OFFSET_BITS 64
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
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

#define WINDOW (256 * 1024)

static char* window;
static off_t window_from = -1;
static sigjmp_buf* fault_jump;

static void OnBusError(int sig) {
  (void)sig;
  if (fault_jump != NULL) siglongjmp(*fault_jump, 1);
  _exit(1);
}

/* Stores the record at `at` through the window; -1 where the file no
 * longer holds it or the window cannot be mapped. */
static int Store(int fd, const unsigned char* record, off_t at) {
  /* Twice the window's size, so that a record that starts in it ends in
   * the mapping, mapped anew only where a store falls outside it; only the
   * touched pages count. */
  if (window == NULL || at < window_from ||
      at + RECORD > window_from + 2 * WINDOW) {
    const off_t from = at - at % WINDOW;
    void* p = mmap(window, 2 * WINDOW, PROT_READ | PROT_WRITE,
                   MAP_SHARED | (window != NULL ? MAP_FIXED : 0), fd, from);
    if (p == MAP_FAILED) return -1;
    window = p;
    window_from = from;
  }
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    fault_jump = NULL;
    return -1;
  }
  fault_jump = &jump;
  memcpy(window + (at - window_from), record, RECORD);
  fault_jump = NULL;
  return 0;
}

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
  if (argc != 5 && !(argc == 6 && strcmp(argv[5], "pwrite") == 0)) {
    fprintf(stderr, "usage: minimal_io FILE LEVEL LOG JOURNAL [pwrite]\n");
    return 2;
  }
  const int by_pwrite = argc == 6;
  struct sigaction on_fault;
  memset(&on_fault, 0, sizeof on_fault);
  on_fault.sa_handler = OnBusError;
  on_fault.sa_flags = SA_NODEFER;
  sigaction(SIGBUS, &on_fault, NULL);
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
      fresh[152] = fresh[153] = fresh[154] = fresh[155] = 0;
      if (by_pwrite) {
        if (pwrite(fd, fresh, RECORD, at) != RECORD) return 1;
      } else if (Store(fd, fresh, at) != 0) {
        return 1;
      }
      if (lseek(fd, 0, SEEK_END) < at + RECORD) return 1;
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
