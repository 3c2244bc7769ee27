// SPDX-License-Identifier: GPL-3.0-or-later
// When a cache was last used: its files' newest access time, where the file
// system keeps access times and only there, read by a scan that itself
// changes no access time. Each case mounts a file system of its own in a
// private mount namespace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <thread>

#include "app.h"
#include "child_process.h"
#include "temp_home.h"

namespace {

using namespace std::chrono_literals;

constexpr time_t DAY = 86400;

void set_times(const std::string& path, time_t accessed, time_t modified) {
  const struct timespec times[2] = {{accessed, 0}, {modified, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The access times of the entries below root, root included, listed by
// hand: reading a folder to find them would change its own.
std::map<std::string, time_t> access_times(const std::string& root) {
  std::map<std::string, time_t> out;
  for (const char* rel : {"", "/http", "/http/a", "/http/b", "/http/a/1", "/http/b/2"}) {
    struct stat st;
    out[rel] = ::lstat((root + rel).c_str(), &st) == 0 ? st.st_atime : -1;
  }
  return out;
}

struct Case {
  const char* name;
  unsigned long flags;  // the tmpfs the cache lies on is mounted with these
  bool kept;            // whether it records access times
};

TEST(LastUseTest, CachesCarryTheirLastUseWhereTheFileSystemKeepsItAndTheScanChangesNone) {
  const time_t now = ::time(nullptr);
  const time_t written = now - 300 * DAY, read_last = now - 20 * DAY, read_before = now - 100 * DAY;
  for (const Case& c : {Case{"strictatime", MS_STRICTATIME, true}, Case{"relatime", MS_RELATIME, true},
                        Case{"noatime", MS_NOATIME, false}}) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::string cache = home.mkdir(".cache");
    const ChildOutcome run = run_in_child([&]() -> std::string {
      if (!enter_private_mount_namespace()) return "skip: no private mount namespace here";
      if (::mount("brellvane-test", cache.c_str(), "tmpfs", c.flags, nullptr) != 0)
        return "skip: tmpfs cannot be mounted here";
      const std::string pip = cache + "/pip";
      home.write(".cache/pip/http/a/1", "wheel");
      home.write(".cache/pip/http/b/2", "wheel");
      set_times(pip + "/http/a/1", read_last, written);
      set_times(pip + "/http/b/2", read_before, written);
      for (const char* dir : {"/http/a", "/http/b", "/http", ""}) set_times(pip + dir, written, written);
      const std::map<std::string, time_t> before = access_times(pip);

      App app;
      app.m_scan_only = {"pipCache"};
      app.start_scan();
      for (int i = 0; i < 6000 && app.m_worker_running.load(); ++i) std::this_thread::sleep_for(10ms);
      if (app.m_worker_running.load()) return "the scan did not end";
      app.on_poll();
      std::lock_guard<std::mutex> lock(app.m_mutex);
      const Item* item = nullptr;
      for (const CatState& cat : app.m_cats)
        for (const Item& it : cat.items)
          if (it.path == pip) item = &it;
      if (!item) return "the pip cache was not listed";
      if (access_times(pip) != before) return "the scan changed an access time";
      const time_t expected = c.kept ? read_last : 0;
      if (item->last_used != expected)
        return "last used " + std::to_string(item->last_used) + ", not " + std::to_string(expected);
      if (item->modified != written) return "the last change is not the files' own";
      if (age_basis(*item) != (c.kept ? read_last : written)) return "the age is not judged by the last use";
      return "";
    });
    if (run.skipped()) GTEST_SKIP() << run.output;
    EXPECT_TRUE(run.ok()) << run.exit_code << " " << run.signal;
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
