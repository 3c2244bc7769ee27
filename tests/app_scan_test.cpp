// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "app.h"
#include "dead_mount.h"
#include "git_repo.h"
#include "i18n.h"
#include "scanner.h"
#include "settings.h"
#include "text_file.h"
#include "temp_home.h"
#include "walk_gate.h"

namespace {

using namespace std::chrono_literals;

// Waits for the scan thread to end, then collects it the way the poll tick does.
void finish_scan(App& app) {
  // At most 3000 sleeps of 10 ms, so a scan gets about 30 s before the test fails. Tests that set
  // a limit of 600 s rely on this: if such a limit were the one that ended the walk, this wait
  // would run out first.
  for (int i = 0; i < 3000 && app.m_worker_running.load(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(app.m_worker_running.load()) << "the scan did not end";
  // No main loop runs in these tests, so the tick is called by hand. Afterwards the worker has
  // been collected, which is why callers may read m_cats without taking m_mutex.
  app.on_poll();
  EXPECT_FALSE(app.m_scanning);
}

// Returns a pointer into m_cats, good only until that vector changes, or nullptr for an id that is
// not in it. A scan can leave categories out, so a lookup that may miss has to be checked before
// use.
const CatState* category(const App& app, const std::string& id) {
  for (const CatState& c : app.m_cats)
    if (c.def.id == id) return &c;
  return nullptr;
}

// Builds a category by hand, outside the catalog. Its safety starts at Caution so that a rise to
// Risky on the kept entry can be told from the starting value.
CatState versions_at(const std::string& path, bool keep_newest) {
  CatState cat;
  cat.def.id = "versions";
  cat.def.path = path;
  cat.def.listing = ChildDirectories;
  cat.def.safety = Caution;
  cat.def.keep_newest = keep_newest;
  return cat;
}

// Asks the scanner itself for the order of the entries instead of assuming one. The tests use it
// where the outcome depends on which entry is listed first.
std::vector<std::string> listing_order(const std::string& path) {
  std::vector<std::string> names;
  for (const ScannedInfo& i : scanner::list(versions_at(path, false).def, nullptr)) names.push_back(i.name);
  return names;
}

struct OrderCase {
  const char* a;
  const char* b;
  bool less;
};

TEST(NaturalOrderTest, ComparesDigitRunsByValue) {
  // A digit run counts as one number: in "1.9" and "1.10" the first parts tie and 9 < 10 decides,
  // and in "v9a" and "v10" the same comparison decides before the "a" matters. Runs of equal value
  // tie whatever their leading zeros, so "07" and "7" are not less in either direction. A string
  // that is a prefix of another comes first.
  const OrderCase cases[] = {
      {"1.9", "1.10", true},
      {"1.10", "1.9", false},
      {"tool2", "tool10", true},
      {"ndk-21", "ndk-21.4", true},
      {"abc", "abd", true},
      {"21.4.7075529", "25.1.8937393", true},
      {"1.2.10", "1.2.9", false},
      {"07", "7", false},
      {"7", "07", false},
      {"x0012", "x12", false},
      {"000", "0", false},
      {"v9a", "v10", true},
      {"same", "same", false},
      {"", "a", true},
      {"a", "", false},
      {"B", "a", true},
      {"\xc3\xa9", "a", true},  // bytes of non-ASCII characters sort first
      {"a", "\xc3\xa9", false},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(natural_less(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(ScanCategoryTest, KeepsTheNewestVersionByNaturalOrder) {
  struct Case {
    std::vector<std::string> names;
    std::string kept;  // empty: the first of the names in listing order
  };
  // The last case is a tie: neither "07" nor "7" is less than the other, so the entry listed first
  // has to win. Its name is left empty here because the listing order is known only once the
  // folders exist.
  const std::vector<Case> cases = {
      {{"1.9", "1.10"}, "1.10"},
      {{"21.4.7075529", "25.1.8937393"}, "25.1.8937393"},
      {{"ndk-21.4", "ndk-21", "ndk-9"}, "ndk-21.4"},
      {{"07", "7"}, ""},
  };
  for (const Case& c : cases) {
    TempHome home;
    for (const std::string& n : c.names) home.mkdir("v/" + n);
    // Resolves the tie by listing the same folder that scan_category lists below; the expectation
    // holds as long as both listings give the same order.
    const std::string kept = c.kept.empty() ? listing_order(home.path("v")).front() : c.kept;
    SCOPED_TRACE(kept);
    App app;
    CatState cat = versions_at(home.path("v"), true);
    // Called directly on a category the App does not own, so the scan runs on this thread and
    // needs neither a worker nor a poll tick.
    app.scan_category(cat);
    ASSERT_EQ(cat.items.size(), c.names.size());
    for (const Item& item : cat.items) {
      // Exactly one entry may carry the mark, and the mark goes together with the rise from
      // Caution to Risky; the other entries keep the category's own safety.
      EXPECT_EQ(item.keep_hint, item.name == kept) << item.name;
      EXPECT_EQ(item.safety, item.name == kept ? Risky : Caution) << item.name;
    }
  }
}

// The newest of each product is kept; a product with one entry keeps it.
TEST(ScanCategoryTest, KeepsTheNewestOfEachProduct) {
  struct Case {
    std::vector<std::string> names;  // in listing order
    std::set<std::string> kept;
  };
  // The name without its version tells the products apart. "34.0.0" and "30.0.3" compete with each
  // other but not with "ndk-9" and "ndk-21.4", so two entries are kept, one from each pair. "07"
  // and "7" tie and the first listed stays. Names without a version, such as "a", "b" and "c", are
  // products of one entry each, and an empty list is accepted.
  const std::vector<Case> cases = {
      {{"IntelliJIdea2023.2", "PyCharm2024.3", "IntelliJIdea2024.3", "PyCharm2023.3", "consentOptions"},
       {"IntelliJIdea2024.3", "PyCharm2024.3", "consentOptions"}},
      {{"34.0.0", "30.0.3", "ndk-9", "ndk-21.4"}, {"34.0.0", "ndk-21.4"}},
      {{"07", "7", "tool"}, {"07", "tool"}},
      {{"a", "b", "c"}, {"a", "b", "c"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Item> items;
    for (const std::string& n : c.names) {
      Item item;
      item.name = n;
      item.safety = Caution;
      items.push_back(item);
    }
    // Changes the items in place and needs no files on disk; name and safety are the only fields
    // set here.
    mark_newest_per_product(items);
    for (const Item& item : items) {
      const bool kept = c.kept.count(item.name) > 0;
      EXPECT_EQ(item.keep_hint, kept) << item.name;
      EXPECT_EQ(item.safety, kept ? Risky : Caution) << item.name;
    }
  }
}

TEST(ScanCategoryTest, NoKeepMarkWithoutTheFlag) {
  TempHome home;
  home.mkdir("v/1.0");
  home.mkdir("v/2.0");
  App app;
  // The same kind of folder with keep_newest off: the higher version must not be singled out,
  // neither by the mark nor by its safety.
  CatState cat = versions_at(home.path("v"), false);
  app.scan_category(cat);
  ASSERT_EQ(cat.items.size(), 2u);
  for (const Item& item : cat.items) {
    EXPECT_FALSE(item.keep_hint);
    EXPECT_EQ(item.safety, Caution);
  }
}

TEST(ScanCategoryTest, MeasuresEveryEntryAndSortsLargestFirst) {
  TempHome home;
  // The sizes are far apart, 100 KiB, 1 MiB, one byte and an empty folder, so the expected order
  // does not hang on how the file system rounds them.
  home.write("v/mid/data", std::string(100 << 10, 'x'));
  home.write("v/large/data", std::string(1 << 20, 'x'));
  home.write("v/small/data", "x");
  home.mkdir("v/empty");
  // Each pair holds the access and the modification time. The folder "mid" is set to 1000 and the
  // file in it to 5000, so a result of 5000 can only have come from inside the folder. The times
  // are set after all writes, because creating a file would change its folder's time again.
  const struct timespec old_times[2] = {{1000, 0}, {1000, 0}};
  const struct timespec new_times[2] = {{5000, 0}, {5000, 0}};
  ::utimensat(AT_FDCWD, home.path("v/mid/data").c_str(), new_times, 0);
  ::utimensat(AT_FDCWD, home.path("v/mid").c_str(), old_times, 0);
  App app;
  CatState cat = versions_at(home.path("v"), false);
  app.scan_category(cat);
  std::vector<std::string> order;
  for (const Item& item : cat.items) {
    order.push_back(item.name);
    EXPECT_TRUE(item.size_known);
    // Compared with scanner::size and not with the number of bytes written, so the check holds
    // whichever way the scanner counts a file's size.
    EXPECT_EQ(item.size, scanner::size(item.path, nullptr)) << item.name;
    EXPECT_EQ(item.path, home.path("v/" + item.name));
    EXPECT_FALSE(item.selected);
    if (item.name == "mid") {
      EXPECT_EQ(item.modified, 5000) << "raised to the newest time inside";
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"large", "mid", "small", "empty"}));
}

// A home with three categories: gradleCaches and gradleDists (Java), then
// npmCache (JavaScript), plus a project for the project search.
void build_home(const TempHome& home) {
  // The tests below count on these contents: two entries in gradleCaches, one each in gradleDists,
  // npmCache and nodeModules, five in all. Of the two caches, modules-2 with 40000 bytes must sort
  // before jars-9 with 4000. Adding a file that forms a new entry changes the expected counts
  // further down.
  home.write(".gradle/caches/modules-2/a.jar", std::string(40000, 'x'));
  home.write(".gradle/caches/jars-9/b.jar", std::string(4000, 'x'));
  home.write(".gradle/wrapper/dists/gradle-8.5/bin/gradle", std::string(9000, 'x'));
  home.write(".npm/_cacache/index-v5/00/entry", std::string(5000, 'x'));
  home.write("code/app/node_modules/left-pad/index.js", std::string(300, 'x'));
}

TEST(ScanTest, ScansEveryCategoryInCatalogOrder) {
  TempHome home;
  build_home(home);
  App app;
  app.start_scan();
  finish_scan(app);
  std::vector<std::string> ids, expected_ids;
  // The expected order is read from the catalog at run time, so a category added there needs no
  // change here.
  for (const CategoryDef& d : catalog::all()) expected_ids.push_back(d.id);
  for (const CatState& c : app.m_cats) {
    ids.push_back(c.def.id);
    EXPECT_TRUE(c.did_scan) << c.def.id;
    EXPECT_FALSE(c.scanning) << c.def.id;
    for (const Item& item : c.items) EXPECT_TRUE(item.size_known) << item.path;
  }
  EXPECT_EQ(ids, expected_ids);
  // buildDirs is listed with zero entries on purpose: a category that finds nothing still has to
  // be present and marked as scanned.
  const std::pair<const char*, size_t> counts[] = {
      {"gradleCaches", 2}, {"gradleDists", 1}, {"npmCache", 1}, {"nodeModules", 1}, {"buildDirs", 0}};
  for (const auto& [id, count] : counts) {
    const CatState* c = category(app, id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(c->items.size(), count) << id;
  }
  const CatState* caches = category(app, "gradleCaches");
  EXPECT_EQ(caches->items[0].name, "modules-2");
  EXPECT_EQ(caches->total_size(), scanner::size(home.path(".gradle/caches/modules-2"), nullptr) +
                                      scanner::size(home.path(".gradle/caches/jars-9"), nullptr));
}

TEST(ScanTest, RescanStartsFromNothingAndDropsEverySelection) {
  TempHome home;
  build_home(home);
  App app;
  app.start_scan();
  finish_scan(app);
  {
    // The first scan has been collected, but the items are changed under the same mutex the scan
    // uses. Selections and a status text are planted so that the rescan has something to drop.
    std::lock_guard<std::mutex> lock(app.m_mutex);
    for (CatState& c : app.m_cats)
      for (Item& item : c.items) item.selected = true;
    app.m_status_message = "Freed 3 MB";
  }
  // Holds every category of the rescan: the two listings, the one
  // measurement and the project search each meet a folder that never answers.
  for (const char* rel : {".gradle/caches/hang", ".gradle/wrapper/dists/hang", ".npm/_cacache/hang", "hang"})
    home.mkdir(rel);
  // Created only after the first scan has finished, so that scan is not held up; from here on a
  // walk that meets an entry named "hang" stays blocked until the gate opens.
  WalkGate gate;
  app.m_scan_options.project_dir_seconds = 600.0;
  app.start_scan();
  // With all four walks stuck, the rescan is frozen midway and its starting state can be inspected
  // without a race against its results.
  ASSERT_TRUE(gate.wait_blocked(4));
  {
    // The scan thread is alive here, unlike after finish_scan, so m_cats may only be read under
    // the mutex.
    std::lock_guard<std::mutex> lock(app.m_mutex);
    EXPECT_EQ(app.m_status_message, "");
    for (const CatState& c : app.m_cats) {
      EXPECT_TRUE(c.items.empty()) << c.def.id;
      EXPECT_FALSE(c.did_scan) << c.def.id;
      EXPECT_TRUE(c.scanning) << c.def.id << " is under way with all the others";
    }
  }
  gate.open();
  finish_scan(app);
  size_t items = 0;
  for (const CatState& c : app.m_cats)
    for (const Item& item : c.items) {
      EXPECT_FALSE(item.selected) << item.path;
      ++items;
    }
  // Five entries from build_home plus the two new "hang" folders in .gradle/caches and
  // .gradle/wrapper/dists. The one under .npm/_cacache lies inside an existing entry, and the one
  // in the home itself belongs to no category.
  EXPECT_EQ(items, 7u);
}

// Polls until `done` holds, up to 20 s.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(10ms);
  // Asks once more after the last sleep, so a condition met during that sleep still counts. The
  // predicate therefore runs many times and must be free of side effects.
  return done();
}

TEST(ScanTest, CancellingKeepsWhatWasMeasuredAndLeavesUnlistedCategoriesUnscanned) {
  TempHome home;
  build_home(home);
  for (int i = 0; i < 12; ++i) home.mkdir(".gradle/caches/entry-" + std::to_string(i));
  // The listing order is taken before the "hang" files exist, while every folder can still be
  // read. It decides which four entries stay measurable, and the same four names are expected as
  // measured at the end.
  const std::vector<std::string> order = listing_order(home.path(".gradle/caches"));
  ASSERT_EQ(order.size(), 14u);
  // Four entries of gradleCaches can be measured, ten never answer; the
  // listing of gradleDists never answers either.
  for (size_t i = 0; i < order.size(); ++i)
    home.write(".gradle/caches/" + order[i] + (i < 4 ? "/data" : "/hang"), std::string(10000 * (i + 1), 'x'));
  home.mkdir(".gradle/wrapper/dists/hang");
  WalkGate gate;
  App app;
  // Both limits are set far beyond the length of the test, so that only the cancel can end the
  // stuck walks.
  app.m_scan_options.measure_seconds = 600.0;
  app.m_scan_options.list_seconds = 600.0;
  app.start_scan();
  // Ten entries of gradleCaches stuck in measuring and the one stuck listing of gradleDists.
  ASSERT_TRUE(gate.wait_blocked(11));
  // The four, npmCache's entry and the project search's find.
  ASSERT_TRUE(eventually([&] { return app.m_scan_options.settled->load() == 6; }));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> lock(app.m_mutex);
    return category(app, "npmCache")->did_scan && category(app, "nodeModules")->did_scan;
  })) << "no category waits for another";
  // Runs on a thread of its own so that the wait for it can be timed: 60 s is generous for a
  // cancel that leaves stuck walks behind, yet far below their 600 s limits.
  auto cancel = std::async(std::launch::async, [&] { app.cancel_scan(); });
  ASSERT_EQ(cancel.wait_for(60s), std::future_status::ready) << "cancelling waited for stuck walks";
  // The count is unchanged after the cancel returned, so it came back while the walks were still
  // stuck and not because they had ended.
  EXPECT_EQ(gate.blocked(), 11);

  const CatState* caches = category(app, "gradleCaches");
  ASSERT_NE(caches, nullptr);
  // The listing itself had completed, so the category counts as scanned although only 4 of its 14
  // entries have a size.
  EXPECT_TRUE(caches->did_scan);
  EXPECT_FALSE(caches->scanning);
  ASSERT_EQ(caches->items.size(), 14u);
  std::set<std::string> measured;
  for (size_t i = 0; i < caches->items.size(); ++i) {
    const Item& item = caches->items[i];
    // Measured entries come first, largest first, and the unmeasured ones follow. A size of -1
    // with size_known false marks an entry whose measurement never finished, which is different
    // from a known size of 0.
    if (i < 4) {
      EXPECT_TRUE(item.size_known) << item.name;
      EXPECT_EQ(item.size, scanner::size(item.path, nullptr)) << item.name;
      if (i > 0) {
        EXPECT_LE(item.size, caches->items[i - 1].size) << "largest first";
      }
      measured.insert(item.name);
    } else {
      EXPECT_FALSE(item.size_known) << item.name;
      EXPECT_EQ(item.size, -1) << item.name;
    }
  }
  EXPECT_EQ(measured, (std::set<std::string>(order.begin(), order.begin() + 4)));
  const CatState* dists = category(app, "gradleDists");
  // A listing that never returned leaves did_scan false, so the category can be told from one that
  // was scanned and found empty.
  EXPECT_FALSE(dists->did_scan);
  EXPECT_FALSE(dists->scanning);
  EXPECT_TRUE(dists->items.empty());
  EXPECT_EQ(category(app, "npmCache")->items.size(), 1u);

  // A weak pointer watches the flag without owning it. Each stuck walk shares ownership, so a use
  // count of 1 means that only the App's own m_cancel is left and every walk has let go.
  const std::weak_ptr<std::atomic<bool>> flag = app.m_cancel;
  gate.open();
  for (int i = 0; i < 2000 && flag.use_count() > 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(flag.use_count(), 1) << "the stuck walks stopped once released";
}

TEST(ScanTest, TimeLimitsCutOffStuckWalksAndTheScanGoesOn) {
  TempHome home;
  build_home(home);
  home.mkdir(".gradle/caches/hang");                   // the listing of gradleCaches sticks
  home.write(".gradle/wrapper/dists/stuck/hang", "x");  // measuring this entry sticks
  WalkGate gate;
  App app;
  app.m_scan_options.list_seconds = 0.2;
  app.m_scan_options.measure_seconds = 0.2;
  app.start_scan();
  finish_scan(app);
  // The listing of gradleCaches and the measurement of "stuck". Both are still blocked after the
  // scan has ended, which shows they were abandoned at their limits of 0.2 s and not waited for.
  EXPECT_EQ(gate.blocked(), 2) << "neither the scan nor the caller waited for the stuck walks";

  const CatState* caches = category(app, "gradleCaches");
  // A listing that runs out of time ends as scanned and empty, whereas a cancelled one stays
  // unscanned.
  EXPECT_TRUE(caches->did_scan);
  EXPECT_TRUE(caches->items.empty());
  const CatState* dists = category(app, "gradleDists");
  ASSERT_EQ(dists->items.size(), 2u);
  EXPECT_EQ(dists->items[0].name, "gradle-8.5");
  EXPECT_EQ(dists->items[0].size, scanner::size(dists->items[0].path, nullptr));
  EXPECT_EQ(dists->items[1].name, "stuck");
  // An entry that runs into the measuring limit is settled with a known size of 0 and so sorts
  // after gradle-8.5. After a cancel the same entry would keep -1 and size_known false.
  EXPECT_TRUE(dists->items[1].size_known);
  EXPECT_EQ(dists->items[1].size, 0);
  EXPECT_EQ(category(app, "npmCache")->items.size(), 1u);
  EXPECT_EQ(category(app, "nodeModules")->items.size(), 1u);

  const std::weak_ptr<std::atomic<bool>> flag = app.m_cancel;
  gate.open();
  for (int i = 0; i < 2000 && flag.use_count() > 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(flag.use_count(), 1);
}

TEST(ScanTest, ProjectFolderThatNeverAnswersIsGivenUpAloneAndTheProjectsElsewhereAreListed) {
  TempHome home;
  build_home(home);
  home.mkdir("code/share/hang/node_modules");  // a dead mount inside the projects folder
  home.mkdir("code/lib/build");
  WalkGate gate;
  App app;
  // The limit for a single folder is the one under test. With the listing limit at 600 s,
  // finish_scan would give up after 30 s if the search relied on that limit instead.
  app.m_scan_options.project_dir_seconds = 0.3;
  app.m_scan_options.list_seconds = 600.0;  // far beyond the time the scan may take
  app.start_scan();
  finish_scan(app);
  EXPECT_EQ(gate.blocked(), 1) << "one walk met the folder for all project categories";
  const CatState* modules = category(app, "nodeModules");
  ASSERT_NE(modules, nullptr);
  // Only the project outside the dead folder is listed; the node_modules below "hang" lies behind
  // the point where the walk is stuck.
  ASSERT_EQ(modules->items.size(), 1u);
  EXPECT_EQ(modules->items[0].path, home.path("code/app/node_modules"));
  ASSERT_EQ(category(app, "buildDirs")->items.size(), 1u);
  EXPECT_EQ(category(app, "buildDirs")->items[0].path, home.path("code/lib/build"));

  const std::weak_ptr<std::atomic<bool>> flag = app.m_cancel;
  // The scan has already ended, but its abandoned walk still holds the cancel flag. Cancelling
  // before the gate opens lets the walk find the flag raised as soon as it moves again.
  app.cancel_scan();
  gate.open();
  EXPECT_TRUE(eventually([&] { return flag.use_count() == 1; })) << "the stuck walk stopped once released";
}

// Linux keeps the nice value per thread, so passing the thread id to getpriority gives the value
// of the calling thread alone.
int nice_of_this_thread() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

TEST(ScanTest, EveryWalkRunsAtNiceTenWhileTheCallerKeepsItsPriority) {
  const int own = nice_of_this_thread();
  if (own > 10) GTEST_SKIP() << "the tests already run below the workers' priority";
  int lowered = own;
  // A throwaway thread is lowered because an unprivileged thread cannot normally raise its
  // priority again; doing it on the test's own thread would slow down everything after it.
  std::thread([&] {
    be_nice();
    lowered = nice_of_this_thread();
  }).join();
  EXPECT_EQ(lowered, 10);
  EXPECT_EQ(nice_of_this_thread(), own) << "only the calling thread is lowered";

  // Listings and measurements run on guard threads started by the scan and
  // size workers; each reads its entries at the workers' priority.
  static std::atomic<int> reads{0};
  // The probe captures nothing, so its counters are static, and they are atomic because several
  // walk threads call it at once.
  static std::atomic<int> reads_above_nice_ten{0};
  scanner::set_entry_probe([](const char*) {
    reads.fetch_add(1);
    // A lower nice value means a higher priority, so anything below 10 is a read on a thread that
    // was not lowered.
    if (nice_of_this_thread() < 10) reads_above_nice_ten.fetch_add(1);
  });
  TempHome home;
  build_home(home);
  App app;
  app.start_scan();
  finish_scan(app);
  scanner::set_entry_probe(nullptr);
  // Guards the next check: with no reads at all, a count of zero reads above the workers' priority
  // would prove nothing.
  EXPECT_GT(reads.load(), 10);
  EXPECT_EQ(reads_above_nice_ten.load(), 0);
  EXPECT_EQ(nice_of_this_thread(), own);
}

TEST(ScanTest, WalkAbandonedByADestroyedAppStillReadsAValidFlag) {
  TempHome home;
  home.write(".gradle/caches/modules-2/hang", "x");
  // Fifty more files for the walk to read once it is released. If it ignored the flag,
  // reads_after_open would count them at the end.
  for (int i = 0; i < 50; ++i) home.write(".gradle/caches/modules-2/sub/" + std::to_string(i));
  WalkGate gate;
  auto app = std::make_unique<App>();
  app->m_scan_options.measure_seconds = 600.0;
  app->start_scan();
  ASSERT_TRUE(gate.wait_blocked(1));
  // Taken before the App goes away. That the flag has not expired afterwards shows the stuck walk
  // owns a share of it and does not read memory of the destroyed App.
  const std::weak_ptr<std::atomic<bool>> flag = app->m_cancel;
  app.reset();
  EXPECT_EQ(gate.blocked(), 1) << "the App went away while its walk was stuck";
  EXPECT_FALSE(flag.expired());
  gate.open();  // the walk goes on, reads the raised flag and stops
  EXPECT_TRUE(walks_released(flag));
  EXPECT_EQ(gate.reads_after_open(), 0);
}

}  // namespace

namespace {

// F5 during a clean: the rescan waits for the clean, and once it has joined
// that worker nothing may still say a clean is running.
TEST(ScanTest, RescanAfterACleanClearsTheCleaningState) {
  TempHome home;
  App app;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Sets up by hand the state of a running clean: the flags are raised and m_worker holds a thread
  // that ends only when the promise is fulfilled.
  app.m_cleaning = true;
  app.m_worker_running = true;
  app.m_worker = std::thread([&app, released] {
    released.wait();
    app.m_worker_running = false;
  });
  // start_scan is expected to block this thread until it has joined the old worker, so the release
  // has to come from another thread. The 50 ms give start_scan time to reach that wait.
  std::thread releaser([&release] {
    std::this_thread::sleep_for(50ms);
    release.set_value();
  });
  app.start_scan();
  releaser.join();
  EXPECT_FALSE(app.m_cleaning);
  EXPECT_TRUE(app.m_scanning);
  finish_scan(app);
}

}  // namespace

namespace {

std::vector<std::string> item_paths(const App& app, const std::string& id) {
  std::vector<std::string> out;
  if (const CatState* c = category(app, id))
    for (const Item& it : c->items) out.push_back(it.path);
  // A scan orders items by size, so the paths are sorted to make the comparison independent of how
  // large the files are. An id that is not in m_cats gives an empty list.
  std::sort(out.begin(), out.end());
  return out;
}

// Searches all categories and returns the first match or nullptr. The pointer refers into m_cats
// and is valid only while that is unchanged.
const Item* item_at(const App& app, const std::string& path) {
  for (const CatState& c : app.m_cats)
    for (const Item& it : c.items)
      if (it.path == path) return &it;
  return nullptr;
}

// With the home as the projects folder, the tools' own folders in it hold
// node_modules, build and venv folders of their own: Node's global packages
// under ~/.nvm, an editor extension under ~/.vscode (also listed by the
// extensions category), a source package under ~/rpmbuild (listed by the
// rpmbuild category). None of them is a project's.
TEST(ScanTest, TheProjectSearchKeepsOutOfToolFoldersAndOtherCategories) {
  TempHome home;
  // The verdict's description is compared with English text further down, so the language is fixed
  // first.
  I18n::instance().set_language("en");
  home.write(".nvm/versions/node/v20.1.0/lib/node_modules/npm/package.json");
  home.write(".nvm/versions/node/v20.1.0/lib/node_modules/.package-lock.json");
  home.write(".vscode/extensions/ms-python.python-2024.1/package.json");
  home.write(".vscode/extensions/ms-python.python-2024.1/node_modules/.package-lock.json");
  home.write(".pyenv/versions/3.12.0/venv/pyvenv.cfg");
  home.write("rpmbuild/BUILD/pkg-1.0/build/CMakeCache.txt");
  home.write("code/app/package.json", "{}");
  home.write("code/app/node_modules/.package-lock.json");
  home.write("code/app/.venv/pyvenv.cfg");  // hidden folders inside projects are still searched
  // A folder with the name of a build output that holds only a photo. It is listed under
  // buildDirs, but nothing in it proves that a tool made it.
  home.write("code/app/out/IMG_0001.jpg");

  App app;
  app.start_scan();
  finish_scan(app);
  std::lock_guard<std::mutex> lock(app.m_mutex);
  EXPECT_EQ(item_paths(app, "nodeModules"), std::vector<std::string>{home.path("code/app/node_modules")});
  EXPECT_EQ(item_paths(app, "venvs"), std::vector<std::string>{home.path("code/app/.venv")});
  EXPECT_EQ(item_paths(app, "buildDirs"), std::vector<std::string>{home.path("code/app/out")});
  EXPECT_EQ(item_paths(app, "vscodeExtensions"),
            std::vector<std::string>{home.path(".vscode/extensions/ms-python.python-2024.1")});
  EXPECT_EQ(item_paths(app, "rpmbuild"), std::vector<std::string>{home.path("rpmbuild/BUILD")});

  // No entry lies inside another, so no byte is counted twice.
  std::vector<std::string> all;
  int64_t sum = 0;
  for (const CatState& c : app.m_cats)
    for (const Item& it : c.items) {
      all.push_back(it.path);
      // Skips entries without a size, since adding their -1 would make the sum too small.
      if (it.size > 0) sum += it.size;
    }
  // The slash belongs to the comparison: "code/app/out" contains "code/app/out/x" but not a
  // neighbour such as "code/app/out2", which merely starts with the same characters.
  for (const std::string& a : all)
    for (const std::string& b : all)
      EXPECT_FALSE(b.size() > a.size() && b.compare(0, a.size() + 1, a + "/") == 0) << b << " lies in " << a;
  EXPECT_EQ(app.total_reclaimable(), sum);

  // What the search found carries its verdict.
  const Item* modules = item_at(app, home.path("code/app/node_modules"));
  const Item* photos = item_at(app, home.path("code/app/out"));
  ASSERT_TRUE(modules && photos);
  // Proven entries are Safe and unproven ones Caution. The rpmbuild entry comes from a category
  // outside the project search, so its verdict stays Unchecked.
  EXPECT_EQ(modules->verdict.state, provenance::State::Proven);
  EXPECT_EQ(modules->safety, Safe);
  EXPECT_EQ(provenance::describe(modules->verdict), "Made by npm");
  EXPECT_EQ(photos->verdict.state, provenance::State::Unproven);
  EXPECT_EQ(photos->safety, Caution);
  EXPECT_GT(photos->size, 0);  // held back, still listed at its full size
  EXPECT_EQ(item_at(app, home.path("rpmbuild/BUILD"))->verdict.state, provenance::State::Unchecked);
}

// git runs the commands a repository's configuration names (here its file
// system monitor); reading the repository for a scan must run none of them.
TEST(ScanTest, AScanRunsNothingARepositoryNames) {
  TempHome home;
  // A marker file that hook.sh creates; its existence is the only sign that some command of the
  // repository was run.
  const std::string ran = home.path("ran");
  home.write("hook.sh", "#!/bin/sh\ntouch '" + ran + "'\n");
  ASSERT_EQ(::chmod(home.path("hook.sh").c_str(), 0755), 0);
  home.write("code/app/package.json", "{}");
  home.write("code/app/.gitattributes", "* filter=evil\n");
  // dist is part of the commit while node_modules is added after it, so the two folders get
  // different verdicts from the same repository.
  home.write("code/app/dist/app.js");
  home.write("code/app/src/index.js");
  git_commit_all(home.path("code/app"));
  home.write("code/app/node_modules/.package-lock.json");
  // Set only after the commit, so that preparing the repository does not run the script already.
  git(home.path("code/app"), "config core.fsmonitor " + home.path("hook.sh"));
  // The trap is armed: the git program does run it.
  home.write("code/app/src/index.js", "changed");
  // A check on the test itself: git status has to run the monitor, or the missing marker after the
  // scan would prove nothing. The marker is then deleted so that only the scan could bring it
  // back.
  git_exit_code(home.path("code/app"), "status --porcelain");
  ASSERT_EQ(::access(ran.c_str(), F_OK), 0) << "git did not run the monitor";
  ASSERT_EQ(::unlink(ran.c_str()), 0);
  // Further settings through which git can start a program, all pointing at the same script. The
  // filter named "evil" applies to every path through .gitattributes, but has no effect until its
  // commands are configured here.
  for (const std::string setting : {"filter.evil.clean", "filter.evil.smudge", "filter.evil.process",
                                    "core.sshCommand", "diff.external", "core.pager"})
    git(home.path("code/app"), "config " + setting + " " + home.path("hook.sh"));

  App app;
  app.start_scan();
  finish_scan(app);
  EXPECT_NE(::access(ran.c_str(), F_OK), 0) << "the scan ran a command of the repository";
  std::lock_guard<std::mutex> lock(app.m_mutex);
  const Item* dist = item_at(app, home.path("code/app/dist"));
  ASSERT_NE(dist, nullptr);
  // The verdicts show that the project was examined, so the marker is not missing merely because
  // the scan passed the repository by.
  EXPECT_EQ(dist->verdict.state, provenance::State::Vetoed);
  EXPECT_EQ(item_at(app, home.path("code/app/node_modules"))->verdict.state, provenance::State::Proven);
}

}  // namespace

namespace {

// One project's node_modules holds a network share that has stopped
// answering. The scan ends within its limits; that entry is left without a
// size and everything else is measured.
TEST(ScanTest, AnEntryHoldingAMountThatStopsAnsweringEndsUnmeasuredAndTheRestIsMeasured) {
  TempHome home;
  build_home(home);
  home.write("code/web/node_modules/react/index.js", std::string(20000, 'r'));
  // With 300000 bytes this project would sort first if a partial size were reported. It is
  // expected second, behind the 20000 bytes of the other project, because the walk cut short by
  // the share must not count.
  home.write("code/app/node_modules/big.bin", std::string(300000, 'b'));
  DeadMount dead(home.path("code/app/node_modules/share"));
  SKIP_UNLESS_MOUNTED(dead);
  App app;
  app.m_scan_options.list_seconds = 10.0;
  app.m_scan_options.measure_seconds = 1.0;
  const auto start = std::chrono::steady_clock::now();
  app.start_scan();
  finish_scan(app);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("scan with one entry on a dead mount, at a measuring limit of 1 s: %.2f s\n", seconds);
  EXPECT_LT(seconds, 10.0);

  const CatState* modules = category(app, "nodeModules");
  ASSERT_NE(modules, nullptr);
  ASSERT_EQ(modules->items.size(), 2u);
  EXPECT_EQ(modules->items[0].path, home.path("code/web/node_modules"));
  EXPECT_EQ(modules->items[0].size, scanner::size(home.path("code/web/node_modules"), nullptr));
  EXPECT_EQ(modules->items[1].path, home.path("code/app/node_modules"));
  // Accepts 0 as well as -1; what matters is that the bytes read before the share was reached are
  // not shown as the entry's size.
  EXPECT_LE(modules->items[1].size, 0) << "no size from a walk cut short";
  EXPECT_EQ(category(app, "gradleCaches")->items.size(), 2u);
  EXPECT_EQ(category(app, "npmCache")->items.size(), 1u);
}

// The share: ~/code/share, inside the projects folder, is a network
// share that has stopped answering. The one walk of the projects folder gives
// it up after its short limit and every project category lists what lies
// elsewhere.
TEST(ScanTest, AProjectsFolderHoldingAShareThatStopsAnsweringIsSearchedAroundIt) {
  TempHome home;
  build_home(home);
  home.mkdir("code/lib/build");
  DeadMount dead(home.path("code/share"));
  SKIP_UNLESS_MOUNTED(dead);
  App app;
  app.m_scan_options.project_dir_seconds = 1.0;
  app.m_scan_options.list_seconds = 600.0;  // far beyond the time the scan may take
  const auto start = std::chrono::steady_clock::now();
  app.start_scan();
  finish_scan(app);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("scan of a projects folder holding a dead share, at a folder limit of 1 s: %.2f s\n", seconds);
  int project_categories = 0;
  // Adds a bool, so each category found by the project search counts as 1.
  for (const CatState& c : app.m_cats) project_categories += c.def.listing == Recursive;
  // Keeps the time check below meaningful: with at least five such categories its bound is 5 s or
  // more, while waiting out the share once takes about 1 s.
  EXPECT_GT(project_categories, 4);
  EXPECT_LT(seconds, project_categories * 1.0) << "the share is waited out once, not once per category";

  const CatState* modules = category(app, "nodeModules");
  ASSERT_NE(modules, nullptr);
  ASSERT_EQ(modules->items.size(), 1u);
  EXPECT_EQ(modules->items[0].path, home.path("code/app/node_modules"));
  EXPECT_TRUE(modules->items[0].size_known);
  EXPECT_GT(modules->items[0].size, 0);
  ASSERT_EQ(category(app, "buildDirs")->items.size(), 1u);
  EXPECT_EQ(category(app, "buildDirs")->items[0].path, home.path("code/lib/build"));
}

// The projects folder the user chose lies on a network share whose server
// died. Start-up waits for it once, within its limit, and keeps the choice;
// the scan then starts at once without the project categories and measures
// everything else.
TEST(ScanTest, AProjectsFolderThatStopsAnsweringHoldsUpNeitherStartUpNorTheScan) {
  TempHome home;
  build_home(home);
  const std::string share = home.path("share");
  DeadMount dead(share);
  SKIP_UNLESS_MOUNTED(dead);
  std::promise<void> finished;
  // Should loading or scanning hang on the share, this thread aborts the mount after 30 s, so the
  // test ends with a failed time check instead of blocking for good.
  std::thread safety_net([&, done = finished.get_future()] {
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) dead.abort();
  });
  SettingsStore& store = SettingsStore::instance();
  // The file is written directly, so the path reaches the store through load, the way it does at
  // start-up.
  ASSERT_TRUE(text_file::replace(store.path(), "{\n  \"projects_root\": \"" + share + "\"\n}\n"));

  auto start = std::chrono::steady_clock::now();
  store.load();
  const double loading = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("settings naming a dead projects folder loaded in %.3f s\n", loading);
  // Loading may use up the time allowed for a folder to answer once; the extra 2 s are slack for a
  // slow machine.
  EXPECT_LT(loading, FOLDER_ANSWER_SECONDS + 2.0);
  EXPECT_EQ(store.get().projects_root, share) << "the choice is kept for when the share answers again";

  // The store and the catalog hold the root separately, so it has to be handed on before
  // start_scan builds its categories.
  catalog::set_projects_root(store.get().projects_root);
  App app;
  app.m_folder_answer_seconds = 0.5;
  start = std::chrono::steady_clock::now();
  app.start_scan();
  const double starting = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("scan started with a dead projects folder in %.3f s\n", starting);
  EXPECT_LT(starting, 2.0);
  finish_scan(app);
  // The project categories are left out of m_cats altogether and not listed as empty, so looking
  // one up here would give nullptr.
  for (const CatState& c : app.m_cats) EXPECT_NE(c.def.listing, Recursive) << c.def.id;
  ASSERT_NE(category(app, "gradleCaches"), nullptr);
  EXPECT_EQ(category(app, "gradleCaches")->items.size(), 2u);
  ASSERT_NE(category(app, "npmCache"), nullptr);
  EXPECT_EQ(category(app, "npmCache")->items.size(), 1u);
  EXPECT_TRUE(category(app, "npmCache")->items[0].size_known);

  // Fulfilling the promise wakes the safety net at once. It has to be joined before it goes out of
  // scope, because destroying a joinable std::thread ends the program.
  finished.set_value();
  safety_net.join();
  // The store and the catalog outlive this test, so the dead path is cleared from both; otherwise
  // later tests in the same process would search it.
  store.mutable_get().projects_root.clear();
  catalog::set_projects_root("");
}

}  // namespace
