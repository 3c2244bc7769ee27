// SPDX-License-Identifier: GPL-3.0-or-later
// Runs test code in a forked child, so that it may change what a process
// keeps for its whole life — the environment read once, the mount namespace,
// the user id, the root directory, resource limits — without touching the
// test process. The child sends back a text that the parent checks.
#pragma once

#include <functional>
#include <string>

struct ChildOutcome {
  bool exited = false;  // ended normally rather than by a signal
  int exit_code = -1;
  int signal = 0;
  std::string output;  // the function's result, or a "skip: ..." line

  bool ok() const { return exited && exit_code == 0; }
  bool skipped() const { return ok() && output.rfind("skip: ", 0) == 0; }
};

// Runs fn in a child that ends with _exit, so no destructor or exit handler of
// the test process runs twice. A thrown exception ends it with exit code 1.
ChildOutcome run_in_child(const std::function<std::string()>& fn);

// In the child: a private mount namespace whose mounts never reach the host.
// False where the system refuses it.
bool enter_private_mount_namespace();
// In the child: become the unprivileged user nobody (65534) for good.
bool drop_to_nobody();
