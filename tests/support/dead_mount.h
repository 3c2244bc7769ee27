// SPDX-License-Identifier: GPL-3.0-or-later
// A mount that stops answering, for the tests: the dead_fs program mounted
// at a folder of a temporary home. A call into it waits in the kernel until
// the connection is aborted, as on a network share whose server died. The
// destructor aborts the connection, unmounts it and ends the program, so no
// thread of the test stays blocked. Never stat, open or list the mount
// point from test code while it is dead: the test itself would hang.
#pragma once

#include <string>

#include "desktop_session.h"

class DeadMount {
 public:
  enum class Start { Dead, Answering };

  // Creates the folder and mounts the stand-in there. unavailable() says why
  // that was not possible; see SKIP_UNLESS_MOUNTED for what a test then does.
  explicit DeadMount(const std::string& mountpoint, Start start = Start::Dead);
  ~DeadMount();
  DeadMount(const DeadMount&) = delete;
  DeadMount& operator=(const DeadMount&) = delete;

  const std::string& unavailable() const { return m_unavailable; }
  // Whether the test may skip for that reason: only when the machine cannot
  // give FUSE. A stand-in missing from the build where /dev/fuse is usable,
  // or any failure on a CI machine (CI=true) that has /dev/fuse, must fail.
  bool may_skip() const { return m_may_skip; }
  // An answering mount stops answering, now.
  void go_dead();
  // Fails every call waiting on the mount and every later one; then the
  // mount is detached. Safe to call twice.
  void abort();

 private:
  std::string m_mountpoint;
  std::string m_unavailable;
  bool m_may_skip = true;
  std::string m_connection;  // its folder under /sys/fs/fuse/connections
  ChildProcess m_daemon;
  bool m_mounted = false;
};

// In a test: skips when the mount could not be had for a reason the machine
// gives, fails when the build or the CI machine should have provided it.
#define SKIP_UNLESS_MOUNTED(mount)                                      \
  do {                                                                  \
    if (!(mount).unavailable().empty()) {                               \
      if (!(mount).may_skip()) FAIL() << (mount).unavailable();         \
      GTEST_SKIP() << (mount).unavailable();                            \
    }                                                                   \
  } while (0)

// Mounts the FUSE control file system where it belongs when it is missing;
// false when the connections folder cannot be had.
bool fuse_connections_available();
