// SPDX-License-Identifier: GPL-3.0-or-later

#include "scan_pool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "catalog.h"
#include "ci.h"
#include "scanner.h"
#include "temp_home.h"
#include "walk_gate.h"

namespace {

using namespace std::chrono_literals;

// Path, name, shown in its folder, listed time, bytes, newest time, measured.
using Row = std::tuple<std::string, std::string, bool, time_t, int64_t, time_t, bool>;
using Rows = std::map<std::string, std::set<Row>>;  // by category id

// What the one-walk-at-a-time functions find: each category listed, each
// entry measured on its own.
Rows sequential(const std::vector<CategoryDef>& defs) {
  Rows out;
  for (const CategoryDef& d : defs)
    for (const ScannedInfo& i : scanner::list(d, nullptr)) {
      const scanner::Measure m = scanner::measure(i.path, nullptr);
      out[d.id].insert({i.path, i.name, i.shows_its_folder, i.modified, m.bytes, m.newest_mtime, true});
    }
  return out;
}

// Sets the number of workers and leaves the other options, such as the time limits, at their
// defaults.
scanner::ScanOptions with_workers(int workers) {
  scanner::ScanOptions o;
  o.workers = workers;
  return o;
}

// Runs a pool to the end and collects every category's results.
Rows pooled(const std::vector<CategoryDef>& defs, scanner::ScanOptions options,
            std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false)) {
  scanner::ScanPool pool(defs, std::move(options), cancel);
  Rows out;
  size_t left = defs.size();
  for (int tick = 0; left > 0 && tick < 2400; ++tick)
    for (size_t c : pool.wait_completed(25ms)) {
      --left;
      for (const scanner::EntryResult& e : pool.take(c).entries)
        out[defs[c].id].insert({e.info.path, e.info.name, e.info.shows_its_folder, e.info.modified, e.size.bytes,
                                e.size.newest_mtime, e.measured});
    }
  EXPECT_EQ(left, 0u) << "the pool did not complete every category";
  return out;
}

