/* fail_io.so: an LD_PRELOAD shim that fails one call of the program's file
 * I/O, for end-to-end tests of what the real binary does then.
 *
 *   FAIL_IO_NAME   last part of the path, any letter case ("SFUSERS.DAT")
 *   FAIL_IO_OP     open, pread, pwrite, write or close
 *   FAIL_IO_N      which call of that op on that file fails (from 1)
 *   FAIL_IO_ERRNO  the error it fails with (default EIO)
 *
 * Calls are counted per op over every descriptor opened by that name. A
 * failed close still closes the descriptor, as a real one does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

enum { kMaxFd = 1024 };
static char watched[kMaxFd];
static long counts[5];
static const char* const kOps[] = {"open", "pread", "pwrite", "write", "close"};

static int OpIndex(void) {
  const char* op = getenv("FAIL_IO_OP");
  if (op == NULL) return -1;
  for (int i = 0; i < 5; ++i) {
    if (strcmp(op, kOps[i]) == 0) return i;
  }
  return -1;
}

static int Matches(const char* path) {
  const char* name = getenv("FAIL_IO_NAME");
  if (name == NULL || path == NULL) return 0;
  const char* base = strrchr(path, '/');
  return strcasecmp(base != NULL ? base + 1 : path, name) == 0;
}

/* True when this call (op `op`) is the one to fail; sets errno. */
static int Fails(int op) {
  if (OpIndex() != op) return 0;
  const char* n = getenv("FAIL_IO_N");
  if (++counts[op] != (n != NULL ? atol(n) : 1)) return 0;
  const char* e = getenv("FAIL_IO_ERRNO");
  errno = e != NULL ? atoi(e) : EIO;
  return 1;
}

static int Watched(int fd) { return fd >= 0 && fd < kMaxFd && watched[fd]; }

static int OpenCommon(const char* which, const char* path, int flags,
                      mode_t mode) {
  const int match = Matches(path);
  if (match && Fails(0)) return -1;
  int (*real)(const char*, int, ...) =
      (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, which);
  const int fd = real(path, flags, mode);
  if (fd >= 0 && fd < kMaxFd) watched[fd] = (char)match;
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
  if (Watched(fd) && Fails(1)) return -1;
  static ssize_t (*real)(int, void*, size_t, off_t);
  if (real == NULL)
    real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
  return real(fd, buf, n, offset);
}
ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
  if (Watched(fd) && Fails(1)) return -1;
  static ssize_t (*real)(int, void*, size_t, off_t);
  if (real == NULL)
    real = (ssize_t(*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread64");
  return real(fd, buf, n, offset);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (Watched(fd) && Fails(2)) return -1;
  static ssize_t (*real)(int, const void*, size_t, off_t);
  if (real == NULL)
    real =
        (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  return real(fd, buf, n, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  if (Watched(fd) && Fails(2)) return -1;
  static ssize_t (*real)(int, const void*, size_t, off_t);
  if (real == NULL)
    real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT,
                                                              "pwrite64");
  return real(fd, buf, n, offset);
}
ssize_t write(int fd, const void* buf, size_t n) {
  if (Watched(fd) && Fails(3)) return -1;
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL)
    real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  return real(fd, buf, n);
}
int close(int fd) {
  const int fail = Watched(fd) && Fails(4);
  if (fd >= 0 && fd < kMaxFd) watched[fd] = 0;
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
