/* kill_when_grown PID FILE BYTES
 *
 * Sends SIGKILL to PID as soon as FILE holds BYTES bytes or more, looking
 * every 50 microseconds: a kill tied to how far a run has got, rather than
 * to a delay whose meaning depends on the machine's speed. Gives up (exit
 * 1) when PID is gone before that. Exits 2 on bad use. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: kill_when_grown PID FILE BYTES\n");
    return 2;
  }
  const pid_t pid = (pid_t)atol(argv[1]);
  const long long bytes = atoll(argv[3]);
  const struct timespec pause = {0, 50 * 1000};
  for (;;) {
    struct stat st;
    if (stat(argv[2], &st) == 0 && st.st_size >= bytes) break;
    if (kill(pid, 0) != 0 && errno == ESRCH) return 1;
    nanosleep(&pause, NULL);
  }
  return kill(pid, SIGKILL) == 0 ? 0 : 1;
}