// The synthetic-home builder beside the repository (or beside the folder of
// worktrees holding it), or $MAKE_TREE.
std::string make_tree_script() {
  // The variable wins without a look at the file; the test itself checks that the script is
  // readable and skips if not.
  if (const char* env = std::getenv("MAKE_TREE")) return env;
  // For sources in /w/repo this tries /w/shared/bench first and then /shared/bench, one folder
  // further up.
  for (const char* up : {"/..", "/../.."}) {
    const std::string candidate = std::string(BRELLVANE_SOURCE_DIR) + up + "/shared/bench/make_tree.py";
    if (::access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return "make_tree.py";
}

TEST(ScanPoolTest, FindsExactlyWhatTheSequentialWalksFindOnSyntheticHomes) {
  const std::string script = make_tree_script();
  if (::access(script.c_str(), R_OK) != 0) SKIP_OUTSIDE_CI("make_tree.py not found at " + script);
  for (int seed : {1, 7}) {
    SCOPED_TRACE(seed);
    TempHome home;
    const std::string target = home.path("home");
    const std::string cmd =
        "python3 '" + script + "' '" + target + "' --scale 0.04 --seed " + std::to_string(seed) + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Until the new files are written back, the file system may still change
    // how many blocks a sparse one holds (an image file gains its extent
    // block), which a later walk would see as a different size.
    ::sync();
    set_env("HOME", target.c_str());
    const std::vector<CategoryDef> defs = catalog::all();
    ASSERT_GT(defs.size(), 20u);
    const Rows expected = sequential(defs);
    size_t entries = 0;
    for (const auto& [id, rows] : expected) entries += rows.size();
    ASSERT_GT(entries, 50u);
    for (int workers : {1, 2, 12}) {
      SCOPED_TRACE(workers);
      EXPECT_EQ(pooled(defs, with_workers(workers)), expected);
    }
  }
}

// Makes a category whose entries are the folders directly inside path, so "v" holding ok-0 and
// stuck gives two entries.
CategoryDef dirs_at(const std::string& id, const std::string& path) {
  CategoryDef d;
  d.id = id;
  d.path = path;
  d.listing = ChildDirectories;
  return d;
}

// Space taken on disk, not file length: st_blocks counts units of 512 bytes whatever the file
// system's block size. lstat measures a link itself, and -1 marks a path that could not be read.
int64_t blocks_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

// Asks the kernel for the thread's id, a plain number that can be kept in a set after the thread
// has ended.
int64_t tid() { return static_cast<int64_t>(::syscall(SYS_gettid)); }

// Guards the set below, which the probe fills from several workers at once. Both are globals
// because the probe lambda captures nothing.
std::mutex g_threads_m;
std::set<int64_t> g_threads_reading_links;

TEST(ScanPoolTest, HardLinksReachedByManyWorkersCountOncePerEntry) {
  TempHome home;
  const std::string file = home.write("a/big/original", std::string(200000, 'x'));
  // Adds up what the walk should find in folders: big itself, then each d and its inner. The
  // linked file is added once at the end, however many names it has.
  int64_t dirs = blocks_of(home.path("a/big"));
  for (int i = 0; i < 48; ++i) {
    const std::string dir = home.mkdir("a/big/d" + std::to_string(i) + "/inner");
    ASSERT_EQ(::link(file.c_str(), (dir + "/link").c_str()), 0);
    dirs += blocks_of(dir) + blocks_of(home.path("a/big/d" + std::to_string(i)));
  }
  home.mkdir("b/other");
  ASSERT_EQ(::link(file.c_str(), home.path("b/other/link").c_str()), 0);
  // A little time per link, so that the folders spread over the workers.
  scanner::set_entry_probe([](const char* name) {
    // Delays the links alone; other names pass without waiting, so the test stays short.
    if (std::string(name) != "link") return;
    std::this_thread::sleep_for(2ms);
    std::lock_guard<std::mutex> lock(g_threads_m);
    g_threads_reading_links.insert(tid());
  });
  const Rows rows = pooled({dirs_at("a", home.path("a")), dirs_at("b", home.path("b"))}, with_workers(8));
  // The probe applies to the whole process and would slow down and record later tests if it
  // stayed.
  scanner::set_entry_probe(nullptr);
  // Makes sure the test tests something: with a single thread reading the links, counting once
  // across workers would not have been tried. The pool is gone by now, so the set is read without
  // the lock.
  EXPECT_GT(g_threads_reading_links.size(), 1u) << "one worker did all the work";
  ASSERT_EQ(rows.at("a").size(), 1u);
  ASSERT_EQ(rows.at("b").size(), 1u);
  EXPECT_EQ(std::get<4>(*rows.at("a").begin()), dirs + blocks_of(file)) << "counted once in its entry";
  EXPECT_EQ(std::get<4>(*rows.at("b").begin()), blocks_of(home.path("b/other")) + blocks_of(file))
      << "and once more in the other entry";
}

TEST(ScanPoolTest, HungDirectoryBlocksNeitherTheOtherEntriesNorCancel) {
  TempHome home;
  for (int i = 0; i < 6; ++i) home.write("v/ok-" + std::to_string(i) + "/sub/data", std::string(9000 * (i + 1), 'x'));
  home.write("v/stuck/deeper/hang");
  const std::vector<CategoryDef> defs = {dirs_at("v", home.path("v"))};
  const Rows expected = sequential(defs);
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    WalkGate gate;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    scanner::ScanOptions o = with_workers(workers);
    o.measure_seconds = 4.0;  // room for a loaded machine to reach the stuck folder and measure the rest
    const Rows rows = pooled(defs, o, cancel);
    EXPECT_EQ(gate.blocked(), 1) << "still stuck, and the pool went on without it";
    std::set<Row> want;
    for (Row r : expected.at("v")) {
      if (std::get<0>(r) == home.path("v/stuck")) {
        std::get<4>(r) = 0;  // out of time
        std::get<5>(r) = 0;
      }
      want.insert(r);
    }
    EXPECT_EQ(rows.at("v"), want);
    std::weak_ptr<std::atomic<bool>> watch = cancel;
    cancel.reset();
    gate.open();
    EXPECT_TRUE(walks_released(watch));
  }

  // Cancelled while stuck: the pool hands back at once what it has. The
  // other six entries are settled first, so that the stuck walk is the only
  // one left that could read on after its release.
  WalkGate gate;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  scanner::ScanOptions o = with_workers(2);
  o.settled = std::make_shared<std::atomic<int>>(0);
  auto pool = std::make_unique<scanner::ScanPool>(defs, o, cancel);
  ASSERT_TRUE(gate.wait_blocked(1));
  for (int i = 0; i < 2000 && o.settled->load() < 6; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(o.settled->load(), 6);
  cancel->store(true);
  auto ended = std::async(std::launch::async, [&] {
    pool->wait_completed(25ms);
    const scanner::CategoryResult r = pool->take(0);
    pool.reset();
    return r;
  });
  ASSERT_EQ(ended.wait_for(20s), std::future_status::ready);
  const scanner::CategoryResult r = ended.get();
  EXPECT_TRUE(r.listed);
  for (const scanner::EntryResult& e : r.entries)
    if (e.info.name == "stuck") {
      EXPECT_FALSE(e.measured);
    }
  std::weak_ptr<std::atomic<bool>> watch = cancel;
  cancel.reset();
  gate.open();
  EXPECT_TRUE(walks_released(watch));
  EXPECT_EQ(gate.reads_after_open(), 0) << "the released walk saw the flag and stopped";
}

// The pooled project walk and the one-walk-at-a-time search agree on what
// they find and how they rate it: a folder the walk never enters (.cache) is
// opened only for the names below it (clangd's index), a Meson build folder
// is found by what it holds whatever its name, and a notebook's checkpoints
// are Caution in a Safe row.
TEST(ScanPoolTest, TheProjectWalkLooksIntoCacheOnlyForItsNamesAndRatesEachFind) {
  TempHome home;
  for (const char* rel : {"code/c/compile_commands.json", "code/c/.cache/clangd/index/a.idx",
                          "code/c/.cache/other/build/CMakeCache.txt", "code/c/.cache/.cache/clangd/index/b.idx",
                          "code/m/builddir/meson-private/coredata.dat", "code/m/notes/meson-private/readme.txt",
                          "code/nb/a.ipynb", "code/nb/.ipynb_checkpoints/a-checkpoint.ipynb",
                          "code/nb/.virtual_documents/a.py"})
    home.write(rel);
  catalog::set_projects_root(home.path("code"));
  std::vector<CategoryDef> defs;
  for (const CategoryDef& d : catalog::all())
    if (d.id == "buildDirs" || d.id == "pycache") defs.push_back(d);
  ASSERT_EQ(defs.size(), 2u);
  static const char* const kLevels[] = {"Safe", "Caution", "Risky"};
  const std::set<std::string> expected = {
      "buildDirs " + home.path("code/c/.cache/clangd") + " Safe",
      "buildDirs " + home.path("code/m/builddir") + " Safe",
      "pycache " + home.path("code/nb/.ipynb_checkpoints") + " Caution",
      "pycache " + home.path("code/nb/.virtual_documents") + " Safe"};
  std::set<std::string> listed;
  for (const CategoryDef& d : defs)
    for (const ScannedInfo& i : scanner::list(d, nullptr)) listed.insert(d.id + " " + i.path + " " + kLevels[i.safety]);
  EXPECT_EQ(listed, expected);
  scanner::ScanPool pool(defs, with_workers(4), std::make_shared<std::atomic<bool>>(false));
  std::set<std::string> found;
  size_t left = defs.size();
  for (int tick = 0; left > 0 && tick < 2400; ++tick)
    for (size_t c : pool.wait_completed(25ms)) {
      --left;
      for (const scanner::EntryResult& e : pool.take(c).entries)
        found.insert(defs[c].id + " " + e.info.path + " " + kLevels[e.info.safety]);
    }
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(found, expected);
  catalog::set_projects_root("");
}

// The pooled walk finds Bazel's and Nix's links as the sequential search
// does, with the same sizes, and follows none of them.
TEST(ScanPoolTest, TheProjectWalkFindsToolLinksWithoutFollowingThem) {
  TempHome home;
  home.write("code/bz/MODULE.bazel");
  home.write("outside/bazel-out/bin/node_modules/x/index.js", std::string(8192, 'b'));
  home.symlink(home.path("outside/bazel-out"), "code/bz/bazel-out");
  home.write("code/nx/default.nix");
  home.symlink(home.path("outside/bazel-out/bin"), "code/nx/result-bin");
  catalog::set_projects_root(home.path("code"));
  std::vector<CategoryDef> defs;
  for (const CategoryDef& d : catalog::all())
    if (d.id == "bazelLinks" || d.id == "nixResults" || d.id == "nodeModules") defs.push_back(d);
  ASSERT_EQ(defs.size(), 3u);
  std::set<std::string> listed;
  for (const CategoryDef& d : defs)
    for (const ScannedInfo& i : scanner::list(d, nullptr)) listed.insert(d.id + " " + i.path);
  EXPECT_EQ(listed, (std::set<std::string>{"bazelLinks " + home.path("code/bz/bazel-out"),
                                           "nixResults " + home.path("code/nx/result-bin")}));
  scanner::ScanPool pool(defs, with_workers(4), std::make_shared<std::atomic<bool>>(false));
  std::set<std::string> found;
  size_t left = defs.size();
  for (int tick = 0; left > 0 && tick < 2400; ++tick)
    for (size_t c : pool.wait_completed(25ms)) {
      --left;
      for (const scanner::EntryResult& e : pool.take(c).entries) {
        found.insert(defs[c].id + " " + e.info.path);
        // Both point into the home, which its own rows count: only the link is shown.
        EXPECT_EQ(e.info.bytes, -1) << e.info.path;
        EXPECT_EQ(e.size.bytes, 0) << e.info.path;
      }
    }
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(found, listed);
  catalog::set_projects_root("");
}

// A folder holding Meson's state is build output only while it holds none
// of the project's sources: not with a meson.build of its own, nor when
// Meson was set up in it from a source folder inside it (`meson setup ..`),
// however it was moved since. Both the search and the pooled walk hold to it.
TEST(ScanPoolTest, AMesonBuildFolderHoldingTheSourcesIsNoBuildOutput) {
  TempHome home;
  const auto info = [](const std::string& source, const std::string& build) {
    return "{\"directories\": {\"source\": \"" + source + "\", \"build\": \"" + build + "\", \"info\": \"" +
           build + "/meson-info\"}}";
  };
  home.write("code/a/builddir/meson-private/coredata.dat");
  home.write("code/a/builddir/meson-info/meson-info.json", info("/old/a", "/old/a/builddir"));
  home.write("code/a/meson.build");
  home.write("code/tarball/meson-private/coredata.dat");
  home.write("code/tarball/meson.build");
  home.write("code/tarball/main.c");
  home.write("code/outer/meson-private/coredata.dat");
  home.write("code/outer/meson-info/meson-info.json", info("/moved/outer/src", "/moved/outer"));
  home.write("code/outer/src/meson.build");
  home.write("code/outer/src/main.c");
  catalog::set_projects_root(home.path("code"));
  std::vector<CategoryDef> defs;
  for (const CategoryDef& d : catalog::all())
    if (d.id == "buildDirs") defs.push_back(d);
  ASSERT_EQ(defs.size(), 1u);
  const std::vector<std::string> expected = {home.path("code/a/builddir")};
  std::vector<std::string> listed;
  for (const ScannedInfo& i : scanner::list(defs[0], nullptr)) listed.push_back(i.path);
  EXPECT_EQ(listed, expected);
  scanner::ScanPool pool(defs, with_workers(4), std::make_shared<std::atomic<bool>>(false));
  std::vector<std::string> found;
  bool done = false;
  for (int tick = 0; !done && tick < 2400; ++tick)
    for (size_t c : pool.wait_completed(25ms)) {
      done = true;
      for (const scanner::EntryResult& e : pool.take(c).entries) found.push_back(e.info.path);
    }
  EXPECT_TRUE(done);
  EXPECT_EQ(found, expected);
  catalog::set_projects_root("");
}

// A link to a folder that holds another row's folder (or the home, as one
// to "/" does) shows only the link: its bytes are those rows' to count.
TEST(ScanPoolTest, AToolLinkToAFolderHoldingAnotherRowsIsNotMeasured) {
  TempHome home;
  char outside_template[] = "/tmp/brellvane-outside-XXXXXX";
  ASSERT_NE(::mkdtemp(outside_template), nullptr);
  const std::string outside = outside_template;
  struct Removed {
    std::string path;
    ~Removed() { remove_tree(path); }
  } removed{outside};
  ASSERT_EQ(::mkdir((outside + "/counted").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((outside + "/built").c_str(), 0755), 0);
  home.symlink(outside, "code/nx/result");
  home.symlink(outside + "/built", "code/nx/result-dev");
  catalog::set_projects_root(home.path("code"));
  CategoryDef def;
  for (const CategoryDef& d : catalog::all())
    if (d.id == "nixResults") def = d;
  ASSERT_EQ(def.id, "nixResults");
  def.fenced.push_back(outside + "/counted");
  EXPECT_EQ(scanner::linked_bytes(def, home.path("code/nx/result"), nullptr), -1);
  EXPECT_GE(scanner::linked_bytes(def, home.path("code/nx/result-dev"), nullptr), 0) << "a store path of its own";
  catalog::set_projects_root("");
}

// Makes a category that looks for folders with the given names at any depth below root.
CategoryDef search(const std::string& id, const std::string& root, std::vector<std::string> names) {
  CategoryDef d;
  d.id = id;
  d.path = root;
  d.listing = Recursive;
  d.names = std::move(names);
  return d;
}

TEST(ScanPoolTest, ProjectFolderThatNeverAnswersIsWaitedOutOnceForEveryCategory) {
  TempHome home;
  home.mkdir("code/app/node_modules/x");
  home.mkdir("code/lib/build");
  home.mkdir("code/share/hang/node_modules");  // "hang" never answers
  home.mkdir("code/zz/target");
  const std::string code = home.path("code");
  // Three categories search the same root for different names, so separate walks would each run
  // into hang.
  const std::vector<CategoryDef> defs = {search("nodeModules", code, {"node_modules"}),
                                         search("buildDirs", code, {"build", "target"}),
                                         search("venvs", code, {"venv"})};
  WalkGate gate;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  scanner::ScanOptions o = with_workers(2);
  // The limit per folder is tiny and the one for the whole listing huge, so a run that ends in
  // time shows that the folder's own limit did it.
  o.project_dir_seconds = 0.3;
  o.list_seconds = 600.0;
  auto run = std::async(std::launch::async, [&] { return pooled(defs, o, cancel); });
  ASSERT_EQ(run.wait_for(60s), std::future_status::ready) << "the search waited for the folder";
  const Rows rows = run.get();
  EXPECT_EQ(gate.blocked(), 1) << "one walk met the folder, not one per category";
  // Returns an empty set for a category without rows, where at would throw; venvs has no match and
  // depends on this.
  auto paths = [&](const std::string& id) {
    std::set<std::string> out;
    if (rows.count(id))
      for (const Row& r : rows.at(id)) out.insert(std::get<0>(r));
    return out;
  };
  // The node_modules below hang is absent because the walk could not see past that folder, while
  // its neighbours app, lib and zz are still found.
  EXPECT_EQ(paths("nodeModules"), (std::set<std::string>{code + "/app/node_modules"}));
  EXPECT_EQ(paths("buildDirs"), (std::set<std::string>{code + "/lib/build", code + "/zz/target"}));
  EXPECT_TRUE(paths("venvs").empty());
  std::weak_ptr<std::atomic<bool>> watch = cancel;
  // Raised before the gate opens, so the released walk finds the flag set and does not carry on
  // searching.
  cancel->store(true);
  cancel.reset();
  gate.open();
  EXPECT_TRUE(walks_released(watch));
}

// Runs fn in a forked child and returns its exit code, -1 if it did not exit.
int run_in_child(const std::function<int()>& fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(120);
    // Stays 100 when fn throws, which keeps an exception apart from the small codes the tests
    // return. The child leaves through _exit, so it runs none of the parent's exit handlers.
    int code = 100;
    try {
      code = fn();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal, including the alarm after 120 seconds, did not exit and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The count includes the descriptor that the listing itself opens. It is there in each call, so
// the difference between two counts is what matters.
int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Builds `depth` levels of d/ below `root`, each with a file f and, when
// `branch`, a side folder s holding a file, so that every level waits with
// a subdirectory still to enter. Works below PATH_MAX by descriptor.
void build_deep(const std::string& root, int depth, bool branch) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth && fd >= 0; ++i) {
    ::mkdirat(fd, "d", 0755);
    const int f = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
    if (f >= 0) ::close(f);
    if (branch) {
      ::mkdirat(fd, "s", 0755);
      const int g = ::openat(fd, "s/g", O_WRONLY | O_CREAT, 0644);
      if (g >= 0) ::close(g);
    }
    // The next folder is opened relative to the current one, which is closed right after, so one
    // folder descriptor is held between levels at any depth. If an open fails, fd turns negative
    // and the loop ends.
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  if (fd >= 0) ::close(fd);
}

TEST(ScanPoolTest, TreesDeeperThanTheDescriptorLimitAreMeasuredExactlyWithoutLeaks) {
  TempHome home;
  // Each level adds the two bytes "/d", so 2500 levels make 5000 bytes, beyond the 4096 that a
  // single path may have on Linux.
  build_deep(home.mkdir("v/chain"), 2500, false);  // paths of more than 5000 bytes
  build_deep(home.mkdir("v/branching"), 200, true);
  const std::vector<CategoryDef> defs = {dirs_at("v", home.path("v"))};
  std::map<std::string, int64_t> expected;
  for (const char* name : {"chain", "branching"})
    expected[name] = scanner::measure(home.path(std::string("v/") + name), nullptr).bytes;
  // Catches a chain that was cut short while being built: at 4096 bytes for each level's file
  // system block it has to exceed 10,240,000 bytes.
  ASSERT_GT(expected["chain"], 2500 * 4096);

  // In a child first, while this process has no thread that a fork could cut off.
  const int code = run_in_child([&] {
    // Sixteen descriptors, those already open included, against a tree 2500 levels deep: a walk
    // that kept one open per level would fail.
    const struct rlimit limit = {16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    const Rows rows = pooled(defs, with_workers(8));
    if (!rows.count("v") || rows.at("v").size() != 2) return 3;
    // Failed expectations in the child would not reach the parent, so each step answers with a
    // code of its own: 2 for the limit, 3 for missing entries, 4 for a wrong or unfinished size.
    for (const Row& r : rows.at("v"))
      if (std::get<4>(r) != expected[std::get<1>(r)] || !std::get<6>(r)) return 4;
    return 0;
  });
  EXPECT_EQ(code, 0);

  // Counted around a complete run; the pool is destroyed inside pooled, so whatever it opened has
  // to be closed again by the second count.
  const int before = open_descriptors();
  const Rows rows = pooled(defs, with_workers(6));
  ASSERT_EQ(rows.count("v"), 1u);
  for (const Row& r : rows.at("v")) EXPECT_EQ(std::get<4>(r), expected[std::get<1>(r)]) << std::get<1>(r);
  EXPECT_EQ(open_descriptors(), before) << "a descriptor was left open";
}

// A test home left behind fills a CI machine's disk run after run: the ones
// these tests build must go whole, however deep or locked.
TEST(ScanPoolTest, ATestHomeIsRemovedWholeHoweverDeepOrLockedItsTreeIs) {
  std::string root;
  {
    TempHome home;
    root = home.path("");
    build_deep(home.mkdir("v/chain"), 2500, false);
    home.write("locked/inner/f", "x");
    home.symlink("/", "locked/to-root");
    ::chmod(home.path("locked/inner").c_str(), 0);
    ::chmod(home.path("locked").c_str(), 0500);
  }
  struct stat st {};
  EXPECT_NE(::lstat(root.c_str(), &st), 0) << root << " is still there";
  EXPECT_EQ(::lstat("/usr", &st), 0);
}

TEST(ScanPoolTest, WorkersFollowTheProcessorsTheProcessMayUse) {
  // Reads the processors this process may use, which can be fewer than the machine has, for
  // instance in a container.
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  const int available = CPU_COUNT(&all);
  // Two per processor, at least four, at most 32.
  EXPECT_EQ(scanner::default_scan_workers(), std::clamp(2 * available, 4, 32));
  for (int wanted : {1, 3}) {
    // A mask cannot be narrowed to more processors than are allowed now, so a small machine leaves
    // out the run with three.
    if (wanted > available) continue;
    SCOPED_TRACE(wanted);
    const int code = run_in_child([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      // Picks the first allowed processors, as those numbered from 0 may not be in the mask.
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &set);
          ++taken;
        }
      if (::sched_setaffinity(0, sizeof set, &set) != 0) return 2;
      // One processor gives 2, raised to the floor of 4; three give 6. The ceiling of 32 is out of
      // reach here.
      const int expected = std::max(2 * wanted, 4);
      if (scanner::default_scan_workers() != expected) return 3;
      // No categories are needed, as just the number of workers is looked at; default options
      // leave that choice to the pool.
      scanner::ScanPool pool({}, scanner::ScanOptions{}, std::make_shared<std::atomic<bool>>(false));
      return pool.workers() == expected ? 0 : 4;
    });
    EXPECT_EQ(code, 0);
  }
  // Few descriptors make for few workers: each needs some of its own.
  const int code = run_in_child([&] {
    // Twelve workers are asked for, but a limit of 16 descriptors brings the pool down to 2, so an
    // explicit wish gives way to what the process can afford.
    const struct rlimit limit = {16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    scanner::ScanPool pool({}, with_workers(12), std::make_shared<std::atomic<bool>>(false));
    return pool.workers() == 2 ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
}


// A folder of thousands of folders is read a kernel buffer at a time, the
// rest waiting while the folders already met are entered; nothing may be
// lost or counted twice at the seams, with any number of workers, and with
// too few descriptors to keep such a folder open while it waits.
TEST(ScanPoolTest, FoldersOfThousandsOfFoldersAreMeasuredExactly) {
  TempHome home;
  const std::string wide = home.mkdir("v/wide");
  const std::string shared = home.write("v/wide/shared", std::string(50000, 's'));
  const std::string padding(40, 'p');  // long names: many kernel buffers
  for (int i = 0; i < 3000; ++i) {
    const std::string sub = "v/wide/" + padding + std::to_string(i);
    home.write(sub + "/f", std::string(static_cast<size_t>(i % 7) * 3000, 'x'));
    if (i % 500 == 0)
      for (int j = 0; j < 300; ++j) home.mkdir(sub + "/inner/" + padding + std::to_string(j));
    if (i % 3 == 0) {
      ASSERT_EQ(::link(shared.c_str(), home.path(sub + "/link").c_str()), 0);
    }
  }
  home.write("v/narrow/f", "a little");
  const std::vector<CategoryDef> defs = {dirs_at("v", home.path("v"))};
  std::map<std::string, int64_t> expected;
  for (const char* name : {"wide", "narrow"})
    expected[name] = scanner::measure(home.path(std::string("v/") + name), nullptr).bytes;
  ASSERT_GT(expected["wide"], 3000 * 4096);

  // In a child first, while this process has no thread that a fork could cut off.
  const int code = run_in_child([&] {
    const struct rlimit limit = {16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    const Rows rows = pooled(defs, with_workers(8));
    if (!rows.count("v") || rows.at("v").size() != 2) return 3;
    for (const Row& r : rows.at("v"))
      if (std::get<4>(r) != expected[std::get<1>(r)] || !std::get<6>(r)) return 4;
    return 0;
  });
  EXPECT_EQ(code, 0);

  const int before = open_descriptors();
  for (int workers : {1, 3, 16}) {
    SCOPED_TRACE(workers);
    const Rows rows = pooled(defs, with_workers(workers));
    ASSERT_EQ(rows.count("v"), 1u);
    ASSERT_EQ(rows.at("v").size(), 2u);
    for (const Row& r : rows.at("v")) EXPECT_EQ(std::get<4>(r), expected[std::get<1>(r)]) << std::get<1>(r);
  }
  EXPECT_EQ(open_descriptors(), before) << "a descriptor was left open";
}

}  // namespace
