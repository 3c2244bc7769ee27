// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <vector>

namespace deadline {

// How often a waiting caller looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelPoll{25};
// How long work that keeps moving may go without a beat once its caller is
// in a hurry: long enough for one step of a healthy disk.
constexpr std::chrono::seconds kHurriedIdle{1};

// Shared by work under a time limit and the thread that waits for it. Work
// that may take long but keeps moving beats after every step that returned;
// once the waiting side gives up, given_up() tells the work to stop where it
// stands instead of carrying on unseen.
class Pulse {
 public:
  using Clock = std::chrono::steady_clock;

  Pulse() { beat(); }
  void beat() { m_last.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed); }
  Clock::time_point last_beat() const {
    return Clock::time_point(Clock::duration(m_last.load(std::memory_order_relaxed)));
  }
  bool given_up() const { return m_given_up.load(); }
  void give_up() { m_given_up.store(true); }

 private:
  std::atomic<Clock::rep> m_last{0};
  std::atomic<bool> m_given_up{false};
};

namespace detail {

inline Pulse::Clock::duration limit_of(double seconds) {
  double ms = seconds * 1000.0;
  if (!(ms > 0.0)) ms = 0.0;  // negative limits and NaN
  ms = std::min(ms, 1e12);
  return std::chrono::milliseconds(static_cast<int64_t>(ms));
}

// Runs `work` on a detached thread and waits until it ends or `seconds`
// have passed: since the start, or with `idle` since the work's last beat.
// Raising `cancel` ends the wait at once, or with `idle` once the work has
// gone kHurriedIdle without a beat. When the wait ends first, the pulse is
// given up and `fallback` returned; the work finishes on its own. The state
// both sides touch is owned by both, so whichever ends last frees it.
template <typename T>
T wait_for(double seconds, T fallback, std::function<T(Pulse&)> work, const std::atomic<bool>* cancel, bool idle) {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::optional<T> value;  // empty when the work failed
    Pulse pulse;
  };
  auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, work = std::move(work)] {
      std::optional<T> v;
      try {
        v = work(shared->pulse);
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

  const Pulse::Clock::duration limit = limit_of(seconds);
  const Pulse::Clock::time_point start = Pulse::Clock::now();
  std::unique_lock<std::mutex> lock(shared->m);
  while (!shared->done) {
    const bool hurried = cancel && cancel->load();
    if (hurried && !idle) break;
    const Pulse::Clock::duration allowed = hurried ? std::min<Pulse::Clock::duration>(limit, kHurriedIdle) : limit;
    const auto until = idle ? shared->pulse.last_beat() + allowed : start + limit;
    const auto now = Pulse::Clock::now();
    if (now >= until) break;
    shared->cv.wait_until(lock, std::min(until, now + kCancelPoll));
  }
  if (shared->done && shared->value) return std::move(*shared->value);
  shared->pulse.give_up();
  return fallback;
}

}  // namespace detail

// Runs `work` on a detached thread and waits for it up to `seconds`, or until
// `cancel` is raised; then returns `fallback` and leaves the work to finish
// on its own. The work must own everything it reads, the cancel flag
// included: it may outlive the call.
template <typename T>
T run(double seconds, T fallback, std::function<T()> work, const std::atomic<bool>* cancel) {
  return detail::wait_for<T>(
      seconds, std::move(fallback), [work = std::move(work)](Pulse&) { return work(); }, cancel, false);
}

// The same for work that reports its progress: it is given up only after
// `seconds` without a beat, so a long task that keeps moving runs to its
// end, and one stuck in a single call is abandoned. Once `hurry` is raised
// the work still ends what it is doing, as long as it never goes
// kHurriedIdle without a beat.
template <typename T>
T run_while_moving(double seconds, T fallback, std::function<T(Pulse&)> work, const std::atomic<bool>* hurry) {
  return detail::wait_for<T>(seconds, std::move(fallback), std::move(work), hurry, true);
}

// Runs every piece of work at once, each on a detached thread of its own, and
// waits for all of them together up to `seconds` in total: work that hangs
// costs the wait once, however many pieces hang. A piece that has not ended
// by then, or that no thread could be had for, gets `fallback`. As with run,
// the work must own everything it reads.
template <typename T>
std::vector<T> run_each(double seconds, T fallback, std::vector<std::function<T()>> works) {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::optional<T>> values;
    size_t left = 0;
  };
  auto shared = std::make_shared<Shared>();
  shared->values.resize(works.size());
  shared->left = works.size();
  for (size_t i = 0; i < works.size(); ++i) {
    try {
      std::thread([shared, i, work = std::move(works[i])] {
        std::optional<T> v;
        try {
          v = work();
        } catch (const std::exception&) {
          // Only memory exhaustion gets here; the caller takes the fallback.
        }
        {
          std::lock_guard<std::mutex> lock(shared->m);
          shared->values[i] = std::move(v);
          --shared->left;
        }
        shared->cv.notify_one();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: this piece takes the fallback.
      std::lock_guard<std::mutex> lock(shared->m);
      --shared->left;
    }
  }
  works.clear();  // the pieces that never ran let go of what they own now

  const auto until = Pulse::Clock::now() + detail::limit_of(seconds);
  std::vector<T> out;
  out.reserve(shared->values.size());
  std::unique_lock<std::mutex> lock(shared->m);
  shared->cv.wait_until(lock, until, [&] { return shared->left == 0; });
  for (std::optional<T>& v : shared->values) out.push_back(v ? std::move(*v) : fallback);
  return out;
}

}  // namespace deadline
