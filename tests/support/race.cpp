// SPDX-License-Identifier: GPL-3.0-or-later

#include "race.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

// Makes file-system races repeatable, by an atomic swap of two paths and by a seccomp filter that
// hands chosen system calls to a listener thread. The listener starts before the filter is
// installed, so it is not filtered itself, and receives the notification descriptor through a
// promise. For each held call it reads the file name from the caller's memory, runs the callback
// on a match and lets the call continue.
bool exchange(const std::string& a, const std::string& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool hold_syscall(std::vector<long> nrs, const std::string& name, std::function<void()> on_call) {
  // The running kernel's structures may be larger than the headers' ones, so the buffers take
  // their sizes from it.
  struct seccomp_notif_sizes sizes;
  if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) return false;
  auto listener = std::make_shared<std::promise<int>>();
  std::thread([name, on_call, sizes, ready = listener->get_future()]() mutable {
    const int fd = ready.get();
    if (fd < 0) return;
    std::vector<char> req_buf(sizes.seccomp_notif), resp_buf(sizes.seccomp_notif_resp);
    for (;;) {
      // The kernel refuses a request buffer that is not zeroed, so it is cleared before each
      // receive.
      std::fill(req_buf.begin(), req_buf.end(), 0);
      auto* req = reinterpret_cast<seccomp_notif*>(req_buf.data());
      if (::ioctl(fd, SECCOMP_IOCTL_NOTIF_RECV, req) != 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The name is read with a system call, one page at a time, as a
      // debugger would; the held thread wrote it before the call.
      char called[256] = {};
      size_t got = 0;
      while (got < sizeof called - 1) {
        const uintptr_t at = static_cast<uintptr_t>(req->data.args[1]) + got;
        // A read stops at the page end, so a name just before an unmapped page still arrives: at
        // offset 4090 the first chunk is 6 bytes.
        const size_t chunk = std::min(sizeof called - 1 - got, 4096 - at % 4096);
        struct iovec local = {called + got, chunk};
        struct iovec remote = {reinterpret_cast<void*>(at), chunk};
        const ssize_t n = ::process_vm_readv(req->pid, &local, 1, &remote, 1, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (std::memchr(called, '\0', got)) break;
      }
      // Compares the whole argument: "dir/x" does not match "x".
      if (name == called) on_call();
      std::fill(resp_buf.begin(), resp_buf.end(), 0);
      auto* resp = reinterpret_cast<seccomp_notif_resp*>(resp_buf.data());
      resp->id = req->id;
      resp->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      ::ioctl(fd, SECCOMP_IOCTL_NOTIF_SEND, resp);
    }
  }).detach();
  std::vector<struct sock_filter> filter = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))};
  for (long nr : nrs) {
    // A match falls through to the notify return; a mismatch skips that one instruction and tries
    // the next number.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(nr), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  struct sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
  int fd = -1;
  // Without this flag an unprivileged process may not install a filter.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
    fd = static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  // Set on failure too, because the listener is waiting for it; -1 makes it end.
  listener->set_value(fd);
  return fd >= 0;
}
