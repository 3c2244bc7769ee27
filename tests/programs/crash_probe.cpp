// SPDX-License-Identifier: GPL-3.0-or-later
// A small program that installs the crash handler and then faults, for the
// tests that need a crash to happen in a known way, many times over:
//   crash_probe fault-while-allocating   the main thread writes through a null
//                                        pointer while other threads allocate
//   crash_probe signal-in-allocator      SIGSEGV is sent to a thread that is
//                                        allocating, so the handler runs there
//   crash_probe stack-overflow           the main thread recurses without end
// Each ends with the signal it raised, once the handler is done.
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "crash_handler.h"

namespace {

constexpr int kAllocatingThreads = 6;

std::atomic<int> g_started{0};

void allocate_forever(unsigned seed) {
  std::minstd_rand random(seed);
  std::vector<void*> held(64, nullptr);
  g_started.fetch_add(1);
  for (;;) {
    // Sizes beyond the per-thread cache, so that most calls take an arena lock.
    void*& slot = held[random() % held.size()];
    std::free(slot);
    slot = std::malloc(1024 + random() % (256 * 1024));
    if (slot) static_cast<volatile char*>(slot)[0] = 1;
  }
}

// The depth limit only keeps the compiler from calling this endless; no
// stack reaches it.
int recurse(long depth) {
  volatile char pad[1024];
  pad[0] = static_cast<char>(depth);
  if (depth == 1L << 40) return pad[0];
  return recurse(depth + 1) + pad[0];
}

}  // namespace

int main(int argc, char** argv) {
  CrashHandler::install();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "stack-overflow") return recurse(0);
  if (mode != "fault-while-allocating" && mode != "signal-in-allocator") {
    std::fprintf(stderr, "unknown mode: %s\n", mode.c_str());
    return 2;
  }
  std::random_device seeds;
  std::vector<std::thread> threads;
  for (int i = 0; i < kAllocatingThreads; ++i) threads.emplace_back(allocate_forever, seeds());
  while (g_started.load() < kAllocatingThreads) std::this_thread::yield();
  usleep(1000 + seeds() % 5000);
  if (mode == "signal-in-allocator") {
    pthread_kill(threads[seeds() % threads.size()].native_handle(), SIGSEGV);
    for (;;) pause();
  }
  // A page that may not be touched: a real fault, which the sanitizers'
  // null-pointer checks would otherwise report first.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return 3;
  *static_cast<volatile int*>(page) = 1;
  return 0;
}
