// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a hung file system: while installed, every scanner walk that
// reads the chosen name blocks until the gate opens, the way a walk stalls on
// a dead network mount. Lets tests hold walks past their time limits.
#pragma once

#include <atomic>
#include <memory>
#include <string>

class WalkGate {
 public:
  explicit WalkGate(std::string name = "hang");
  ~WalkGate();  // opens the gate and removes the probe
  WalkGate(const WalkGate&) = delete;
  WalkGate& operator=(const WalkGate&) = delete;

  void open();
  // Walks blocked at the gate now.
  int blocked() const;
  // Waits until at least `count` walks are blocked; false after 20 s.
  bool wait_blocked(int count) const;
  // Names read by any walk since the gate opened.
  int reads_after_open() const;
};

// Waits (up to 20 s) until no walk holds the flag any more.
bool walks_released(const std::weak_ptr<std::atomic<bool>>& flag);
