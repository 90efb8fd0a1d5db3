/* fail_io.so: an LD_PRELOAD shim that acts on chosen calls of the program's
 * file I/O, for end-to-end tests of what the real binary does then.
 *
 *   FAIL_IO_NAME   last part of the path, any letter case ("SFUSERS.DAT")
 *   FAIL_IO_OP     open, pread, pwrite, write, close or store: the look at
 *                  the file's end (an lseek to it) that a record written in
 *                  place makes right after its store, taken as covering the
 *                  bytes of the pread before it (the record's fresh read);
 *                  an lseek with no pread since the last one (the size
 *                  asked at the start) is not a store
 *   FAIL_IO_N      which calls of that op on that file are chosen: call
 *                  numbers from 1, separated by commas (default 1)
 *   FAIL_IO_AT     instead of N, byte offsets separated by commas: for each,
 *                  the first pread or pwrite whose bytes reach it is chosen
 *                  (user #U starts at (U - 1) * 315), so that a test picks a
 *                  record and not a count of calls that depends on buffering
 *
 * What a chosen call does:
 *   FAIL_IO_ERRNO  it fails with this error (the default: EIO). A failed
 *                  store is then a failed write: its bytes are in the file
 *                  already, as a real one may leave some
 *   FAIL_IO_SIGNAL the process raises this signal number, and the call then
 *                  goes on as usual
 *   FAIL_IO_HOLD   a named pipe GATE: the run is held there. The helper
 *                  creates GATE.K for the K-th hold, waits until GATE is
 *                  opened for writing and closed again, and the call then
 *                  goes on as usual. Signals reach the program meanwhile;
 *                  GATE.K.signal is created once one has been handled.
 *
 * Calls are counted per op over every descriptor opened by that name. A
 * failed close still closes the descriptor, as a real one does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

enum { kMaxFd = 1024, kMaxChosen = 16 };
static char watched[kMaxFd];
static long counts[6];
static const char* const kOps[] = {"open",  "pread", "pwrite",
                                  "write", "close", "store"};

static int configured;
static int chosen_op = -1;
static long chosen[kMaxChosen];  /* call numbers, or offsets with `by_offset` */
static char fired[kMaxChosen];
static int n_chosen;
static int by_offset;
static int holds;

static void ParseList(const char* text) {
  while (text != NULL && *text != '\0' && n_chosen < kMaxChosen) {
    char* end;
    const long v = strtol(text, &end, 10);
    if (end == text) break;
    chosen[n_chosen++] = v;
    text = *end == ',' ? end + 1 : end;
  }
}

static void Configure(void) {
  if (configured) return;
  configured = 1;
  const char* op = getenv("FAIL_IO_OP");
  for (int i = 0; op != NULL && i < 6; ++i) {
    if (strcmp(op, kOps[i]) == 0) chosen_op = i;
  }
  const char* at = getenv("FAIL_IO_AT");
  if (at != NULL && *at != '\0') {
    by_offset = 1;
    ParseList(at);
  } else {
    const char* n = getenv("FAIL_IO_N");
    ParseList(n != NULL ? n : "1");
  }
}

static int Matches(const char* path) {
  const char* name = getenv("FAIL_IO_NAME");
  if (name == NULL || path == NULL) return 0;
  const char* base = strrchr(path, '/');
  return strcasecmp(base != NULL ? base + 1 : path, name) == 0;
}

/* Creates an empty file, through the raw system calls so that the shim
 * neither counts nor chooses its own calls. */
static void Touch(const char* path) {
  const long fd = syscall(SYS_openat, AT_FDCWD, path,
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) syscall(SYS_close, fd);
}

/* Holds the run at the gate (see above). A signal handled meanwhile
 * interrupts the wait: GATE.K.signal then tells the test that it came. */
static void Hold(const char* gate) {
  const int saved = errno;
  char marker[4096], woken[4096];
  ++holds;
  snprintf(marker, sizeof marker, "%s.%d", gate, holds);
  snprintf(woken, sizeof woken, "%s.%d.signal", gate, holds);
  Touch(marker);
  long fd;
  while ((fd = syscall(SYS_openat, AT_FDCWD, gate, O_RDONLY | O_CLOEXEC)) < 0 &&
         errno == EINTR) {
    Touch(woken);
  }
  if (fd >= 0) {
    char buf[64];
    long r;
    while ((r = syscall(SYS_read, fd, buf, sizeof buf)) > 0 ||
           (r < 0 && errno == EINTR)) {
    }
    syscall(SYS_close, fd);
  }
  errno = saved;
}

/* True when this call (op `op`, covering bytes [offset, offset + n) where
 * that applies) is to fail; sets errno. Holds or signals instead where the
 * test asks for that, and then returns false. */
