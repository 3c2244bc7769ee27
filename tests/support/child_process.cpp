// SPDX-License-Identifier: GPL-3.0-or-later

#include "child_process.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A pipe may take less than it is offered, so each round resumes at the first unsent byte: if 4096
// of 10000 bytes went out, the next call offers the remaining 5904.
void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

ChildOutcome run_in_child(const std::function<std::string()>& fn) {
  ChildOutcome outcome;
  int fds[2];
  if (::pipe(fds) != 0) return outcome;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return outcome;
  }
  if (pid == 0) {
    ::close(fds[0]);
    int code = 0;
    try {
      write_all(fds[1], fn());
    } catch (...) {
      code = 1;
    }
    ::close(fds[1]);
    ::_exit(code);
  }
  ::close(fds[1]);
  char buf[4096];
  // The pipe is drained before waitpid, because a child whose text exceeds the pipe's capacity
  // blocks in write until someone reads. The loop sees the end only once no write end is open,
  // hence the parent's own close above.
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    outcome.output.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // _exit(1) gives true, 1 and 0; death by SIGKILL gives false, -1 and 9.
  outcome.exited = WIFEXITED(status);
  outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}

bool enter_private_mount_namespace() {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // A new namespace keeps the propagation of the mounts it copied, so all of them are made private
  // recursively.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool drop_to_nobody() {
  const gid_t nobody_gid = 65534;
  const uid_t nobody_uid = 65534;
  // Groups go first: changing them needs the privilege that setresuid gives up.
  if (::setgroups(0, nullptr) != 0) return false;
  if (::setresgid(nobody_gid, nobody_gid, nobody_gid) != 0) return false;
  if (::setresuid(nobody_uid, nobody_uid, nobody_uid) != 0) return false;
  return ::geteuid() == nobody_uid && ::setresuid(0, 0, 0) != 0;
}
