// SPDX-License-Identifier: GPL-3.0-or-later
// Tools that make a race in a file-system test certain instead of likely:
// exchanging two entries in one step, and holding a thread at one system
// call while the test changes the tree under it.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Swaps two entries in one step, so that a name never goes missing: it is a
// folder one moment and a link the next. False where the file system cannot.
bool exchange(const std::string& a, const std::string& b);

// Holds the calling thread, and every thread it starts afterwards, at
// each call of one of the system calls `nrs` (ones whose second argument is a
// file name, such as openat, unlinkat, newfstatat, statx) on an entry called
// `name`, runs `on_call` on a thread of its own while the caller waits, then
// lets the call go on. So the entry changes exactly between two steps of the
// code under test. For a forked child only: the filter lasts until the
// process ends. False where the kernel lacks seccomp user notification.
bool hold_syscall(std::vector<long> nrs, const std::string& name, std::function<void()> on_call);
