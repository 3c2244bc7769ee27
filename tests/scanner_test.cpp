// SPDX-License-Identifier: GPL-3.0-or-later

#include "scanner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <thread>
#include <tuple>

#include "catalog.h"
#include "link_set.h"
#include "strutil.h"
#include "temp_home.h"
#include "walk_gate.h"

namespace {

using namespace std::chrono_literals;

// st_blocks counts 512-byte units whatever the file system's own block size. lstat reads a link
// itself, not its target. A failed lstat gives -1, so one mistyped path leaves a sum that is no
// longer a multiple of 512 and the comparison fails.
int64_t blocks_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
}

// Paths are relative to the temporary home. An empty list sums to 0, which the table below uses
// for entries that must count nothing.
int64_t blocks_of_all(const TempHome& home, const std::vector<std::string>& rels) {
  int64_t total = 0;
  for (const std::string& rel : rels) total += blocks_of(home.path(rel));
  return total;
}

// Stamps a link itself rather than its target. Creating an entry renews the time of its parent
// folder, so call this after the tree is complete. A failed assertion leaves this helper but not
// the calling test.
void set_mtime(const std::string& path, time_t t) {
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void hard_link(const std::string& from, const std::string& to) { ASSERT_EQ(::link(from.c_str(), to.c_str()), 0); }

// Runs fn in a forked child and returns its exit code, -1 if it did not exit.
int run_in_child(const std::function<int()>& fn) {
  // Limits, user ids and mounts changed by fn end with the child and leave the other tests alone.
  // A gtest failure recorded in the child would not reach the parent, so callers report through
  // exit codes. _exit skips the destructors of the caller's objects, so the child does not delete
  // the parent's temporary tree.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);  // a walk that never ends fails the test instead of hanging it
    // Stays in place when fn throws, and differs from the codes the callers return themselves.
    int code = 100;
    try {
      code = fn();
    } catch (...) {
    }
    ::_exit(code);
  }
  // A child killed by the alarm has no exit status, so the macro below turns it into -1, which no
  // caller expects.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Root leaves the permission bits unchecked; refusals need another user.
bool drop_to_nobody() {
  // An ordinary user is already subject to the permission bits and needs no change.
  if (::geteuid() != 0) return true;
  // The group goes first: once the user id is given up, the process may no longer be allowed to
  // change its group. Real, effective and saved ids are set together so that root cannot be
  // regained.
  return ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0;
}

// ---- Measurement ----

struct MeasureCase {
  // Names the failing row in the test output.
  const char* label;
  // Some rows also build entries beside "t" that links inside it point to; those must stay out of
  // the total.
  std::function<void(const TempHome&)> build;  // builds the tree "t"
  // An empty list means that nothing is counted and that the newest time must be 0 as well.
  std::vector<std::string> counted;            // entries whose blocks make up the total
};

// Each row gets a fresh home. The expected total comes from lstat on the listed entries, not from
// fixed numbers, because block usage differs between file systems.
TEST(MeasureTest, CountsAllocatedBlocksOfTheRightEntries) {
  const std::vector<MeasureCase> cases = {
      {"small file", [](const TempHome& h) { h.write("t", "0123456789"); }, {"t"}},
      {"empty directory", [](const TempHome& h) { h.mkdir("t"); }, {"t"}},
      {"nested directories and hidden files",
       [](const TempHome& h) {
         h.write("t/a/b/c/file", std::string(10000, 'x'));
         h.write("t/.hidden/x", "x");
       },
       {"t", "t/a", "t/a/b", "t/a/b/c", "t/a/b/c/file", "t/.hidden", "t/.hidden/x"}},
      {"hard links inside one entry count once",
       [](const TempHome& h) {
         h.write("t/a", std::string(20000, 'x'));
         h.mkdir("t/sub");
         // t/a, t/b and t/sub/c are three names of one inode, so its blocks count once. The third
         // name lies in a subfolder, so a memory kept per directory would not be enough.
         hard_link(h.path("t/a"), h.path("t/b"));
         hard_link(h.path("t/a"), h.path("t/sub/c"));
       },
       {"t", "t/a", "t/sub"}},
      {"symlink to a huge directory adds nothing",
       [](const TempHome& h) {
         h.write("big/blob", std::string(1 << 20, 'x'));
         h.mkdir("t");
         // The target holds 1 MiB outside "t"; following the link would show up clearly in the
         // total.
         h.symlink(h.path("big"), "t/link");
       },
       {"t"}},
      {"symlink to a file adds nothing",
       [](const TempHome& h) {
         h.write("t/f", "data");
         h.symlink("f", "t/l");
         // Even a link with blocks of its own is left out of the total, which is why it is missing
         // from the list below.
         h.symlink(std::string(300, 'p'), "t/long-target");  // occupies a block of its own
       },
       {"t", "t/f"}},
      {"symlink loop",
       [](const TempHome& h) {
         h.mkdir("t");
         // x and y point at each other and self points at its own folder, so a walk that followed
         // links would go round in circles.
         h.symlink("y", "t/x");
         h.symlink("x", "t/y");
         h.symlink(".", "t/self");
       },
       {"t"}},
      {"special files count their own blocks",
       [](const TempHome& h) {
         h.mkdir("t");
         // A FIFO usually has no blocks, but the expected sum asks lstat for them instead of
         // assuming so.
         ASSERT_EQ(::mkfifo(h.path("t/pipe").c_str(), 0600), 0);
       },
       {"t", "t/pipe"}},
      {"missing path", [](const TempHome&) {}, {}},
      {"the entry itself is a symlink",
       [](const TempHome& h) {
         // A link given as the entry is not resolved: neither the link nor the 5000 bytes behind
         // it count.
         h.write("real/f", std::string(5000, 'x'));
         h.symlink(h.path("real"), "t");
       },
       {}},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempHome home;
    c.build(home);
    const scanner::Measure m = scanner::measure(home.path("t"), nullptr);
    EXPECT_EQ(m.bytes, blocks_of_all(home, c.counted));
    // The shorter call must agree with the full measurement on the same tree.
    EXPECT_EQ(scanner::size(home.path("t"), nullptr), m.bytes);
    if (c.counted.empty()) {
      EXPECT_EQ(m.newest_mtime, 0);
    }
  }
}

TEST(MeasureTest, SparseFileCountsOnlyItsAllocatedBlocks) {
  TempHome home;
  const std::string path = home.write("sparse", "head");
  // Extends the 4-byte file to 1 GiB without allocating the gap. The bound of 1 MiB below rules
  // out that the apparent length was used.
  ASSERT_EQ(::truncate(path.c_str(), 1LL << 30), 0);
  const scanner::Measure m = scanner::measure(path, nullptr);
  EXPECT_EQ(m.bytes, blocks_of(path));
  EXPECT_LT(m.bytes, 1 << 20);
}

TEST(MeasureTest, HardLinkAcrossTwoEntriesCountsInBoth) {
  TempHome home;
  const std::string a = home.write("one/file", std::string(30000, 'x'));
  home.mkdir("two");
  // Links are remembered per call, not across calls. The same 30000-byte file is therefore part of
  // both results, and adding up separate entries can exceed what the disk really holds.
  hard_link(a, home.path("two/file"));
  EXPECT_EQ(scanner::measure(home.path("one"), nullptr).bytes, blocks_of(home.path("one")) + blocks_of(a));
  EXPECT_EQ(scanner::measure(home.path("two"), nullptr).bytes, blocks_of(home.path("two")) + blocks_of(a));
}

TEST(MeasureTest, CancelledBeforehandCountsOnlyTheEntryItself) {
  TempHome home;
  home.write("t/a/b", std::string(50000, 'x'));
  set_mtime(home.path("t"), 1000);
  set_mtime(home.path("t/a/b"), 2000);
  // The flag is up before the walk starts, so the folder's own blocks and time are taken but its
  // children are not. A result of 2000 below would mean that t/a/b was still read.
  const std::atomic<bool> cancel{true};
  const scanner::Measure m = scanner::measure(home.path("t"), &cancel);
  EXPECT_EQ(m.bytes, blocks_of(home.path("t")));
  EXPECT_EQ(m.newest_mtime, 1000);
}

TEST(MeasureTest, NewestTimeComesFromDeepEntriesButNotFromLinks) {
  TempHome home;
  home.write("t/a/b/c/deep", "x");
  home.write("t/top", "x");
  home.symlink("top", "t/a/link");
  // Building the tree gave every entry the current time, far above 5000. The folders and t/top are
  // put back to 1000 so that the deep file decides the result.
  for (const char* rel : {"t", "t/a", "t/a/b", "t/a/b/c", "t/top"}) set_mtime(home.path(rel), 1000);
  set_mtime(home.path("t/a/b/c/deep"), 5000);
  // The link has the highest stamp of the tree, so following the rule that links do not count
  // gives 5000 and ignoring it gives 9000.
  set_mtime(home.path("t/a/link"), 9000);
  EXPECT_EQ(scanner::measure(home.path("t"), nullptr).newest_mtime, 5000);
  // A plain file as the entry reports its own time.
  EXPECT_EQ(scanner::measure(home.path("t/top"), nullptr).newest_mtime, 1000);
}

TEST(LinkSetTest, KeysByTheExactDeviceAndInode) {
  scanner::LinkSet links;
  // (1 << 32) XOR 0 and 0 XOR (1 << 32) are one 64-bit key, yet two files.
  EXPECT_TRUE(links.first_time(1, 0, 2));
  // The pair differs from the one before although XOR of device and shifted inode would give the
  // same key, so it must count as new.
  EXPECT_TRUE(links.first_time(0, ino_t{1} << 32, 2));
  // The inode number needs more than 32 bits; a key cut to 32 bits would see inode 3 here.
  EXPECT_TRUE(links.first_time(7, (ino_t{1} << 40) + 3, 3));
  EXPECT_FALSE(links.first_time(7, (ino_t{1} << 40) + 3, 3));
  EXPECT_FALSE(links.first_time(1, 0, 2));
  // The third argument is the link count. With a count of 1 no second name can turn up, so the
  // answer is true even when the pair is repeated.
  EXPECT_TRUE(links.first_time(5, 5, 1));
  EXPECT_TRUE(links.first_time(5, 5, 1)) << "a single link always counts";
}

TEST(LinkSetTest, RemembersEveryFileOfAStoreAsItGrows) {
  scanner::LinkSet links;
  // A plain std::set serves as the model: first_time must return true exactly when the insert into
  // this set does.
  std::set<std::pair<dev_t, ino_t>> seen;
  // Runs of neighbouring inode numbers, as a file system hands them out,
  // and scattered large ones, over two devices, each met two or three times.
  uint64_t state = 12345;
  // The first round fills the set with the runs, and the later rounds ask for the same runs again.
  // By then the set has grown many times, so an entry lost while growing would be reported as new.
  for (int round = 0; round < 3; ++round) {
    // Steps by 2 after a multiple of 3 and by 1 otherwise: 1, 2, 3, 5, 6, 8, 9, 11. The runs
    // therefore have small gaps.
    for (ino_t ino = 1; ino < 40000; ino += 1 + (ino % 3 == 0)) {
      for (dev_t dev : {dev_t{2049}, dev_t{64770}}) {
        // The second device gets widely spaced numbers above 32 bits: ino 1 becomes 7919 +
        // 8589934592 = 8589942511.
        const ino_t key = dev == 2049 ? ino : ino * 7919 + (ino_t{1} << 33);
        const bool first = seen.insert({dev, key}).second;
        ASSERT_EQ(links.first_time(dev, key, 2), first) << dev << " " << key << " round " << round;
      }
      // A linear congruential step with a fixed seed. Unsigned overflow wraps by definition, so
      // each run of the test sees the same sequence.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // The first round keeps 63 bits. Later rounds keep 24, so values stay below 16777216 and may
      // meet earlier ones, including the runs on the same device; the model set decides what is
      // right then.
      const ino_t scattered = state >> (round == 0 ? 1 : 40);
      ASSERT_EQ(links.first_time(2049, scattered, 3), seen.insert({2049, scattered}).second) << scattered;
    }
  }
}

// A chain root/d/d/.../d of `depth` levels with a small file f in each.
struct Chain {
  // The one path that is opened by name. Deeper levels are reached relative to an open descriptor,
  // because their full paths can be longer than the system accepts.
  std::string root;
  int depth;
  // Block total measured after building, by code independent of the scanner.
  int64_t expected = 0;

  // Goes down one level per step and holds one descriptor between steps. With depth 2 it makes
  // root/f, root/d, root/d/f and root/d/d; the deepest folder gets no file.
  Chain(std::string r, int d) : root(std::move(r)), depth(d) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
      ::mkdirat(fd, "d", 0755);
      const int f = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
      if (f >= 0) {
        (void)!::write(f, "data", 4);
        ::close(f);
      }
      // The child has to be opened before its parent is closed, since it is looked up relative to
      // the parent.
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    if (fd >= 0) ::close(fd);
    expected = walk([](int, const char*) {});
  }

  // The files go first because a directory must be empty to be removed. Root itself stays for its
  // owner to delete.
  ~Chain() {
    walk([](int dir, const char* name) { ::unlinkat(dir, name, 0); });
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    // Stops at the parent of the deepest folder. With depth 2 that is root/d: the loop below
    // removes root/d/d, climbs to root, removes root/d and climbs once more before the last
    // descriptor is closed.
    for (int i = 0; i < depth - 1; ++i) {
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    // From the bottom up: each level removes the one below it.
    for (int i = 0; i < depth && fd >= 0; ++i) {
      ::unlinkat(fd, "d", AT_REMOVEDIR);
      const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = up;
    }
    if (fd >= 0) ::close(fd);
  }

  // Visits every file and sums the blocks of root, every level and every file.
  int64_t walk(const std::function<void(int, const char*)>& visit_file) const {
    struct stat st;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    int64_t total = 0;
    for (int i = 0; fd >= 0; ++i) {
      // The levels are measured through their descriptors. The bottom folder has no f, so the next
      // call fails there and adds nothing.
      if (::fstat(fd, &st) == 0) total += st.st_blocks * 512;
      if (::fstatat(fd, "f", &st, 0) == 0) total += st.st_blocks * 512;
      // Called after the file was measured, so a visitor may delete it. It is also called at the
      // bottom, where unlinking the absent file simply fails.
      visit_file(fd, "f");
      // Depth d means d + 1 folders counting root; at i == depth there is nothing further to open
      // and the loop ends.
      const int next = i < depth ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
      ::close(fd);
      fd = next;
    }
    return total;
  }
};

// The iterator's own descriptor is included. It is there in both calls, so comparing two counts
// still shows a leak.
int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(MeasureTest, TreeDeeperThanTheOpenDirectoryBudgetIsMeasuredWithoutLeaks) {
  TempHome home;
  const Chain chain(home.mkdir("t"), 150);
  // Taken after the chain was built, when its constructor has closed its own descriptors.
  const int before = open_descriptors();
  EXPECT_EQ(scanner::measure(chain.root, nullptr).bytes, chain.expected);
  EXPECT_EQ(open_descriptors(), before);
}

TEST(MeasureTest, TreeBeyondPathMaxAndTheDescriptorLimitIsMeasured) {
  TempHome home;
  // Each level adds the two bytes "/d", so 2500 levels give 5000 bytes below root, above the Linux
  // PATH_MAX of 4096.
  const Chain chain(home.mkdir("t"), 2500);  // paths of more than 5000 bytes
  const int64_t expected = chain.expected;
  const std::string root = chain.root;
  const int code = run_in_child([&] {
    // Descriptors inherited from the test process use up part of the 16. Holding one open per
    // level is out of the question at this depth, and the limit is set in the child so that later
    // tests keep theirs.
    const struct rlimit limit = {16, 16};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    return scanner::measure(root, nullptr).bytes == expected ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST(MeasureTest, FolderBindMountedInsideItselfIsCountedOnce) {
  TempHome home;
  home.write("t/f", std::string(8000, 'x'));
  home.mkdir("t/sub/loop");
  const std::string t = home.path("t");
  const int code = run_in_child([&] {
    // The private namespace keeps the mount from reaching the rest of the system. Setting it up
    // needs privileges, so a refusal returns 77 and becomes a skip rather than a failure.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(t.c_str(), (t + "/sub/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
      return 77;
    // The mount point shows the folder's own blocks a second time; it is not entered.
    const int64_t expected = 2 * blocks_of(t) + blocks_of(t + "/sub") + blocks_of(t + "/f");
    return scanner::measure(t, nullptr).bytes == expected ? 0 : 1;
  });
  if (code == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(code, 0);
}

// ---- Listing ----

using Row = std::tuple<std::string, std::string, bool>;  // path, name, shown in its folder

// Collecting into a set makes the comparison independent of the order in which the directory gives
// its names.
std::set<Row> rows(const std::vector<ScannedInfo>& infos) {
  std::set<Row> out;
  for (const ScannedInfo& i : infos) out.insert({i.path, i.name, i.shows_its_folder});
  return out;
}

// Fields not set here keep the defaults of CategoryDef; tests that need names, fences or depth
// limits set them afterwards.
CategoryDef def_for(const std::string& path, ListingKind listing) {
  CategoryDef d;
  d.id = "test";
  d.path = path;
  d.listing = listing;
  return d;
}

// One entry of each kind the child rules must tell apart: folders, a hidden folder, a file, links
// to a folder and to a file, and a FIFO.
void build_version_folder(const TempHome& home) {
  home.mkdir("v/7.0");
  home.mkdir("v/8.1");
  home.mkdir("v/.tmp");
  home.write("v/notes.txt", "n");
  home.symlink("8.1", "v/latest");
  home.symlink("notes.txt", "v/notes-link");
  ASSERT_EQ(::mkfifo(home.path("v/pipe").c_str(), 0600), 0);
}

TEST(ListTest, ChildRulesTakeDirectoriesOrItemsAndSkipHiddenAndLinks) {
  TempHome home;
  build_version_folder(home);
  const std::string v = home.path("v");
  auto row = [&](const char* name) { return Row{v + "/" + name, name, false}; };
  // The first rule takes real folders. The second adds the file and the FIFO; both leave out .tmp
  // and the two links.
  EXPECT_EQ(rows(scanner::list(def_for(v, ChildDirectories), nullptr)), (std::set<Row>{row("7.0"), row("8.1")}));
  EXPECT_EQ(rows(scanner::list(def_for(v, ChildItems), nullptr)),
            (std::set<Row>{row("7.0"), row("8.1"), row("notes.txt"), row("pipe")}));
}

TEST(ListTest, ChildEntriesCarryTheirOwnModificationTime) {
  TempHome home;
  home.write("v/old/inner", "x");
  // The content is newer than its folder. Unlike the newest time of a measurement, the listed time
  // must be the folder's own 1234.
  set_mtime(home.path("v/old/inner"), 9000);
  set_mtime(home.path("v/old"), 1234);
  const std::vector<ScannedInfo> infos = scanner::list(def_for(home.path("v"), ChildDirectories), nullptr);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].modified, 1234);
}

TEST(ListTest, CategoryFolderThatIsALinkIsListedThroughIt) {
  TempHome home;
  home.mkdir("real/1.0");
  home.symlink(home.path("real"), "linked");
  const std::string linked = home.path("linked");
  // The reported path keeps the link as its prefix instead of the resolved folder.
  EXPECT_EQ(rows(scanner::list(def_for(linked, ChildDirectories), nullptr)),
            (std::set<Row>{{linked + "/1.0", "1.0", false}}));
}

// The category folder itself becomes the single row. A link is refused here, although the child
// rules list through one.
TEST(ListTest, SelfFolderOnlyForARealDirectory) {
  TempHome home;
  home.mkdir("cache");
  home.write("file");
  home.symlink(home.path("cache"), "link");
  set_mtime(home.path("cache"), 4321);
  const std::vector<ScannedInfo> infos = scanner::list(def_for(home.path("cache"), SelfFolder), nullptr);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].path, home.path("cache"));
  EXPECT_EQ(infos[0].name, "cache");
  EXPECT_FALSE(infos[0].shows_its_folder);
  EXPECT_EQ(infos[0].modified, 4321);
  for (const char* rel : {"missing", "file", "link"})
    EXPECT_TRUE(scanner::list(def_for(home.path(rel), SelfFolder), nullptr).empty()) << rel;
}

TEST(ListTest, MissingFolderListsNothing) {
  TempHome home;
  for (ListingKind kind : {ChildDirectories, ChildItems, SelfFolder, Recursive})
    EXPECT_TRUE(scanner::list(def_for(home.path("missing"), kind), nullptr).empty()) << kind;
}

// The names are the folder names that the recursive search looks for below root.
CategoryDef search_for(const std::string& root, std::vector<std::string> names) {
  CategoryDef d = def_for(root, Recursive);
  d.names = std::move(names);
  return d;
}

time_t atime_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_atime : -1;
}

