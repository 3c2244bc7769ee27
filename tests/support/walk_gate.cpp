// SPDX-License-Identifier: GPL-3.0-or-later

#include "walk_gate.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "scanner.h"

namespace {

using namespace std::chrono_literals;

// Blocks scanner threads on a condition variable. The WalkGate constructor closes the gate and
// then installs probe, which parks a thread reading the chosen name until open() sets the flag and
// notifies; once open, probed names are counted instead. Every WalkGate uses the same static
// State, so a second one would overwrite the first one's name and counters, but a thread that
// wakes late still finds valid memory.
struct State {
  std::mutex m;
  std::condition_variable cv;
  std::string name;
  bool open = true;
  int waiting = 0;
  int reads_after_open = 0;
};

State& state() {
  static State s;
  return s;
}

void probe(const char* name) {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.m);
  if (s.open) {
    ++s.reads_after_open;
    return;
  }
  if (s.name != name) return;
  ++s.waiting;
  // One condition variable serves both directions: this wakes wait_blocked, whose predicate reads
  // waiting, while open() wakes the parked walks.
  s.cv.notify_all();
  s.cv.wait(lock, [&] { return s.open; });
  --s.waiting;
}

}  // namespace

WalkGate::WalkGate(std::string name) {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.m);
    s.name = std::move(name);
    s.open = false;
    s.waiting = 0;
    s.reads_after_open = 0;
  }
  scanner::set_entry_probe(probe);
}

WalkGate::~WalkGate() {
  open();
  scanner::set_entry_probe(nullptr);
}

void WalkGate::open() {
  State& s = state();
  {
    std::lock_guard<std::mutex> lock(s.m);
    s.open = true;
  }
  s.cv.notify_all();
}

int WalkGate::blocked() const {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.m);
  return s.waiting;
}

bool WalkGate::wait_blocked(int count) const {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.m);
  return s.cv.wait_for(lock, 20s, [&] { return s.waiting >= count; });
}

int WalkGate::reads_after_open() const {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.m);
  return s.reads_after_open;
}

bool walks_released(const std::weak_ptr<std::atomic<bool>>& flag) {
  for (int i = 0; i < 2000 && !flag.expired(); ++i) std::this_thread::sleep_for(10ms);
  return flag.expired();
}
