// SPDX-License-Identifier: GPL-3.0-or-later
// A whole scan on one pool of worker threads: every category is listed and
// every entry measured by the same workers, one directory at a time, so one
// huge entry spreads over every processor and no category waits for
// another. The projects folder is walked once for all the categories that
// search it. Results are exactly those of scanner::list and scanner::measure.
//
// Threads: the ScanPool object belongs to one thread (the scan thread), which
// waits on it and takes the finished categories. The workers are detached and
// share the pool's state, so a worker stuck in a directory that never answers
// keeps nothing alive but that state: the scan goes on without it, another
// worker takes its place, and destroying the ScanPool never waits for it.
// Linking the pool limits the C library's memory arenas for the whole
// process to a few, shared by every thread, from its start; while a scan
// runs and when it ends, the pages freed in them go back to the system.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "activity.h"
#include "catalog.h"
#include "provenance.h"
#include "scanner.h"

namespace scanner {

struct ScanOptions {
  double list_seconds = 120.0;        // one category's listing, or the whole walk of a projects folder
  double measure_seconds = 45.0;      // one entry, from the moment a worker starts on it
  double project_dir_seconds = 10.0;  // one folder of the project search that does not answer
  int workers = 0;                    // 0: default_scan_workers()
  int nice = -1;                      // the workers' nice value; -1 leaves it as inherited
  // Raised once per entry whose measurement has ended (in time or not).
  std::shared_ptr<std::atomic<int>> settled;
  // Entries found by name in the projects folder are judged with these
  // repositories, beside their measurement and within its time limit; null
  // leaves them unchecked.
  std::shared_ptr<provenance::RepoCache> repos;
  // The version files in the user's projects, read once for every row of
  // installed versions; null walks them for each such row.
  std::shared_ptr<in_use::ProjectPins> pins;
  // The same entries get the time their project was last worked on, beside
  // their measurement and within its time limit; null leaves it unknown.
  std::shared_ptr<activity::ProjectActivity> activity;
};

struct EntryResult {
  ScannedInfo info;
  Measure size;  // a zero Measure for an entry that ran out of time
  bool measured = false;  // false: the scan was cancelled before its walk ended
  provenance::Verdict verdict;  // Pending when cancelled before it arrived
  time_t activity = 0;          // project last worked on; 0 when not known
};

struct CategoryResult {
  bool listed = false;  // false: cancelled before its entries were known
  std::vector<EntryResult> entries;  // in listing order
};

// Two workers per processor this process may run on (its affinity mask), at
// least 4 and at most 32: with a cold cache the disk sets the pace, and it
// answers several requests at once.
int default_scan_workers();

class ScanPool {
 public:
  // Starts the workers on every category at once. `cancel` is shared with
  // every walk; raising it ends them all.
  ScanPool(std::vector<CategoryDef> defs, ScanOptions options, std::shared_ptr<const std::atomic<bool>> cancel);
  ~ScanPool();
  ScanPool(const ScanPool&) = delete;
  ScanPool& operator=(const ScanPool&) = delete;

  int workers() const;

  // Waits until a category completes or `timeout` passes; returns the
  // indices (into the definitions given) of the categories completed since
  // the last call. Also enforces the time limits, so call it regularly.
  std::vector<size_t> wait_completed(std::chrono::milliseconds timeout);

  // A completed category, or after a cancellation whatever the category had:
  // its entries when its listing had ended, each measured or not. Once per
  // category.
  CategoryResult take(size_t category);

  struct State;

 private:
  std::shared_ptr<State> m_state;
  std::chrono::steady_clock::time_point m_trimmed = std::chrono::steady_clock::now();
};

}  // namespace scanner
