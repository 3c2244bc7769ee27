// Running a piece of work under a time limit: the work gets a thread of its
// own, and the caller waits for it only until the limit passes or the cancel
// flag is raised. Walks of a hung or huge file system are abandoned this way
// and finish in the background. Any thread may call it.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace deadline {

// How often a waiting caller looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelPoll{25};

// Runs `work` on a detached thread and waits for it up to `seconds`, or until
// `cancel` is raised; then returns `fallback` and leaves the work to finish
// on its own. The state both sides touch is owned by both, so whichever ends
// last frees it. The work must own everything it reads, the cancel flag
// included: it may outlive the call.
template <typename T>
T run(double seconds, T fallback, std::function<T()> work, const std::atomic<bool>* cancel) {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::optional<T> value;  // empty when the work failed
  };
  auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, work = std::move(work)] {
      std::optional<T> v;
      try {
        v = work();
      } catch (const std::exception&) {
        // Only memory exhaustion gets here; the caller takes the fallback.
      }
      {
        std::lock_guard<std::mutex> lock(shared->m);
        shared->value = std::move(v);
        shared->done = true;
      }
      shared->cv.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    return fallback;  // no thread to be had
  }

  double ms = seconds * 1000.0;
  if (!(ms > 0.0)) ms = 0.0;  // negative limits and NaN
  ms = std::min(ms, 1e12);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(ms));
  std::unique_lock<std::mutex> lock(shared->m);
  while (!shared->done && !(cancel && cancel->load())) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) break;
    shared->cv.wait_until(lock, std::min(until, now + kCancelPoll));
  }
  if (shared->done && shared->value) return std::move(*shared->value);
  return fallback;
}

}  // namespace deadline