// Under relatime, reading a directory whose access time is older than its
// modification time updates the access time, unless the walk opened it with
// O_NOATIME.
void make_access_time_stale(const std::string& path) {
  // Access time 1000 lies before modification time 2000, the state in which relatime updates it on
  // the next read.
  const struct timespec times[2] = {{1000, 0}, {2000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(AccessTimeTest, WalksLeaveTheAccessTimesOfOwnFoldersAlone) {
  TempHome home;
  home.write("t/a/f", "x");
  home.mkdir("v/1.0");
  home.mkdir("p/app/node_modules");
  home.mkdir("control/x");
  // The folders whose entries the three walks below have to read.
  const std::vector<std::string> read_by_walks = {"t", "t/a", "v", "p", "p/app"};
  // Done after the whole tree exists, because adding entries would move the modification times
  // again.
  for (const std::string& rel : read_by_walks) make_access_time_stale(home.path(rel));
  make_access_time_stale(home.path("control"));
  {
    std::error_code ec;
    // Reads a folder in the ordinary way as a control. If even that leaves the access time at
    // 1000, the file system could not reveal a careless walk and the test proves nothing.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home.path("control"), ec)) {
    }
  }
  if (atime_of(home.path("control")) == 1000) GTEST_SKIP() << "this file system does not keep access times";

  scanner::measure(home.path("t"), nullptr);
  scanner::list(def_for(home.path("v"), ChildDirectories), nullptr);
  scanner::list(search_for(home.path("p"), {"node_modules"}), nullptr);
  for (const std::string& rel : read_by_walks) EXPECT_EQ(atime_of(home.path(rel)), 1000) << rel;
}

TEST(ProjectSearchTest, FindsMatchesByItsRules) {
  TempHome home;
  const std::string r = home.root();
  // A match directly in the searched root takes its project name from the root folder itself.
  const std::string base = r.substr(r.rfind('/') + 1);
  // The outer match is reported but not entered, so the inner node_modules is absent from the
  // expected rows.
  home.mkdir("code/app/node_modules/x/node_modules");
  home.mkdir("code/app/build/node_modules");         // claimed by the build category
  home.mkdir("code/app/.git/node_modules");          // version control
  home.mkdir("code/lib/.cache/node_modules");        // caches
  home.mkdir("code/lib/.svn/node_modules");
  home.mkdir("code/lib/.hg/node_modules");
  home.mkdir("code/lib/.Trash/node_modules");
  home.mkdir("code/app2/.config/node_modules");      // other hidden folders are searched
  home.mkdir("a/b/c/d/e/node_modules");              // six levels down
  home.mkdir("a/b/c/d/e/f/node_modules");            // seven levels down
  home.mkdir("Downloads/x/node_modules");            // skipped directly below the projects folder
  home.mkdir("work/Downloads/x/node_modules");       // but searched deeper down
  home.mkdir(".config/tool/node_modules");
  home.mkdir("node_modules");
  home.mkdir("my project/node_modules");
  // Names are passed on byte for byte, including a line break here and bytes that are not valid
  // UTF-8 below.
  home.mkdir("new\nline/node_modules");
  home.mkdir("bad\xff\xfe/node_modules");
  home.write("files/node_modules", "not a folder");
  home.mkdir("elsewhere/node_modules");
  // Links are neither followed nor matched, so this folder is found once, under its real path.
  home.symlink(home.path("elsewhere"), "linked-project");
  home.symlink(home.path("elsewhere/node_modules"), "links/node_modules");

  // The shown name joins the project folder and the match, as in "app/node_modules", and the flag
  // says that the folder is shown. An empty parent stands for the root.
  auto row = [&](const std::string& parent, const std::string& project) {
    const std::string dir = parent.empty() ? r : r + "/" + parent;
    return Row{dir + "/node_modules", project + "/node_modules", true};
  };
  const std::set<Row> expected = {
      row("code/app", "app"),
      row("code/app2/.config", ".config"),
      row("a/b/c/d/e", "e"),
      row("work/Downloads/x", "x"),
      row("", base),
      row("my project", "my project"),
      row("new\nline", "new\nline"),
      row("bad\xff\xfe", "bad\xff\xfe"),
      row("elsewhere", "elsewhere"),
  };
  EXPECT_EQ(rows(scanner::list(search_for(r, {"node_modules"}), nullptr)), expected);
}

TEST(ProjectSearchTest, SkippedNamesAreNeitherReportedNorEnteredEvenWhenLookedFor) {
  TempHome home;
  const std::string r = home.root();
  // Skipping wins over matching: directly below the root neither this Downloads nor the one inside
  // it is found, while work/Downloads is an ordinary match.
  home.mkdir("Downloads/inner/Downloads");
  home.mkdir("work/Downloads");
  home.mkdir("app/.git/objects/.git");
  home.mkdir("app/.hg");
  std::set<std::string> found;
  for (const ScannedInfo& i : scanner::list(search_for(r, {"Downloads", ".git", ".hg"}), nullptr)) found.insert(i.path);
  EXPECT_EQ(found, (std::set<std::string>{r + "/work/Downloads"}));
}

TEST(ProjectSearchTest, KeepsOutOfFencedFoldersEvenThroughLinksAndOfHiddenTopFoldersWhenAsked) {
  TempHome home;
  home.mkdir("real-cache/pkg/node_modules");
  home.symlink(home.path("real-cache"), "cache-link");
  home.mkdir(".tool/node_modules");
  home.mkdir(".tool-modules/node_modules");
  home.mkdir("code/.hidden/node_modules");
  home.mkdir("code/app/node_modules");
  CategoryDef d = search_for(home.root(), {"node_modules"});
  // Captures d by reference, so the second call sees the fence and the flag set in between.
  auto found = [&] {
    std::set<std::string> paths;
    for (const ScannedInfo& i : scanner::list(d, nullptr)) paths.insert(i.path.substr(home.root().size() + 1));
    return paths;
  };
  EXPECT_EQ(found(), (std::set<std::string>{"real-cache/pkg/node_modules", ".tool/node_modules",
                                             ".tool-modules/node_modules", "code/.hidden/node_modules",
                                             "code/app/node_modules"}));
  // The fence is named through a link while the walk meets real-cache, so both must be recognised
  // as one folder. A fence that does not exist changes nothing.
  d.fenced = {home.path("cache-link"), home.path("missing")};
  // Drops .tool and .tool-modules directly below the root; code/.hidden lies deeper and is still
  // searched.
  d.skip_hidden_top = true;
  EXPECT_EQ(found(), (std::set<std::string>{"code/.hidden/node_modules", "code/app/node_modules"}));
}

TEST(ProjectSearchTest, DepthLimitFollowsMaxDepth) {
  TempHome home;
  home.mkdir("p/node_modules");
  home.mkdir("p/a/node_modules");
  home.mkdir("p/a/b/node_modules");
  CategoryDef d = search_for(home.path("p"), {"node_modules"});
  // max_depth is the deepest folder read below the root; matches lie one deeper.
  for (int depth : {2, 1, 0, -1}) {
    // There is one match per level: depth 2 finds three, depth 0 finds p/node_modules alone, and
    // -1 does not even read the root, giving 0.
    d.max_depth = depth;
    EXPECT_EQ(scanner::list(d, nullptr).size(), static_cast<size_t>(depth + 1)) << depth;
  }
}

TEST(ProjectSearchTest, TerraformFoldersAreReportedButNeverEntered) {
  TempHome home;
  home.mkdir("infra/.terraform/modules/vendor");
  home.mkdir("site/vendor");
  // Uses the catalog's own definition instead of a made-up one, so its real names and rules are
  // what is tested.
  const CategoryDef* vendored = nullptr;
  for (const CategoryDef& d : catalog::all())
    if (d.id == "vendored") vendored = &d;
  ASSERT_NE(vendored, nullptr);
  std::set<std::string> found;
  for (const ScannedInfo& i : scanner::list(*vendored, nullptr)) found.insert(i.path);
  EXPECT_EQ(found, (std::set<std::string>{home.path("infra/.terraform"), home.path("site/vendor")}));
}

TEST(ListTest, RaisingTheFlagStopsAfterTheCurrentEntry) {
  TempHome home;
  for (int i = 0; i < 50; ++i) home.write("logs/" + std::to_string(i) + ".log");
  // The probe is a lambda without captures, so the variables it shares with the test need static
  // storage.
  static std::atomic<bool> cancel{false};
  static std::atomic<int> seen{0};
  scanner::set_entry_probe([](const char*) {
    // fetch_add returns the old value, so the third entry sees 2 and raises the flag. That entry
    // is still finished, which gives 3 of 50.
    if (seen.fetch_add(1) == 2) cancel.store(true);
  });
  const size_t count = scanner::list(def_for(home.path("logs"), ChildItems), &cancel).size();
  scanner::set_entry_probe(nullptr);
  EXPECT_EQ(count, 3u);
}

TEST(ProjectSearchTest, RaisingTheFlagKeepsTheMatchesFoundSoFar) {
  TempHome home;
  for (int i = 0; i < 20; ++i) home.mkdir("p/project-" + std::to_string(i) + "/node_modules");
  static std::atomic<bool> cancel{false};
  static std::atomic<int> matches_read{0};
  scanner::set_entry_probe([](const char* name) {
    // The name is compared first, so the project folders read along the way do not advance the
    // counter.
    if (std::string(name) == "node_modules" && matches_read.fetch_add(1) == 2) cancel.store(true);
  });
  const std::vector<ScannedInfo> found = scanner::list(search_for(home.path("p"), {"node_modules"}), &cancel);
  scanner::set_entry_probe(nullptr);
  ASSERT_EQ(found.size(), 3u) << "the match read as the flag went up is the last one";
  for (const ScannedInfo& i : found) {
    EXPECT_EQ(su::basename_of(i.path), "node_modules") << i.path;
    EXPECT_TRUE(i.shows_its_folder) << i.path;
  }
}

// ---- Bad input ----

TEST(BadInputTest, UnreadableFoldersAreSkippedQuietly) {
  TempHome home;
  // Another user must be able to pass through the temporary home, or every check in the child
  // would fail at the top.
  ASSERT_EQ(::chmod(home.root().c_str(), 0755), 0);
  home.write("t/open/f", std::string(9000, 'x'));
  home.write("t/locked/secret", std::string(90000, 'x'));
  home.mkdir("p/app/node_modules");
  home.mkdir("p/hidden/app/node_modules");
  home.write("cat/locked/inner", "x");
  // Mode 0 refuses the owner too, so the test also works when it is not run as root. It comes last
  // because nothing can be created inside afterwards.
  for (const char* rel : {"t/locked", "p/hidden", "cat"}) ASSERT_EQ(::chmod(home.path(rel).c_str(), 0), 0);
  // The blocks of t/locked itself count, since its parent is enough to examine it; the secret
  // inside cannot be reached.
  const int64_t readable = blocks_of_all(home, {"t", "t/open", "t/open/f", "t/locked"});
  const std::string t = home.path("t"), p = home.path("p"), cat = home.path("cat");
  // A different code for each check shows which one failed.
  const int code = run_in_child([&] {
    if (!drop_to_nobody()) return 2;
    if (scanner::measure(t, nullptr).bytes != readable) return 3;
    const std::vector<ScannedInfo> found = scanner::list(search_for(p, {"node_modules"}), nullptr);
    if (found.size() != 1 || found[0].path != p + "/app/node_modules") return 4;
    if (!scanner::list(def_for(cat, ChildDirectories), nullptr).empty()) return 5;
    return 0;
  });
  // Restored before the result is checked, so that the temporary home can be deleted in either
  // case.
  for (const char* rel : {"t/locked", "p/hidden", "cat"}) ::chmod(home.path(rel).c_str(), 0755);
  EXPECT_EQ(code, 0);
}

// The probe runs after a name was read and before it is examined, so it can
// change the tree exactly between the two.
std::function<void(const char*)> g_on_entry;
// Bridges the plain function the scanner takes to a callable that may capture a test's local
// variables.
void call_on_entry(const char* name) { g_on_entry(name); }

class ChangingTreeTest : public ::testing::Test {
 protected:
  // The probe is active before a test has set g_on_entry, and calling an empty std::function
  // throws. A test must therefore assign it before its first scan.
  void SetUp() override { scanner::set_entry_probe(call_on_entry); }
  // g_on_entry may still refer to locals of the finished test, so the probe has to go before
  // anything else scans.
  void TearDown() override { scanner::set_entry_probe(nullptr); }
  TempHome home;
};

TEST_F(ChangingTreeTest, EntriesThatVanishAreSkipped) {
  home.write("t/keep", "k");
  home.write("t/vanishing", std::string(40000, 'x'));
  home.mkdir("t/gone-dir/inner");
  home.mkdir("v/kept");
  home.mkdir("v/vanishing-dir");
  // Computed while the tree is intact; it names what must remain once the three entries are gone.
  const int64_t expected = blocks_of_all(home, {"t", "t/keep"});
  // One callback serves both walks: the measurement meets the first and third name, the listing
  // the second.
  g_on_entry = [&](const char* name) {
    const std::string n = name;
    if (n == "vanishing") {
      ::unlink(home.path("t/vanishing").c_str());
    } else if (n == "vanishing-dir") {
      ::rmdir(home.path("v/vanishing-dir").c_str());
    } else if (n == "gone-dir") {
      remove_tree(home.path("t/gone-dir"));
    }
  };
  EXPECT_EQ(scanner::measure(home.path("t"), nullptr).bytes, expected);
  const std::vector<ScannedInfo> listed = scanner::list(def_for(home.path("v"), ChildDirectories), nullptr);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "kept");
}

TEST_F(ChangingTreeTest, DirectoryReplacedMidWalkIsNeitherFollowedNorFatal) {
  home.write("big/blob", std::string(4 << 20, 'x'));
  // Two triggers raise the chance that one is read before swap and one after it; the directory's
  // order is not fixed.
  home.write("t/a-trigger", "x");
  home.write("t/swap/inner", "x");
  home.write("t/z-trigger", "x");
  const int64_t base = blocks_of_all(home, {"t", "t/a-trigger", "t/z-trigger"});
  const int64_t swap_dir = blocks_of(home.path("t/swap"));
  for (const char* replacement : {"symlink", "file"}) {
    SCOPED_TRACE(replacement);
    // Limits the swap to the first trigger read in each round.
    bool swapped = false;
    g_on_entry = [&](const char* name) {
      if (swapped || std::string(name).find("trigger") == std::string::npos) return;
      swapped = true;
      remove_tree(home.path("t/swap"));
      if (std::string(replacement) == "symlink")
        home.symlink(home.path("big"), "t/swap");
      else
        home.write("t/swap", std::string(200000, 'y'));
    };
    const int64_t bytes = scanner::measure(home.path("t"), nullptr).bytes;
    const int64_t replaced = blocks_of(home.path("t/swap"));
    // Depending on the order the names come in, the walk saw the old
    // directory, the new entry, or neither; never what a link points to.
    const bool counted_new_file = std::string(replacement) == "file" && bytes == base + replaced;
    // The inner file is in no accepted sum: subfolders are read after their parent, and by then a
    // trigger has replaced the folder. The 4 MiB blob would exceed each accepted value.
    EXPECT_TRUE(bytes == base || bytes == base + swap_dir || counted_new_file) << bytes;
    // Puts the original folder back for the next replacement.
    remove_tree(home.path("t/swap"));
    home.write("t/swap/inner", "x");
  }
}

// Opening a FIFO for reading normally waits for a writer. The first is an ordinary entry that
// counts its own blocks; the second bears a searched name but is no folder.
TEST(BadInputTest, FifoInTheTreeDoesNotBlock) {
  TempHome home;
  home.write("t/f", "x");
  ASSERT_EQ(::mkfifo(home.path("t/fifo").c_str(), 0600), 0);
  home.mkdir("p/proj");
  ASSERT_EQ(::mkfifo(home.path("p/proj/node_modules").c_str(), 0600), 0);
  EXPECT_EQ(scanner::measure_guarded(home.path("t"), 30.0, nullptr).bytes,
            blocks_of_all(home, {"t", "t/f", "t/fifo"}));
  EXPECT_TRUE(scanner::list_guarded(search_for(home.path("p"), {"node_modules"}), 30.0, nullptr).empty());
}

// ---- Deadline guard ----

TEST(DeadlineTest, ResultInTimeIsReturnedWithoutWaitingForTheLimit) {
  TempHome home;
  home.write("t/a/b", std::string(30000, 'x'));
  home.write("v/1.0/x");
  // Unguarded results serve as the reference for the guarded calls.
  const scanner::Measure direct = scanner::measure(home.path("t"), nullptr);
  // The limits are far beyond the time the test may take: a guard that waited
  // them out instead of returning when the walk ended would never get back.
  constexpr double kHour = 3600.0;
  // The guarded calls run on another thread so that this one can put its own limit of 60 seconds
  // on them.
  auto guarded = std::async(std::launch::async, [&] {
    const scanner::Measure m = scanner::measure_guarded(home.path("t"), kHour, nullptr);
    EXPECT_EQ(m.bytes, direct.bytes);
    EXPECT_EQ(m.newest_mtime, direct.newest_mtime);
    EXPECT_EQ(scanner::size_guarded(home.path("t"), kHour, nullptr), direct.bytes);
    EXPECT_EQ(scanner::measure_guarded(home.path("t"), kHour, std::make_shared<std::atomic<bool>>(false)).bytes,
              direct.bytes);
    EXPECT_EQ(rows(scanner::list_guarded(def_for(home.path("v"), ChildDirectories), kHour, nullptr)),
              rows(scanner::list(def_for(home.path("v"), ChildDirectories), nullptr)));
  });
  ASSERT_EQ(guarded.wait_for(60s), std::future_status::ready) << "the guard waited for its limit";
  // Rethrows an exception from the other thread, which would otherwise go unnoticed.
  guarded.get();
}

TEST(DeadlineTest, WalkPastTheLimitGivesTheFallbackAndItsLateResultIsDropped) {
  TempHome home;
  home.write("t/hang", "x");
  home.write("t/other", std::string(30000, 'x'));
  home.write("v/hang");
  home.write("v/other");
  WalkGate gate;
  auto flag = std::make_shared<std::atomic<bool>>(false);
  // Covers a normal limit, one below a millisecond, zero and a negative one. Each must give the
  // zero result rather than wait without end or fail.
  for (double limit : {0.2, 0.0009, 0.0, -1.0}) {
    SCOPED_TRACE(limit);
    const scanner::Measure m = scanner::measure_guarded(home.path("t"), limit, flag);
    EXPECT_EQ(m.bytes, 0);
    EXPECT_EQ(m.newest_mtime, 0);
  }
  EXPECT_TRUE(scanner::list_guarded(def_for(home.path("v"), ChildItems), 0.2, flag).empty());
  EXPECT_EQ(scanner::size_guarded(home.path("t"), 0.2, flag), 0);
  // A weak pointer does not keep the flag alive. Once the test drops its own reference, the flag
  // lives on just as long as an abandoned walk holds it.
  std::weak_ptr<std::atomic<bool>> watch = flag;
  flag.reset();
  // The held walks must be let go before the wait for their release, or that wait could not
  // succeed.
  gate.open();
  EXPECT_TRUE(walks_released(watch));
}

TEST(DeadlineTest, AbandonedWalkStopsAfterTheFlagIsRaised) {
  TempHome home;
  home.write("t/hang", "x");
  for (int i = 0; i < 100; ++i) home.write("t/sub/" + std::to_string(i));
  // The round without the flag shows that an abandoned walk does read on, which gives the zero in
  // the other round its meaning.
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    WalkGate gate;
    auto flag = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(scanner::measure_guarded(home.path("t"), 0.2, flag).bytes, 0);
    // The flag may go up only when the walk is known to be held; otherwise it could stop earlier
    // and the count would say nothing.
    ASSERT_TRUE(gate.wait_blocked(1));
    if (raise) flag->store(true);
    std::weak_ptr<std::atomic<bool>> watch = flag;
    flag.reset();
    gate.open();
    // The counter is read after the walk has let go of the flag, so no further names can arrive.
    ASSERT_TRUE(walks_released(watch));
    // Subfolders are read after their parent, so all 100 names come later.
    if (raise) {
      EXPECT_EQ(gate.reads_after_open(), 0);
    } else {
      EXPECT_GE(gate.reads_after_open(), 100);
    }
  }
}

TEST(DeadlineTest, RaisingTheFlagReleasesTheWaitingCaller) {
  TempHome home;
  home.write("t/hang", "x");
  WalkGate gate;
  auto flag = std::make_shared<std::atomic<bool>>(false);
  // With a limit of 600 seconds and a wait of 60 below, a return in time can be due to the flag
  // alone.
  auto call = std::async(std::launch::async, [&] { return scanner::measure_guarded(home.path("t"), 600.0, flag); });
  ASSERT_TRUE(gate.wait_blocked(1));
  flag->store(true);
  ASSERT_EQ(call.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(call.get().bytes, 0);
  EXPECT_EQ(gate.blocked(), 1) << "the walk itself is still stuck";
  std::weak_ptr<std::atomic<bool>> watch = flag;
  // The lambda uses flag by reference, so it is reset only after the call has delivered its
  // result.
  flag.reset();
  gate.open();
  EXPECT_TRUE(walks_released(watch));
}

}  // namespace
