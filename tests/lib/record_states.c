/* record_states ORIGINAL COMPLETE RESULT [LOGGED]
 *
 * Sorts every 315-byte record of RESULT by what it is: as in ORIGINAL and
 * COMPLETE alike ("same"), as a complete run leaves it and not as it was
 * ("done"), as it was and not yet as a complete run leaves it ("undone"),
 * or neither ("torn"). Prints one line:
 *   records=N same=S done=D undone=U torn=T last_done=I first_undone=J
 *   logged_not_done=L done_not_logged=M first_done_not_logged=K
 * with I, J and K 1-based user numbers (0 when there is none). LOGGED, when
 * given, is a file of user numbers, one a line, that a change log reports
 * as lowered; each one that is not "done" counts in L, and each "done" one
 * it does not name counts in M. Exits 2 on bad use. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kRecord = 315 };
enum { kSame = 1, kDone = 2, kUndone = 3, kTorn = 4 };

static const unsigned char* Map(const char* path, size_t* size) {
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    perror(path);
    exit(2);
  }
  *size = (size_t)st.st_size;
  if (*size == 0) return (const unsigned char*)"";
  void* p = mmap(NULL, *size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    perror(path);
    exit(2);
  }
  close(fd);
  return p;
}

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    fprintf(stderr, "usage: record_states ORIGINAL COMPLETE RESULT [LOGGED]\n");
    return 2;
  }
  size_t n_orig, n_done, n_res;
  const unsigned char* orig = Map(argv[1], &n_orig);
  const unsigned char* comp = Map(argv[2], &n_done);
  const unsigned char* res = Map(argv[3], &n_res);
  if (n_orig != n_done || n_orig != n_res) {
    printf("sizes differ: %zu %zu %zu\n", n_orig, n_done, n_res);
    return 1;
  }
  const long records = (long)(n_orig / kRecord);
  unsigned char* state = calloc((size_t)records + 1, 1);
  long same = 0, done = 0, undone = 0, torn = 0, last_done = 0,
       first_undone = 0;
  for (long i = 0; i < records; ++i) {
    const size_t at = (size_t)i * kRecord;
    const int is_orig = memcmp(res + at, orig + at, kRecord) == 0;
    const int is_comp = memcmp(res + at, comp + at, kRecord) == 0;
    if (is_orig && is_comp) {
      state[i] = kSame, ++same;
    } else if (is_comp) {
      state[i] = kDone, ++done, last_done = i + 1;
    } else if (is_orig) {
      state[i] = kUndone, ++undone;
      if (first_undone == 0) first_undone = i + 1;
    } else {
      state[i] = kTorn, ++torn;
    }
  }
  /* The trailing piece is never touched. */
  const size_t tail = (size_t)records * kRecord;
  if (memcmp(res + tail, orig + tail, n_orig - tail) != 0) ++torn;
  long logged_not_done = 0, done_not_logged = 0, first_done_not_logged = 0;
  if (argc == 5) {
    unsigned char* logged = calloc((size_t)records + 1, 1);
    FILE* f = fopen(argv[4], "r");
    if (f == NULL) {
      perror(argv[4]);
      return 2;
    }
    long user;
    while (fscanf(f, "%ld", &user) == 1) {
      if (user < 1 || user > records || state[user - 1] != kDone) {
        ++logged_not_done;
      } else {
        logged[user - 1] = 1;
      }
    }
    fclose(f);
    for (long i = 0; i < records; ++i) {
      if (state[i] == kDone && !logged[i]) {
        if (done_not_logged++ == 0) first_done_not_logged = i + 1;
      }
    }
  }
  printf(
      "records=%ld same=%ld done=%ld undone=%ld torn=%ld last_done=%ld "
      "first_undone=%ld logged_not_done=%ld done_not_logged=%ld "
      "first_done_not_logged=%ld\n",
      records, same, done, undone, torn, last_done, first_undone,
      logged_not_done, done_not_logged, first_done_not_logged);
  return 0;
}
