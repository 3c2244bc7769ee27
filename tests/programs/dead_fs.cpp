// SPDX-License-Identifier: GPL-3.0-or-later
// A FUSE file system that stops answering, the way a network share does when
// its server dies: it answers the kernel's handshake, so the mount is in
// place, and then answers no request ever again. Every call that reaches it
// waits until the connection is aborted or the program ends.
//
//   dead_fs MOUNTPOINT             dead from the start
//   dead_fs MOUNTPOINT --answering an empty folder until SIGUSR1, dead after
//
// Prints "ready" once the handshake is answered. It ends when the connection
// is aborted; SIGTERM ends it, and with it the connection: every waiting
// call then fails.
#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t g_dead = 0;

void on_usr1(int) { g_dead = 1; }

struct stat root_attributes() {
  struct stat st;
  std::memset(&st, 0, sizeof st);
  st.st_ino = FUSE_ROOT_ID;
  st.st_mode = S_IFDIR | 0755;
  st.st_nlink = 2;
  st.st_uid = ::getuid();
  st.st_gid = ::getgid();
  return st;
}

// While answering: an empty folder, attributes never cached, so that every
// call after SIGUSR1 reaches the silent daemon.
void do_lookup(fuse_req_t req, fuse_ino_t, const char*) { fuse_reply_err(req, ENOENT); }

void do_getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  if (ino != FUSE_ROOT_ID) {
    fuse_reply_err(req, ENOENT);
    return;
  }
  const struct stat st = root_attributes();
  fuse_reply_attr(req, &st, 0.0);
}

void do_opendir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) { fuse_reply_open(req, fi); }

void do_readdir(fuse_req_t req, fuse_ino_t, size_t, off_t, fuse_file_info*) { fuse_reply_buf(req, nullptr, 0); }

void do_releasedir(fuse_req_t req, fuse_ino_t, fuse_file_info*) { fuse_reply_err(req, 0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dead_fs MOUNTPOINT [--answering]\n");
    return 2;
  }
  const char* mountpoint = argv[1];
  const bool answering = argc > 2 && std::strcmp(argv[2], "--answering") == 0;

  // No SA_RESTART: the signal ends the wait for the next request.
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_usr1;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGUSR1, &sa, nullptr);

  char name[] = "dead_fs";
  char opt[] = "-o";
  // Other users reach it too (root may allow that): their calls must wait
  // like everyone's rather than be refused at once.
  char options[] = "fsname=brellvane-dead-fs,subtype=dead,allow_other";
  if (::getuid() != 0) *std::strrchr(options, ',') = '\0';
  char* fuse_argv[] = {name, opt, options};
  fuse_args args = FUSE_ARGS_INIT(3, fuse_argv);
  fuse_lowlevel_ops ops;
  std::memset(&ops, 0, sizeof ops);
  ops.lookup = do_lookup;
  ops.getattr = do_getattr;
  ops.opendir = do_opendir;
  ops.readdir = do_readdir;
  ops.releasedir = do_releasedir;
  fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, nullptr);
  if (!session) return 1;
  if (fuse_session_mount(session, mountpoint) != 0) {
    fuse_session_destroy(session);
    return 1;
  }

  fuse_buf buf;
  std::memset(&buf, 0, sizeof buf);
  bool handshake = false;
  for (;;) {
    const int got = fuse_session_receive_buf(session, &buf);
    if (got == -EINTR) continue;
    if (got <= 0) break;  // the connection was aborted
    if (!handshake) {
      fuse_session_process_buf(session, &buf);
      handshake = true;
      std::printf("ready\n");
      std::fflush(stdout);
      continue;
    }
    // Read and never answered, as by a daemon whose server went away: the
    // kernel counts the request as sent, and not even a fatal signal ends
    // the call that waits for it.
    if (answering && !g_dead) fuse_session_process_buf(session, &buf);
  }
  return 0;
}
