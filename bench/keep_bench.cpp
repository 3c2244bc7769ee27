// SPDX-License-Identifier: GPL-3.0-or-later
// What a long list of kept paths costs, in a home of its own under /tmp:
//   keep_bench [PATHS]
// The median time of loading a settings file that keeps PATHS paths (default
// 10,000), of learning where they lie (keep_list::resolve, half of them
// existing folders), of the guard judging a path with that list, and of
// marking a model of PATHS entries by it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "deletion_guard.h"
#include "keep_list.h"
#include "settings.h"

namespace {

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double time_ms(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(time_ms(work));
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  char root[] = "/tmp/keep-bench-XXXXXX";
  if (!::mkdtemp(root)) return 1;
  const std::string home = root;
  ::setenv("HOME", root, 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::mkdir((home + "/code").c_str(), 0755);

  Settings settings;
  for (int i = 0; i < count; ++i) {
    const std::string project = home + "/code/project-" + std::to_string(i);
    if (i % 2 == 0) ::mkdir(project.c_str(), 0755);
    settings.kept.push_back(project + "/node_modules");
    if (i % 2 == 0) ::mkdir(settings.kept.back().c_str(), 0755);
  }
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get() = settings;
  if (!store.save()) return 1;

  const double load = median_ms(21, [&] {
    store.mutable_get() = Settings();
    store.load();
  });
  if (store.get().kept.size() != static_cast<size_t>(count)) return 1;
  const double resolve = time_ms([] { keep_list::resolve(); });
  const std::string free_path = home + "/code/project-0/dist";
  const std::string kept_path = home + "/code/project-2/node_modules/pkg";
  const double judge_free = median_ms(1001, [&] { deletion_guard::reason_key(free_path); });
  const double judge_kept = median_ms(1001, [&] { deletion_guard::reason_key(kept_path); });
  App app;
  CatState cat;
  for (int i = 0; i < count; ++i) {
    Item item;
    item.path = home + "/code/project-" + std::to_string(i) + "/node_modules";
    cat.items.push_back(item);
  }
  app.m_cats.push_back(std::move(cat));
  const double mark = median_ms(11, [&] { app.mark_kept(); });

  std::printf("kept paths\t%d\n", count);
  std::printf("load settings.json\t%.2f ms\n", load);
  std::printf("resolve (first time)\t%.2f ms\n", resolve);
  std::printf("guard, path not kept\t%.4f ms\n", judge_free);
  std::printf("guard, path inside a kept one\t%.4f ms\n", judge_kept);
  std::printf("mark %d entries\t%.2f ms\n", count, mark);
  return std::system(("rm -rf '" + home + "'").c_str()) == 0 ? 0 : 1;
}
