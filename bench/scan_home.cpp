// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the application's whole scan for the current HOME, the same App code
// path as the window but without one, and prints "<id>\t<entries>\t<bytes>"
// for every category with entries, then "total\t<entries>\t<bytes>\t<seconds>".
// With --entries FILE it also writes every entry's path to FILE, each
// followed by a NUL byte (for `du --files0-from`). With --no-verdicts the
// entries found by name are not judged, to show what the verdicts cost. With
// --no-activity the projects those entries lie in are not dated, to show
// what that costs. With --no-projects the entries are not gathered under
// their projects (the page of projects), to show what that costs. With
// --workers N the pool has N workers instead of one per processor.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app.h"

int main(int argc, char** argv) {
  const char* entries_file = nullptr;
  bool verdicts = true;
  bool activity = true;
  bool projects = true;
  int workers = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
      entries_file = argv[++i];
    } else if (std::strcmp(argv[i], "--no-verdicts") == 0) {
      verdicts = false;
    } else if (std::strcmp(argv[i], "--no-activity") == 0) {
      activity = false;
    } else if (std::strcmp(argv[i], "--no-projects") == 0) {
      projects = false;
    } else if (std::strcmp(argv[i], "--workers") == 0 && i + 1 < argc) {
      workers = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--entries FILE] [--no-verdicts] [--no-activity] [--no-projects] [--workers N]\n",
                   argv[0]);
      return 2;
    }
  }

  App app;
  app.m_judge_found = verdicts;
  app.m_date_projects = activity;
  app.m_group_projects = projects;
  app.m_scan_options.workers = workers;
  const auto start = std::chrono::steady_clock::now();
  app.start_scan();
  while (app.m_worker_running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  app.on_poll();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  FILE* entries = entries_file ? std::fopen(entries_file, "wb") : nullptr;
  if (entries_file && !entries) {
    std::perror(entries_file);
    return 1;
  }
  size_t total_entries = 0;
  int64_t total_bytes = 0;
  std::lock_guard<std::mutex> lock(app.m_mutex);
  for (const CatState& cat : app.m_cats) {
    if (cat.items.empty()) continue;
    std::printf("%s\t%zu\t%" PRId64 "\n", cat.def.id.c_str(), cat.items.size(), cat.total_size());
    total_entries += cat.items.size();
    total_bytes += cat.total_size();
    if (entries)
      for (const Item& item : cat.items) std::fwrite(item.path.c_str(), 1, item.path.size() + 1, entries);
  }
  if (entries) std::fclose(entries);
  std::printf("total\t%zu\t%" PRId64 "\t%.3f\n", total_entries, total_bytes, seconds);
  return 0;
}