static int Fails(int op, long long offset, size_t n) {
  Configure();
  if (chosen_op != op) return 0;
  const long call = ++counts[op];
  int hit = 0;
  /* One choice a call: offsets that one large read reaches all at once
   * are each taken by a later call. */
  for (int i = 0; i < n_chosen && !hit; ++i) {
    if (fired[i]) continue;
    if (by_offset ? (offset >= 0 && offset + (long long)n > chosen[i])
                  : call == chosen[i]) {
      fired[i] = 1;
      hit = 1;
    }
  }
  if (!hit) return 0;
  const char* gate = getenv("FAIL_IO_HOLD");
  if (gate != NULL && *gate != '\0') {
    Hold(gate);
    return 0;
  }
  const char* sig = getenv("FAIL_IO_SIGNAL");
  if (sig != NULL && *sig != '\0') {
    const int saved = errno;
    raise(atoi(sig));
    errno = saved;
    return 0;
  }
  const char* e = getenv("FAIL_IO_ERRNO");
  errno = e != NULL ? atoi(e) : EIO;
  return 1;
}

static int Watched(int fd) { return fd >= 0 && fd < kMaxFd && watched[fd]; }

/* Per descriptor, the bytes of its last pread, while no lseek came after
 * it: what the next lseek to the end, a store's end check, covers. */
static long long read_from[kMaxFd];
static size_t read_n[kMaxFd];
static char read_since[kMaxFd];

static void NoteRead(int fd, off_t offset, size_t n) {
  if (!Watched(fd)) return;
  read_from[fd] = offset;
  read_n[fd] = n;
  read_since[fd] = 1;
}

/* True when this lseek is a store's end check chosen to fail. */
static int StoreFails(int fd, off_t offset, int whence) {
  if (!Watched(fd) || whence != SEEK_END || offset != 0) return 0;
  if (!read_since[fd]) return 0;
  read_since[fd] = 0;
  return Fails(5, read_from[fd], read_n[fd]);
}

static int OpenCommon(const char* which, const char* path, int flags,
                      mode_t mode) {
  const int match = Matches(path);
  if (match && Fails(0, -1, 0)) return -1;
  int (*real)(const char*, int, ...) =
      (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, which);
  const int fd = real(path, flags, mode);
  if (fd >= 0 && fd < kMaxFd) {
    watched[fd] = (char)match;
    read_since[fd] = 0;
  }
  return fd;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  return OpenCommon("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  return OpenCommon("open64", path, flags, mode);
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  if (Watched(fd) && Fails(1, offset, n)) return -1;
  NoteRead(fd, offset, n);
  static ssize_t (*real)(int, void*, size_t, off_t);
  if (real == NULL)
    real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
  return real(fd, buf, n, offset);
}
ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
  if (Watched(fd) && Fails(1, offset, n)) return -1;
  NoteRead(fd, offset, n);
  static ssize_t (*real)(int, void*, size_t, off_t);
  if (real == NULL)
    real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
  return real(fd, buf, n, offset);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (Watched(fd) && Fails(2, offset, n)) return -1;
  static ssize_t (*real)(int, const void*, size_t, off_t);
  if (real == NULL)
    real =
        (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  return real(fd, buf, n, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  if (Watched(fd) && Fails(2, offset, n)) return -1;
  static ssize_t (*real)(int, const void*, size_t, off_t);
  if (real == NULL)
    real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT,
                                                              "pwrite64");
  return real(fd, buf, n, offset);
}
ssize_t write(int fd, const void* buf, size_t n) {
  if (Watched(fd) && Fails(3, -1, n)) return -1;
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL)
    real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  return real(fd, buf, n);
}
off_t lseek(int fd, off_t offset, int whence) {
  if (StoreFails(fd, offset, whence)) return -1;
  static off_t (*real)(int, off_t, int);
  if (real == NULL) real = (off_t(*)(int, off_t, int))dlsym(RTLD_NEXT, "lseek");
  return real(fd, offset, whence);
}
off_t lseek64(int fd, off_t offset, int whence) {
  if (StoreFails(fd, offset, whence)) return -1;
  static off_t (*real)(int, off_t, int);
  if (real == NULL)
    real = (off_t(*)(int, off_t, int))dlsym(RTLD_NEXT, "lseek64");
  return real(fd, offset, whence);
}
int close(int fd) {
  const int fail = Watched(fd) && Fails(4, -1, 0);
  if (fd >= 0 && fd < kMaxFd) watched[fd] = read_since[fd] = 0;
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
  const int saved = errno;
  const int r = real(fd);
  if (fail) {
    errno = saved;
    return -1;
  }
  return r;
}
