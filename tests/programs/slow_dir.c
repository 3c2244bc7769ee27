/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Preloaded into the program by the end-to-end tests on machines without
 * FUSE: opening a folder whose name is $BRELLVANE_SLOW_DIR_NAME waits until
 * the file $BRELLVANE_SLOW_RELEASE exists, as a walk into a network share
 * that stopped answering waits until the share is back. Every other call
 * goes straight through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef int (*openat_fn)(int, const char*, int, ...);

static void wait_if_slow(const char* path) {
  const char* slow = getenv("BRELLVANE_SLOW_DIR_NAME");
  const char* release = getenv("BRELLVANE_SLOW_RELEASE");
  if (!slow || !release || !path) return;
  const char* base = strrchr(path, '/');
  base = base ? base + 1 : path;
  if (strcmp(base, slow) != 0) return;
  const struct timespec pause = {0, 20 * 1000 * 1000};
  while (access(release, F_OK) != 0) nanosleep(&pause, NULL);
}

static mode_t mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

int openat(int dir_fd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  wait_if_slow(path);
  static openat_fn real;
  if (!real) real = (openat_fn)dlsym(RTLD_NEXT, "openat");
  return real(dir_fd, path, flags, mode);
}

int openat64(int dir_fd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  wait_if_slow(path);
  static openat_fn real;
  if (!real) real = (openat_fn)dlsym(RTLD_NEXT, "openat64");
  return real(dir_fd, path, flags, mode);
}
