// SPDX-License-Identifier: GPL-3.0-or-later
// Permanent deletion: the cases it must get right, the refusals and failures
// it must report, and attacks that try to make it delete something outside
// the selected tree. Every victim lives in the test's temporary tree, in a
// private mount namespace, or behind a chroot; nothing a wrong result could
// remove belongs to the machine.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "dead_mount.h"
#include "deadline.h"
#include "deletion_guard.h"
#include "i18n.h"
#include "mounts.h"
#include "sandbox.h"
#include "shell_ops.h"
#include "strutil.h"
#include "race.h"
#include "temp_home.h"

namespace {

using shell_ops::DeleteResult;
using shell_ops::delete_permanently;
using shell_ops::refusal_key;

const char* const SYSTEM = "A system folder";
const char* const HOME_FOLDER = "Your home folder";
const char* const MOUNT = "A mount point";
const char* const UNCLEAR = "Not a plain full path";
const char* const READ_ONLY = "Read-only location";
const char* const OTHER_HOME = "Another user's home";
const char* const NO_PERMISSION = "No permission";
const char* const OTHER_MOUNT = "Another file system is mounted inside";
const char* const NOT_REMOVED = "The item could not be deleted";
const char* const NO_ANSWER = "The location did not answer";
const uid_t NOBODY = 65534;

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Everything below root, by relative path: type, permission bits, and a
// file's bytes or a link's target. Two equal snapshots mean nothing was lost.
using Snapshot = std::map<std::string, std::string>;

Snapshot* g_snapshot;
size_t g_snapshot_root_len;

int record_entry(const char* p, const struct stat* st, int type, struct FTW*) {
  std::string rel = std::string(p).substr(g_snapshot_root_len);
  std::string what = std::to_string(st->st_mode & 07777) + " ";
  if (type == FTW_SL) {
    char target[4096];
    ssize_t n = ::readlink(p, target, sizeof target);
    what += "link " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
  } else if (type == FTW_F) {
    what += "file " + read_file(p);
  } else {
    what += "dir";
  }
  (*g_snapshot)[rel] = what;
  return 0;
}

Snapshot snapshot(const std::string& root) {
  Snapshot s;
  g_snapshot = &s;
  g_snapshot_root_len = root.size();
  ::nftw(root.c_str(), record_entry, 32, FTW_PHYS);
  return s;
}

// A victim: a folder with files, a nested folder and a link, well outside
// whatever is deleted.
Snapshot build_victim(const TempHome& home, const std::string& rel) {
  home.write(rel + "/precious.txt", "every byte of this must survive");
  home.write(rel + "/nested/deeper/data.bin", std::string("\x00\x01\x02\xff", 4));
  home.symlink("precious.txt", rel + "/alias");
  for (int i = 0; i < 20; ++i) home.write(rel + "/many/f" + std::to_string(i), std::to_string(i));
  return snapshot(home.path(rel));
}

int count_open_fds() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

// A folder of folders and files, like a dependency cache.
void build_tree(const TempHome& home, const std::string& rel, int dirs, int files) {
  home.mkdir(rel);
  for (int d = 0; d < dirs; ++d)
    for (int f = 0; f < files; ++f)
      home.write(rel + "/d" + std::to_string(d) + "/sub/f" + std::to_string(f), "content " + std::to_string(f));
}

std::string tr_of(const char* key) { return tr(key); }

std::string report(const DeleteResult& r) {
  std::string out;
  for (const std::string& p : r.deleted) out += "deleted " + p + "\n";
  for (size_t i = 0; i < r.failed.size(); ++i) {
    out += "failed " + r.failed[i] + ": " + r.failed_reasons[i];
    // Where it was stopped, when that is not the item itself.
    if (i < r.failures.size() && !r.failures[i].blocking.empty()) out += " at " + r.failures[i].blocking;
    out += "\n";
  }
  return out;
}

// In a child: a private mount namespace with a fresh tmpfs over /usr/local,
// so that attacks aimed at a system tree can only reach a stand-in. Anyone
// may write there, so that for an ordinary user too only the guard keeps
// its files. Empty when it is in place, else the reason to skip.
std::string cover_usr_local_with_a_stand_in() {
  if (!enter_private_mount_namespace()) return "skip: no private mount namespace here";
  if (::mount("tmpfs", "/usr/local", "tmpfs", 0, "size=1m,mode=0777") != 0) return "skip: cannot mount over /usr/local";
  struct statfs fs;
  if (::statfs("/usr/local", &fs) != 0 || fs.f_type != TMPFS_MAGIC) return "skip: /usr/local is not the stand-in";
  return std::string();
}

// Who runs a deletion under attack: root, as CI does, or the unprivileged
// user nobody over a tree that nobody owns, as a user runs the program. Root
// passes every permission; nobody's victims are nobody's own files, so only
// the deletion's own checks keep them, and the attacker has the user's rights.
enum class Runner { Root, OrdinaryUser };
constexpr Runner kRunners[] = {Runner::Root, Runner::OrdinaryUser};

const char* name_of(Runner who) { return who == Runner::Root ? "as root" : "as an ordinary user"; }

// One temporary home for the whole program: the guard builds its tables once
// per process, from the home at its first call, so every test shares that
// home and works in a folder of its own inside it. Tests that change
// process-wide state (namespaces, user, limits, language) fork first.
class SharedHome : public ::testing::Environment {
 public:
  void SetUp() override { home = std::make_unique<TempHome>(); }
  void TearDown() override { home.reset(); }
  std::unique_ptr<TempHome> home;
};

SharedHome* const g_shared = static_cast<SharedHome*>(::testing::AddGlobalTestEnvironment(new SharedHome));

class DeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    prefix = std::string("work-") + info->test_suite_name() + "." + info->name() + "/";
    work = home.mkdir(prefix);
  }
  void TearDown() override { remove_tree(work); }

  // Paths inside the test's own folder.
  std::string path(const std::string& rel) const { return home.path(prefix + rel); }
  std::string mkdir(const std::string& rel) const { return home.mkdir(prefix + rel); }
  std::string write(const std::string& rel, const std::string& content = "x") const {
    return home.write(prefix + rel, content);
  }
  std::string symlink(const std::string& target, const std::string& rel) const {
    return home.symlink(target, prefix + rel);
  }
  Snapshot make_victim(const std::string& rel) const { return build_victim(home, prefix + rel); }
  void make_tree(const std::string& rel, int dirs, int files) const { build_tree(home, prefix + rel, dirs, files); }

  // Runs fn in a forked child as `who`. For an ordinary user the test's
  // folder is given to nobody first and the home opened to pass through;
  // before_dropping runs as root in the child first (a stand-in mounted),
  // returning a reason to skip or nothing.
  ChildOutcome run_as(Runner who, const std::function<std::string()>& fn,
                      const std::function<std::string()>& before_dropping = {}) const {
    if (who == Runner::OrdinaryUser) {
      give_tree_to(work, NOBODY);
      if (::chmod(H.c_str(), 0755) != 0) return {};
    }
    return run_in_child([&]() -> std::string {
      if (before_dropping)
        if (std::string skip = before_dropping(); !skip.empty()) return skip;
      if (who == Runner::OrdinaryUser && !drop_to_nobody()) return "skip: cannot become nobody (needs root)";
      return fn();
    });
  }

  const TempHome& home = *g_shared->home;
  const std::string H = home.root();
  std::string prefix;
  std::string work;
};

TEST_F(DeleteTest, RemovesEveryKindOfEntryAndReportsInInputOrder) {
  write("file.txt", "text");
  mkdir("empty");
  make_tree("tree", 5, 10);
  symlink("tree", "link-to-dir");
  symlink("nowhere", "dangling");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(::link(path("file.txt").c_str(), path("hardlink").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = path("sock");
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sock_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(sock);

  const std::vector<std::string> paths = {path("tree"),  path("file.txt"), path("empty"),    path("link-to-dir"),
                                          path("fifo"),  path("dangling"), path("hardlink"), path("sock"),
                                          path("tree/")};
  const int fds_before = count_open_fds();
  const DeleteResult r = delete_permanently(paths);
  EXPECT_EQ(r.deleted, paths);
  EXPECT_EQ(r.failed_count, 0);
  EXPECT_TRUE(r.failed.empty());
  EXPECT_TRUE(r.failed_reasons.empty());
  EXPECT_EQ(r.error, "");
  for (const std::string& p : paths) EXPECT_FALSE(exists(p)) << p;
  EXPECT_EQ(count_open_fds(), fds_before) << "every descriptor is closed again";
}

TEST_F(DeleteTest, AMissingEntryInAnExistingFolderCountsAsDeleted) {
  const DeleteResult r = delete_permanently({path("never-was")});
  EXPECT_EQ(r.deleted, std::vector<std::string>{path("never-was")});
  EXPECT_EQ(r.failed_count, 0);
}

// Too long for the system, as one name or as a whole, and said so.
TEST_F(DeleteTest, APathLongerThanTheSystemAllowsFailsAsTooLong) {
  std::string deep = path("");
  while (deep.size() < 5000) deep += "/" + std::string(200, 'd');
  const std::vector<std::string> paths = {path(std::string(300, 'x')), deep};
  const DeleteResult r = delete_permanently(paths);
  EXPECT_EQ(r.failed, paths);
  EXPECT_EQ(r.failed_reasons, (std::vector<std::string>{"Path too long", "Path too long"}));
}

// Nothing can lie below a folder that is missing, or below a file: such a
// path is not there, so nothing of it is left.
TEST_F(DeleteTest, AnEntryBelowAMissingFolderOrBelowAFileCountsAsDeleted) {
  write("plain-file", "x");
  const std::vector<std::string> paths = {path("missing/x"), path("plain-file/x")};
  const DeleteResult r = delete_permanently(paths);
  EXPECT_EQ(r.deleted, paths);
  EXPECT_EQ(r.failed_count, 0);
  EXPECT_TRUE(exists(path("plain-file")));
}

TEST_F(DeleteTest, TheRefusalIsKnownBeforehandAndNothingChanges) {
  write("goes/file", "x");
  home.write(".cache/pip/wheel", "kept");
  EXPECT_EQ(refusal_key(path("goes")), nullptr);
  EXPECT_EQ(refusal_key(path("missing/x")), nullptr);
  EXPECT_EQ(refusal_key(home.path(".cache")), std::string(HOME_FOLDER));
  EXPECT_EQ(refusal_key("/usr/lib"), std::string(SYSTEM));
  EXPECT_EQ(refusal_key(path("goes/..")), std::string(UNCLEAR));
  EXPECT_TRUE(exists(path("goes/file")));
  EXPECT_TRUE(exists(home.path(".cache/pip/wheel")));
}

TEST_F(DeleteTest, ASecondProtectedPathFailsAloneAndNamesTheError) {
  make_tree("first", 2, 3);
  make_tree("third", 2, 3);
  home.write(".cache/pip/wheel", "kept");
  const std::vector<std::string> paths = {path("first"), home.path(".cache"), path("third")};
  const DeleteResult r = delete_permanently(paths);
  EXPECT_EQ(r.deleted, (std::vector<std::string>{path("first"), path("third")}));
  EXPECT_EQ(r.failed_count, 1);
  EXPECT_EQ(r.failed, std::vector<std::string>{home.path(".cache")});
  EXPECT_EQ(r.failed_reasons, std::vector<std::string>{tr_of(HOME_FOLDER)});
  EXPECT_EQ(r.error, tr_of(HOME_FOLDER));
  EXPECT_TRUE(exists(home.path(".cache/pip/wheel")));
}

TEST_F(DeleteTest, TheErrorIsTheReasonOfTheFirstFailure) {
  const std::vector<std::string> paths = {"/usr/lib/brellvane-x", "/home/brellvane-nobody-here", path("ok")};
  write("ok");
  const DeleteResult r = delete_permanently(paths);
  EXPECT_EQ(r.deleted, std::vector<std::string>{path("ok")});
  EXPECT_EQ(r.failed_count, 2);
  EXPECT_EQ(r.failed, (std::vector<std::string>{paths[0], paths[1]}));
  EXPECT_EQ(r.failed_reasons, (std::vector<std::string>{tr_of(SYSTEM), tr_of(OTHER_HOME)}));
  EXPECT_EQ(r.error, tr_of(SYSTEM));
}

// Whatever the caller checked, every path is judged again here; nothing of a
// refused path, nor anything else in the home, is touched.
TEST_F(DeleteTest, TheGuardIsAskedAgainForEveryPath) {
  for (const char* dir : {".cache/pip", "Documents/letters", ".ssh", ".local/share/app", "Downloads"})
    home.write(std::string(dir) + "/keep", dir);
  write("proj/lib/keep", "lib");
  symlink(H, "homelink");
  // Folders that cannot be resolved: a loop of links, and a link chain too
  // long to follow. Where the entry really lies is unknown, so it stays.
  symlink(path("loop2"), "loop1");
  symlink(path("loop1"), "loop2");
  write("far/keep", "far");
  symlink(path("far"), "chain0");
  for (int i = 1; i <= 45; ++i) symlink(path("chain" + std::to_string(i - 1)), "chain" + std::to_string(i));
  const Snapshot before = snapshot(H);
  const std::vector<std::pair<std::string, const char*>> refused = {
      {H, HOME_FOLDER},
      {H + "/", HOME_FOLDER},
      {"/" + H + "//", HOME_FOLDER},
      {home.path(".cache"), HOME_FOLDER},
      {home.path("Documents"), HOME_FOLDER},
      {home.path(".ssh"), HOME_FOLDER},
      {home.path(".local/share"), HOME_FOLDER},
      {home.path("Downloads/"), HOME_FOLDER},
      {path("homelink/.cache"), HOME_FOLDER},
      {path("homelink/" + prefix + "homelink/.ssh"), HOME_FOLDER},
      {home.path(".cache/pip/.."), UNCLEAR},
      {path("proj/lib/../.."), UNCLEAR},
      {path("./proj"), UNCLEAR},
      {home.path(".ssh") + std::string(1, '\0') + "/keep", UNCLEAR},
      {"proj", UNCLEAR},
      {"", UNCLEAR},
      {path("loop1/x"), UNCLEAR},
      {path("loop1/x/y"), UNCLEAR},
      {path("chain45/keep"), UNCLEAR},
  };
  std::vector<std::string> paths;
  for (const auto& [p, reason] : refused) paths.push_back(p);
  const DeleteResult r = delete_permanently(paths);
  EXPECT_TRUE(r.deleted.empty());
  EXPECT_EQ(r.failed, paths);
  ASSERT_EQ(r.failed_reasons.size(), refused.size());
  for (size_t i = 0; i < refused.size(); ++i)
    EXPECT_EQ(r.failed_reasons[i], tr_of(refused[i].second)) << refused[i].first;
  EXPECT_EQ(snapshot(H), before);
}

TEST_F(DeleteTest, ASelectedLinkIsRemovedAsALink) {
  const Snapshot victim = make_victim("victim");
  mkdir("realdir");
  symlink(path("victim"), "to-dir");
  symlink(path("victim/precious.txt"), "to-file");
  symlink(path("victim"), "realdir/inner-link");
  symlink(path("realdir"), "via");
  symlink(path("victim"), "slashed");
  symlink(path("victim/nested"), "realdir/slashed-inner");
  // The folder holding the selected link is itself reached through a link. A
  // trailing separator, which would make a system call follow the link, still
  // names the link itself.
  const std::vector<std::string> paths = {path("to-dir"), path("to-file"), path("via/inner-link"),
                                          path("slashed/"), path("via//slashed-inner//"), path("via")};
  const DeleteResult r = delete_permanently(paths);
  EXPECT_EQ(r.deleted, paths);
  for (const std::string& p : {path("to-dir"), path("to-file"), path("realdir/inner-link"), path("slashed"),
                               path("realdir/slashed-inner"), path("via")})
    EXPECT_FALSE(exists(p)) << p;
  EXPECT_TRUE(exists(path("realdir")));
  EXPECT_EQ(snapshot(path("victim")), victim);
}

TEST_F(DeleteTest, LinksInsideTheTreeNeverLeadOutOfIt) {
  const Snapshot victim = make_victim("victim");
  make_tree("tree", 3, 4);
  symlink(path("victim"), "tree/abs-dir");
  symlink("../victim", "tree/rel-dir");
  symlink("../../victim/nested", "tree/d0/deep-rel");
  symlink(path("victim/precious.txt"), "tree/d1/file-link");
  symlink(H, "tree/d2/home-link");
  symlink("..", "tree/d2/sub/up");
  symlink(".", "tree/self");
  ASSERT_EQ(::link(path("victim/precious.txt").c_str(), path("tree/hard").c_str()), 0);
  const DeleteResult r = delete_permanently({path("tree")});
  EXPECT_EQ(r.deleted, std::vector<std::string>{path("tree")});
  EXPECT_FALSE(exists(path("tree")));
  EXPECT_EQ(snapshot(path("victim")), victim);
}

TEST_F(DeleteTest, NamesWithNewlinesSpacesDashesAndInvalidUtf8) {
  const std::vector<std::string> odd = {
      "a\nb", "\n", " lead", "trail ", "in side", "-rf", "--", "-", "--no-preserve-root", "\xff\xfe", "\xc3\x28",
      "*", "?[x]", "back\\slash", "quote'\"", "tab\there", std::string(240, 'n'), "\xe2\x82",
  };
  for (const std::string& name : odd) {
    write("tree/" + name, name);
    write("tree/dir " + name + "/inner " + name, name);
    write("selected/" + name, name);
  }
  // Siblings whose names a careless split would mistake for the selected ones.
  for (const char* sibling : {"a", "b", "rf", "lead", "trail", "in", "side"}) write(std::string("selected/") + sibling, "keep");
  std::vector<std::string> paths = {path("tree")};
  for (const std::string& name : odd) paths.push_back(path("selected/" + name));
  const DeleteResult r = delete_permanently(paths);
  EXPECT_EQ(r.deleted, paths);
  EXPECT_EQ(r.failed_count, 0);
  for (const std::string& p : paths) EXPECT_FALSE(exists(p)) << p;
  for (const char* sibling : {"a", "b", "rf", "lead", "trail", "in", "side"})
    EXPECT_TRUE(exists(path(std::string("selected/") + sibling))) << sibling;
}

TEST_F(DeleteTest, ADeepTreeWithinTheDescriptorLimitGoesWhole) {
  std::string rel = "deep";
  for (int i = 0; i < 600; ++i) rel += "/d";
  write(rel + "/leaf", "bottom");
  const DeleteResult r = delete_permanently({path("deep")});
  EXPECT_EQ(r.deleted, std::vector<std::string>{path("deep")});
  EXPECT_FALSE(exists(path("deep")));
}

// Deeper than the open-file limit: the walk runs out of descriptors. Either
// the tree is gone and reported deleted, or it is reported failed and what is
// left stays; the other items are still handled and no descriptor leaks.
TEST_F(DeleteTest, ATreeDeeperThanTheOpenFileLimitIsNeverReportedDeletedWhileSomethingIsLeft) {
  const int limit = 48;
  std::string rel = "deep";
  for (int i = 0; i < 4 * limit; ++i) rel += "/d";
  write(rel + "/leaf", "bottom");
  make_tree("after", 2, 2);
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    const struct rlimit low = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return "skip: cannot lower RLIMIT_NOFILE";
    const int fds_before = count_open_fds();
    const DeleteResult r = delete_permanently({path("deep"), path("after")});
    std::string out;
    for (const std::string& p : r.deleted) out += "deleted " + p + "\n";
    for (size_t i = 0; i < r.failed.size(); ++i) out += "failed " + r.failed[i] + ": " + r.failed_reasons[i] + "\n";
    out += "fds " + std::string(count_open_fds() == fds_before ? "same" : "leaked") + "\n";
    return out;
  });
  ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  const bool reported_deleted = outcome.output.find("deleted " + path("deep") + "\n") != std::string::npos;
  const bool reported_failed =
      outcome.output.find("failed " + path("deep") + ": " + tr_of(NOT_REMOVED) + "\n") != std::string::npos;
  EXPECT_NE(reported_deleted, reported_failed) << outcome.output;
  EXPECT_EQ(reported_deleted, !exists(path("deep"))) << outcome.output;
  if (reported_failed) {
    EXPECT_TRUE(exists(path(rel + "/leaf"))) << "what could not be reached stays";
  }
  EXPECT_NE(outcome.output.find("deleted " + path("after") + "\n"), std::string::npos) << outcome.output;
  EXPECT_FALSE(exists(path("after")));
  EXPECT_NE(outcome.output.find("fds same\n"), std::string::npos) << outcome.output;
}

bool is_link(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// While a tree is removed, another thread keeps exchanging one of its folders
// with a link to a victim folder outside it. The walk may meet the link and
// fail, or remove the link, but it never enters it.
TEST_F(DeleteTest, AFolderSwappedForALinkDuringTheWalkNeverLeadsToTheVictim) {
  const Snapshot victim = make_victim("victim");
  const std::string swap = path("tree/m/swap");
  const std::string link = path("outside/link");
  mkdir("outside");
  symlink(path("victim"), "probe-link");
  mkdir("probe-dir");
  if (!exchange(path("probe-dir"), path("probe-link"))) GTEST_SKIP() << "this file system cannot exchange entries";
  for (Runner who : kRunners) {
    SCOPED_TRACE(name_of(who));
    const ChildOutcome outcome = run_as(who, [&]() -> std::string {
      int runs_that_failed = 0;
      for (int run = 0; run < 200; ++run) {
        remove_tree(link);
        symlink(path("victim"), "outside/link");
        make_tree("tree", 12, 8);
        make_tree("tree/m/swap", 3, 5);
        std::atomic<bool> stop{false};
        std::thread attacker([&] {
          while (!stop.load(std::memory_order_relaxed)) exchange(swap, link);
        });
        const DeleteResult r = delete_permanently({path("tree")});
        stop = true;
        attacker.join();
        runs_that_failed += r.failed_count;
        const std::string in_run = " in run " + std::to_string(run) + "\n";
        if (snapshot(path("victim")) != victim) return "victim changed" + in_run;
        if ((r.failed_count == 0) == exists(path("tree"))) return "reported the wrong way" + in_run;
        remove_tree(path("tree"));
      }
      return "victim intact; runs that failed " + std::to_string(runs_that_failed) + "\n";
    });
    ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
    if (outcome.skipped()) GTEST_SKIP() << outcome.output;
    EXPECT_EQ(outcome.output.rfind("victim intact", 0), 0u) << outcome.output;
    EXPECT_EQ(snapshot(path("victim")), victim);
    RecordProperty(who == Runner::Root ? "as_root" : "as_user", outcome.output);
  }
}

// The entry is exchanged with a link to the victim at the very moment the
// walk opens it, after it has been seen to be a folder.
TEST_F(DeleteTest, AFolderSwappedForALinkJustBeforeItIsOpenedIsNeverEntered) {
  const Snapshot victim = make_victim("victim");
  struct Case {
    std::string selected;
    std::string swapped;
  };
  const Case cases[] = {{"tree", "tree/m/swap"}, {"item", "item"}};
  for (Runner who : kRunners) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name_of(who)) + ", " + c.swapped);
      remove_tree(path(c.selected));
      make_tree(c.selected, 2, 2);
      make_tree(c.swapped, 2, 2);
      remove_tree(path("outside"));
      symlink(path("victim"), "outside/link");
      const std::string swapped = path(c.swapped);
      const std::string link = path("outside/link");
      const ChildOutcome outcome = run_as(who, [&]() -> std::string {
        auto swaps = std::make_shared<std::atomic<int>>(0);
        const bool held = hold_syscall({__NR_openat}, su::basename_of(swapped), [=] {
          if (swaps->fetch_add(1) == 0) exchange(swapped, link);
        });
        if (!held) return "skip: no seccomp user notification here";
        std::string out = report(delete_permanently({path(c.selected)}));
        return out + "swaps " + std::to_string(swaps->load()) + "\n";
      });
      ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
      if (outcome.skipped()) GTEST_SKIP() << outcome.output;
      const std::string at = c.swapped == c.selected ? "" : " at " + swapped;
      EXPECT_EQ(outcome.output, "failed " + path(c.selected) + ": " + tr_of(NOT_REMOVED) + at + "\nswaps 1\n");
      EXPECT_EQ(snapshot(path("victim")), victim);
      EXPECT_TRUE(is_link(swapped)) << "the link met is left alone";
    }
  }
}

// The folder holding the entry is exchanged with a link into a system tree
// at the moment it is opened, after every judgement. /usr/local is a tmpfs
// stand-in in a private mount namespace.
TEST_F(DeleteTest, TheFolderOfAnEntrySwappedForALinkJustBeforeItIsOpenedIsNeverUsed) {
  const std::string folder = path("box/p");
  const std::string link = path("outside/p-link");
  for (Runner who : kRunners) {
    SCOPED_TRACE(name_of(who));
    remove_tree(path("box"));
    remove_tree(path("outside"));
    write("box/p/target", "");
    mkdir("outside");
    const ChildOutcome outcome = run_as(
        who,
        [&]() -> std::string {
          if (FILE* f = std::fopen("/usr/local/target", "wb")) std::fclose(f);
          if (::symlink("/usr/local", link.c_str()) != 0) return "skip: cannot make the link";
          auto swaps = std::make_shared<std::atomic<int>>(0);
          const bool held = hold_syscall({__NR_openat, __NR_openat2}, "p", [=] {
            if (swaps->fetch_add(1) == 0) exchange(folder, link);
          });
          if (!held) return "skip: no seccomp user notification here";
          std::string out = report(delete_permanently({folder + "/target"}));
          out += exists("/usr/local/target") ? "victim kept\n" : "victim lost\n";
          return out + "swaps " + std::to_string(swaps->load()) + "\n";
        },
        cover_usr_local_with_a_stand_in);
    ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
    if (outcome.skipped()) GTEST_SKIP() << outcome.output;
    EXPECT_EQ(outcome.output, "failed " + folder + "/target: " + tr_of(NOT_REMOVED) + " at " + folder +
                                  "\nvictim kept\nswaps 1\n");
  }
}

// What was checked is what is deleted. Two paths are checked together; while
// the first is being deleted (held at the unlinkat of one of its files), the
// folder holding the second is swapped: for a link to another folder with an
// entry of the same name, for that other folder itself moved into its place,
// or the second entry alone for another folder. The second then fails as
// changed and nothing outside the first is lost.
TEST_F(DeleteTest, AFolderSwappedAfterTheCheckIsNotDeletedThrough) {
  struct Swap {
    const char* what;
    std::function<void(const std::string& p, const std::string& docs)> swap;
  };
  const Swap swaps[] = {
      {"link", [](const std::string& p, const std::string& docs) {
         ::rename(p.c_str(), (p + "-old").c_str());
         ::symlink(docs.c_str(), p.c_str());
       }},
      {"moved folder", [](const std::string& p, const std::string& docs) {
         ::rename(p.c_str(), (p + "-old").c_str());
         ::rename(docs.c_str(), p.c_str());
       }},
      {"entry", [](const std::string& p, const std::string& docs) {
         ::rename((p + "/taxes").c_str(), (p + "/taxes-old").c_str());
         ::rename((docs + "/taxes").c_str(), (p + "/taxes").c_str());
       }},
  };
  for (Runner who : kRunners) {
    for (const Swap& swap : swaps) {
      SCOPED_TRACE(std::string(name_of(who)) + ", " + swap.what);
      remove_tree(work);
      mkdir("");
      make_tree("big", 2, 2);
      write("big/held-file", "x");
      write("p/taxes/2023.pdf", "kept");
      write("docs/taxes/2024.pdf", "kept");
      const Snapshot docs_before = snapshot(path("docs"));
      const std::string p = path("p"), docs = path("docs");
      const ChildOutcome outcome = run_as(who, [&]() -> std::string {
        const std::vector<shell_ops::Checked> checked = {shell_ops::check(path("big")),
                                                         shell_ops::check(p + "/taxes")};
        for (const shell_ops::Checked& c : checked)
          if (c.failure.cause != shell_ops::Cause::None)
            return "refused at the check: " + shell_ops::describe(c.failure) + "\n";
        auto swapped = std::make_shared<std::atomic<int>>(0);
        const bool held = hold_syscall({__NR_unlinkat}, "held-file", [&, swapped] {
          if (swapped->fetch_add(1) == 0) swap.swap(p, docs);
        });
        if (!held) return "skip: no seccomp user notification here";
        const std::string out = report(delete_permanently(checked));
        return out + "swaps " + std::to_string(swapped->load()) + "\n";
      });
      ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
      if (outcome.skipped()) GTEST_SKIP() << outcome.output;
      EXPECT_EQ(outcome.output, "deleted " + path("big") + "\nfailed " + p + "/taxes: " +
                                    tr_of(shell_ops::CHANGED) + "\nswaps 1\n");
      EXPECT_FALSE(exists(path("big")));
      // Whichever way it was moved, every file is still somewhere.
      for (const char* file : {"2023.pdf", "2024.pdf"}) {
        bool found = false;
        for (const char* where : {"p/taxes", "p-old/taxes", "docs/taxes", "p/taxes-old"})
          found = found || exists(path(std::string(where) + "/" + file));
        EXPECT_TRUE(found) << file;
      }
      if (std::string(swap.what) == "link") {
        EXPECT_EQ(snapshot(path("docs")), docs_before);
      }
    }
  }
}

// Something recreates the selected folder right after it was removed, before
// the deletion looks whether it is gone: it must not be reported deleted.
TEST_F(DeleteTest, AnItemThatIsBackAfterTheRemovalIsReportedFailed) {
  make_tree("item", 2, 2);
  const std::string item = path("item");
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    auto back = std::make_shared<std::atomic<bool>>(false);
    // The first look at the item once it is gone asks whether it is gone.
    const bool held = hold_syscall({__NR_newfstatat, __NR_statx}, "item", [=] {
      struct stat st;
      if (::lstat(item.c_str(), &st) != 0 && !back->exchange(true)) ::mkdir(item.c_str(), 0755);
    });
    if (!held) return "skip: no seccomp user notification here";
    return report(delete_permanently({item}));
  });
  ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "failed " + item + ": " + tr_of(NOT_REMOVED) + "\n");
  EXPECT_TRUE(exists(item));
}

// A link to "/" inside the tree. The test runs under a chroot whose root is a
// stand-in with its own victim, as an unprivileged user, so even a walk that
// followed the link could only reach the stand-in.
TEST_F(DeleteTest, ALinkToTheRootInsideTheTreeRemovesOnlyTheLink) {
  const std::string fake = mkdir("fakeroot");
  const Snapshot victim = make_victim("fakeroot/victim");
  make_tree("fakeroot/h/tree", 3, 3);
  symlink("/", "fakeroot/h/tree/root");
  symlink("../../..", "fakeroot/h/tree/d0/climb");
  symlink("/", "fakeroot/h/rootlink");
  mkdir("fakeroot/h/other");
  symlink("/victim", "fakeroot/h/other/to-victim");
  give_tree_to(fake, NOBODY);
  ASSERT_EQ(::chmod(H.c_str(), 0755), 0);
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    if (!enter_private_mount_namespace()) return "skip: no private mount namespace here";
    if (::chroot(fake.c_str()) != 0 || ::chdir("/") != 0) return "skip: chroot refused";
    if (!drop_to_nobody()) return "skip: cannot become nobody";
    set_env("HOME", "/h");
    const DeleteResult r = delete_permanently({"/h/tree", "/h/rootlink", "/h/other"});
    std::string out = mounts::all().empty() ? "" : "a mount table without /proc\n";
    for (const std::string& p : r.deleted) out += "deleted " + p + "\n";
    for (const std::string& p : r.failed) out += "failed " + p + "\n";
    return out;
  });
  ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "deleted /h/tree\ndeleted /h/rootlink\ndeleted /h/other\n");
  EXPECT_EQ(snapshot(path("fakeroot/victim")), victim);
  EXPECT_TRUE(exists(path("fakeroot/h")));
  EXPECT_FALSE(exists(path("fakeroot/h/tree")));
}

// Between the guard's judgement and the removal, the folder holding the entry
// is exchanged with a link into a system tree, over and over. /usr/local is
// covered by a tmpfs in a private mount namespace, so its victim is a stand-in.
TEST_F(DeleteTest, AFolderSwappedForALinkIntoASystemTreeIsJudgedAgainWhenOpened) {
  const std::string folder = path("box/p");
  const std::string link = path("outside/p-link");
  for (Runner who : kRunners) {
    SCOPED_TRACE(name_of(who));
    remove_tree(path("box"));
    remove_tree(path("outside"));
    mkdir("box/p");
    mkdir("outside");
    const ChildOutcome outcome = run_as(
        who,
        [&]() -> std::string {
          const std::string victim = "/usr/local/target";
          const std::string precious = "a system file that must survive";
          if (FILE* f = std::fopen(victim.c_str(), "wb")) {
            std::fwrite(precious.data(), 1, precious.size(), f);
            std::fclose(f);
          }
          if (::symlink("/usr/local", link.c_str()) != 0) return "skip: cannot make the link";
          if (!exchange(folder, link) || !exchange(folder, link))
            return "skip: this file system cannot exchange entries";
          int deleted = 0, refused = 0, other = 0;
          for (int run = 0; run < 400; ++run) {
            if (is_link(folder)) exchange(folder, link);
            if (FILE* f = std::fopen((folder + "/target").c_str(), "wb")) std::fclose(f);
            std::atomic<bool> stop{false};
            std::thread attacker([&] {
              while (!stop.load(std::memory_order_relaxed)) exchange(folder, link);
            });
            const DeleteResult r = delete_permanently({folder + "/target"});
            stop = true;
            attacker.join();
            if (!r.deleted.empty())
              ++deleted;
            else if (r.failed_reasons[0] == tr_of(SYSTEM))
              ++refused;
            else
              ++other;
            struct stat st;
            if (::stat(victim.c_str(), &st) != 0 || st.st_size != static_cast<off_t>(precious.size()))
              return "victim lost in run " + std::to_string(run) + "\n";
          }
          return "victim intact; deleted " + std::to_string(deleted) + ", refused " + std::to_string(refused) +
                 ", other " + std::to_string(other) + "\n";
        },
        cover_usr_local_with_a_stand_in);
    ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
    if (outcome.skipped()) GTEST_SKIP() << outcome.output;
    EXPECT_EQ(outcome.output.rfind("victim intact", 0), 0u) << outcome.output;
    RecordProperty(who == Runner::Root ? "as_root" : "as_user", outcome.output);
  }
}

// The same attack without a race: the folder holding the selected entry is a
// link into a system tree from the start.
TEST_F(DeleteTest, AnEntryReachedThroughALinkIntoASystemTreeIsRefused) {
  symlink("/usr/local", "ul");
  for (Runner who : kRunners) {
    SCOPED_TRACE(name_of(who));
    const ChildOutcome outcome = run_as(
        who,
        [&]() -> std::string {
          ::mkdir("/usr/local/dir", 0777);
          if (FILE* f = std::fopen("/usr/local/dir/file", "wb")) std::fclose(f);
          if (::symlink("/nowhere", "/usr/local/link") != 0) return "skip: cannot prepare the stand-in";
          const DeleteResult r = delete_permanently({path("ul/dir"), path("ul/link"), path("ul/dir/file")});
          std::string out;
          for (const std::string& reason : r.failed_reasons) out += reason + "\n";
          for (const char* p : {"/usr/local/dir/file", "/usr/local/link"}) out += exists(p) ? "kept\n" : "lost\n";
          return out;
        },
        cover_usr_local_with_a_stand_in);
    ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
    if (outcome.skipped()) GTEST_SKIP() << outcome.output;
    const std::string p = tr_of(SYSTEM) + "\n";
    EXPECT_EQ(outcome.output, p + p + p + "kept\nkept\n");
  }
}

// CI runs as root, which ignores permissions; these run the deletion as
// nobody over a tree that nobody owns, except the parts that must stay.
class DeleteAsNobodyTest : public DeleteTest {
 protected:
  void SetUp() override {
    DeleteTest::SetUp();
    ASSERT_EQ(::chmod(H.c_str(), 0755), 0);
    box = mkdir("box");
  }

  // Runs delete_permanently(paths) as nobody; box belongs to nobody first.
  ChildOutcome delete_as_nobody(const std::vector<std::string>& paths) {
    give_tree_to(box, NOBODY);
    for (const std::string& rel : root_owned) ::lchown(path(rel).c_str(), 0, 0);
    return run_in_child([&]() -> std::string {
      if (!drop_to_nobody()) return "skip: cannot become nobody (needs root)";
      return report(delete_permanently(paths));
    });
  }

  std::string box;
  std::vector<std::string> root_owned;
};

TEST_F(DeleteAsNobodyTest, AReadOnlySubfolderStaysWithItsFilesAndTheRestGoes) {
  make_tree("box/tree", 3, 3);
  write("box/tree/ro/a", "a");
  write("box/tree/ro/b", "b");
  write("box/tree/ro/deeper/c", "c");
  root_owned = {"box/tree/ro", "box/tree/ro/a", "box/tree/ro/b", "box/tree/ro/deeper", "box/tree/ro/deeper/c"};
  const ChildOutcome outcome = delete_as_nobody({path("box/tree")});
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "failed " + path("box/tree") + ": No permission: it belongs to root at " +
                                path("box/tree/ro") + "\n");
  for (const char* kept : {"box/tree", "box/tree/ro", "box/tree/ro/a", "box/tree/ro/b", "box/tree/ro/deeper/c"})
    EXPECT_TRUE(exists(path(kept))) << kept;
  for (const char* gone : {"box/tree/d0", "box/tree/d1", "box/tree/d2"}) EXPECT_FALSE(exists(path(gone))) << gone;
}

// Folders that cannot be opened (another owner's, or without the right to
// read) or whose entries cannot be looked at (another owner's, readable but
// without the right to search). Only the user's own folders are opened up.
TEST_F(DeleteAsNobodyTest, AnUnreadableFolderStaysAndTheRestGoes) {
  make_tree("box/tree", 2, 2);
  write("box/tree/secret/file", "s");
  write("box/tree/locked/file", "l");
  write("box/tree/nosearch/file", "n");
  root_owned = {"box/tree/secret", "box/tree/nosearch"};
  ASSERT_EQ(::chmod(path("box/tree/secret").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(path("box/tree/locked").c_str(), 0300), 0);
  ASSERT_EQ(::chmod(path("box/tree/nosearch").c_str(), 0704), 0);
  const ChildOutcome outcome = delete_as_nobody({path("box/tree")});
  ::chmod(path("box/tree/locked").c_str(), 0700);
  ::chmod(path("box/tree/nosearch").c_str(), 0700);
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  // The folder met first blocks; the folders come in the order the file
  // system lists them.
  const std::string failed = "failed " + path("box/tree") + ": ";
  const std::set<std::string> first_blocker = {
      failed + "No permission: it belongs to root at " + path("box/tree/secret") + "\n",
      failed + tr_of(NO_PERMISSION) + " at " + path("box/tree/locked") + "\n",
      failed + "No permission: it belongs to root at " + path("box/tree/nosearch") + "\n"};
  EXPECT_EQ(first_blocker.count(outcome.output), 1u) << outcome.output;
  EXPECT_TRUE(exists(path("box/tree/secret/file")));
  EXPECT_TRUE(exists(path("box/tree/locked/file")));
  EXPECT_TRUE(exists(path("box/tree/nosearch/file")));
  EXPECT_FALSE(exists(path("box/tree/d0")));
  EXPECT_FALSE(exists(path("box/tree/d1")));
}

TEST_F(DeleteAsNobodyTest, EntriesOfFoldersWithoutTheRightsStay) {
  write("box/closed/x", "x");
  write("box/readonly/file", "f");
  mkdir("box/readonly/dir");
  root_owned = {"box/closed", "box/readonly"};
  ASSERT_EQ(::chmod(path("box/closed").c_str(), 0311), 0);
  const ChildOutcome outcome =
      delete_as_nobody({path("box/closed/x"), path("box/readonly/file"), path("box/readonly/dir")});
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  // Each stopped by a folder of root's that nobody may change or read.
  const std::string by_root = ": No permission: it belongs to root at ";
  EXPECT_EQ(outcome.output, "failed " + path("box/closed/x") + by_root + path("box/closed") + "\n" + "failed " +
                                path("box/readonly/file") + by_root + path("box/readonly") + "\n" + "failed " +
                                path("box/readonly/dir") + by_root + path("box/readonly") + "\n");
  for (const char* kept : {"box/closed/x", "box/readonly/file", "box/readonly/dir"})
    EXPECT_TRUE(exists(path(kept))) << kept;
}

mode_t mode_of(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Go's module cache: every folder of an unpacked module is read-only (0555)
// and so is every file in it (0444); the download cache beside it is not.
class GoModuleCacheTest : public DeleteAsNobodyTest {
 protected:
  // A module cache at rel holding two modules; returns the read-only folders,
  // deepest first.
  std::vector<std::string> make_module_cache(const std::string& rel) {
    const std::string errors = rel + "/github.com/pkg/errors@v0.9.1";
    const std::string text = rel + "/golang.org/x/text@v0.14.0";
    for (const std::string& f : {errors + "/errors.go", errors + "/stack.go", errors + "/.travis.yml",
                                 text + "/go.mod", text + "/unicode/norm/normalize.go", text + "/unicode/norm/tables.go"})
      write(f, "package x\n");
    write(rel + "/cache/download/github.com/pkg/errors/@v/v0.9.1.zip", "zip");
    write(rel + "/cache/download/github.com/pkg/errors/@v/list", "v0.9.1\n");
    for (const std::string& f : {errors + "/errors.go", errors + "/stack.go", errors + "/.travis.yml", text + "/go.mod",
                                 text + "/unicode/norm/normalize.go", text + "/unicode/norm/tables.go"})
      EXPECT_EQ(::chmod(path(f).c_str(), 0444), 0);
    return {text + "/unicode/norm", text + "/unicode", text, errors};
  }

  void make_read_only(const std::vector<std::string>& folders) {
    for (const std::string& d : folders) ASSERT_EQ(::chmod(path(d).c_str(), 0555), 0) << d;
  }
};

TEST_F(GoModuleCacheTest, AReadOnlyModuleCacheOfTheUsersOwnIsEntirelyGone) {
  const std::vector<std::string> read_only = make_module_cache("box/go/pkg/mod");
  // A link inside the cache to a read-only folder of the user's elsewhere:
  // the link goes, the folder keeps its contents and its mode.
  write("box/outside/keep.txt", "kept");
  symlink(path("box/outside"), "box/go/pkg/mod/github.com/pkg/errors@v0.9.1/testdata");
  make_read_only(read_only);
  ASSERT_EQ(::chmod(path("box/outside").c_str(), 0555), 0);

  const ChildOutcome outcome = delete_as_nobody({path("box/go/pkg/mod")});
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "deleted " + path("box/go/pkg/mod") + "\n");
  EXPECT_FALSE(exists(path("box/go/pkg/mod")));
  EXPECT_TRUE(exists(path("box/go/pkg"))) << "the selected folder's own folder stays";
  EXPECT_EQ(read_file(path("box/outside/keep.txt")), "kept");
  EXPECT_EQ(mode_of(path("box/outside")), 0555u) << "a link is never followed to change a mode";
}

TEST_F(GoModuleCacheTest, AReadOnlyFolderOfAnotherUserInsideItIsKept) {
  const std::vector<std::string> read_only = make_module_cache("box/go/pkg/mod");
  const std::string errors = "box/go/pkg/mod/github.com/pkg/errors@v0.9.1";
  write(errors + "/foreign/owned-by-root.go", "package foreign\n");
  root_owned = {errors + "/foreign", errors + "/foreign/owned-by-root.go"};
  make_read_only(read_only);
  ASSERT_EQ(::chmod(path(errors + "/foreign").c_str(), 0555), 0);

  const ChildOutcome outcome = delete_as_nobody({path("box/go/pkg/mod")});
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "failed " + path("box/go/pkg/mod") + ": No permission: it belongs to root at " +
                                path(errors + "/foreign") + "\n");
  EXPECT_EQ(read_file(path(errors + "/foreign/owned-by-root.go")), "package foreign\n");
  EXPECT_EQ(mode_of(path(errors + "/foreign")), 0555u) << "another user's folder is never changed";
  EXPECT_EQ(mode_of(path(errors)), 0555u) << "a folder that stays is read-only again";
  for (const char* gone : {"/errors.go", "/stack.go", "/.travis.yml"}) EXPECT_FALSE(exists(path(errors + gone))) << gone;
  EXPECT_FALSE(exists(path("box/go/pkg/mod/golang.org"))) << "the other module went";
  EXPECT_FALSE(exists(path("box/go/pkg/mod/cache")));
}

// The space a deletion gives back: a file's blocks count only when its last
// link goes, the way a package store linked into projects behaves.
class FreedSpaceTest : public DeleteTest {
 protected:
  // A store of two package files and an index, both packages linked into a
  // project's node_modules, and one file linked twice inside the store.
  void SetUp() override {
    DeleteTest::SetUp();
    linked_a = write("store/v3/files/00/aaaa", std::string(20000, 'a'));
    linked_b = write("store/v3/files/01/bbbb", std::string(30000, 'b'));
    write("store/v3/index.json", std::string(9000, 'i'));
    const std::string twice = write("store/v3/files/02/cccc", std::string(12000, 'c'));
    mkdir("store/v3/tmp");
    ASSERT_EQ(::link(twice.c_str(), path("store/v3/tmp/cccc").c_str()), 0);
    mkdir("project/node_modules/.pnpm/a@1.0.0/node_modules/a");
    mkdir("project/node_modules/.pnpm/b@2.0.0/node_modules/b");
    ASSERT_EQ(::link(linked_a.c_str(), path("project/node_modules/.pnpm/a@1.0.0/node_modules/a/index.js").c_str()), 0);
    ASSERT_EQ(::link(linked_b.c_str(), path("project/node_modules/.pnpm/b@2.0.0/node_modules/b/index.js").c_str()), 0);
  }

  // Allocated bytes of everything below the given roots, each file once.
  static int64_t allocated(const std::vector<std::string>& roots) {
    static std::set<std::pair<dev_t, ino_t>>* seen;
    static int64_t total;
    std::set<std::pair<dev_t, ino_t>> inodes;
    seen = &inodes;
    total = 0;
    for (const std::string& root : roots)
      ::nftw(
          root.c_str(),
          [](const char*, const struct stat* st, int, struct FTW*) {
            if (seen->insert({st->st_dev, st->st_ino}).second) total += static_cast<int64_t>(st->st_blocks) * 512;
            return 0;
          },
          32, FTW_PHYS);
    return total;
  }

  static int64_t blocks_of(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : -1;
  }

  std::string linked_a, linked_b;
};

TEST_F(FreedSpaceTest, AStoreLinkedIntoAProjectFreesOnlyWhatHasNoOtherLink) {
  const int64_t expected = allocated({path("store")}) - blocks_of(linked_a) - blocks_of(linked_b);
  ASSERT_GT(blocks_of(linked_a), 0);
  const DeleteResult r = delete_permanently({path("store")});
  EXPECT_EQ(r.deleted, std::vector<std::string>{path("store")});
  EXPECT_EQ(r.freed, expected);
  EXPECT_EQ(read_file(path("project/node_modules/.pnpm/a@1.0.0/node_modules/a/index.js")), std::string(20000, 'a'));
}

TEST_F(FreedSpaceTest, StoreAndProjectInOneCleanFreeEveryFileOnce) {
  const int64_t expected = allocated({path("store"), path("project")});
  const DeleteResult r = delete_permanently({path("store"), path("project")});
  EXPECT_EQ(r.deleted, (std::vector<std::string>{path("store"), path("project")}));
  EXPECT_EQ(r.freed, expected);
}

// Mounts, in a private mount namespace of a fresh child.
class DeleteMountTest : public DeleteTest {
 protected:
  ChildOutcome in_namespace(const std::function<std::string()>& body) {
    return run_in_child([&]() -> std::string {
      if (!enter_private_mount_namespace()) return "skip: no private mount namespace here (needs root)";
      return body();
    });
  }
};

bool mount_tmpfs_with_file(const std::string& point) {
  if (::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=256k") != 0) return false;
  FILE* f = std::fopen((point + "/on-the-mount").c_str(), "wb");
  if (!f) return false;
  std::fputs("kept", f);
  std::fclose(f);
  return ::mkdir((point + "/inside").c_str(), 0755) == 0;
}

TEST_F(DeleteMountTest, AMountPointIsRefusedAndAFolderInsideItIsDeleted) {
  const std::string point = mkdir("tree/mnt");
  const ChildOutcome outcome = in_namespace([&]() -> std::string {
    if (!mount_tmpfs_with_file(point)) return "skip: cannot mount tmpfs";
    std::string out = report(delete_permanently({point, point + "/", point + "/inside"}));
    out += exists(point + "/on-the-mount") ? "mount content kept\n" : "mount content lost\n";
    return out;
  });
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "deleted " + point + "/inside\n" + "failed " + point + ": " + tr_of(MOUNT) + "\n" +
                                "failed " + point + "/: " + tr_of(MOUNT) + "\n" + "mount content kept\n");
}

// The walk stays on the file system of the selected folder: a tmpfs mounted
// below it and a folder bound into it from elsewhere are left alone. A mount
// made after the mount table was read is known by what it is and refused
// as a mount point.
TEST_F(DeleteMountTest, TheWalkNeverEntersAnotherMount) {
  const Snapshot victim = make_victim("victim");
  make_tree("tree", 2, 2);
  const std::string tmpfs_point = mkdir("tree/d0/mnt");
  const std::string bind_point = mkdir("tree/d1/bound");
  const std::string late_point = mkdir("late");
  const ChildOutcome outcome = in_namespace([&]() -> std::string {
    if (!mount_tmpfs_with_file(tmpfs_point)) return "skip: cannot mount tmpfs";
    if (::mount(path("victim").c_str(), bind_point.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return "skip: cannot bind mount";
    deletion_guard::reason_key(H);  // the mount table is read here, before the late mount
    if (!mount_tmpfs_with_file(late_point)) return "skip: cannot mount tmpfs";
    std::string out = report(delete_permanently({path("tree"), late_point}));
    out += exists(tmpfs_point + "/on-the-mount") ? "tmpfs kept\n" : "tmpfs lost\n";
    out += exists(late_point + "/on-the-mount") ? "late mount kept\n" : "late mount lost\n";
    return out;
  });
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "failed " + path("tree") + ": " + tr_of(OTHER_MOUNT) + " at " + path("tree/d0/mnt") +
                                "\n" + "failed " + late_point + ": " + tr_of(MOUNT) + "\n" +
                                "tmpfs kept\nlate mount kept\n");
  EXPECT_EQ(snapshot(path("victim")), victim);
  EXPECT_FALSE(exists(path("tree/d0/sub"))) << "what lies on the selected file system goes";
}

TEST_F(DeleteTest, InsideASnapOnlyWritableLocationsAreTouched) {
  write("cache/x", "x");
  write("doubled/y", "y");
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    if (!enter_snap_with_hostfs(H.c_str())) return "skip: no private mount namespace here";
    // "//home/..." reaches the home for the guard but not for the sandbox.
    return report(delete_permanently({path("cache"), "/opt/brellvane-not-there", "/" + path("doubled")}));
  });
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "deleted " + path("cache") + "\n" + "failed /opt/brellvane-not-there: " +
                                tr_of(READ_ONLY) + "\n" + "failed /" + path("doubled") + ": " + tr_of(READ_ONLY) + "\n");
  EXPECT_TRUE(exists(path("doubled/y")));
}

TEST_F(DeleteTest, ReasonsAreTranslatedWhenTheDeletionRuns) {
  home.mkdir(".cache/pip");
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    I18n::instance().set_language("de");
    const DeleteResult r = delete_permanently({home.path(".cache"), "/usr/lib/brellvane-x"});
    return r.error + "\n" + r.failed_reasons.at(0) + "\n" + r.failed_reasons.at(1) + "\n";
  });
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.output, "Ihr persönlicher Ordner\nIhr persönlicher Ordner\nEin Systemordner\n");
}

// A dependency folder with a network share mounted inside it, and an entry
// whose folder is that share, between two ordinary entries: the share stops
// answering. Each waits out its limit once; the others go, and of the
// dependency folder what was reached before the share stays gone and counts.
TEST_F(DeleteTest, AnEntryOnAMountThatStopsAnsweringIsAbandonedAndTheOthersGo) {
  std::vector<std::string> files = {write("before/file", std::string(30000, 'b')),
                                    write("after/file", std::string(40000, 'a'))};
  for (int i = 0; i < 16; ++i)
    files.push_back(write("project/node_modules/pkg" + std::to_string(i) + "/index.js", std::string(9000, 'p')));
  const std::string share = path("project/node_modules/share");
  DeadMount dead(share);
  SKIP_UNLESS_MOUNTED(dead);
  // Every file and folder that may go, with the space it takes; the
  // dependency folder itself holds the share and stays.
  std::map<std::string, int64_t> blocks;
  const std::string top = su::parent_of(path("before"));
  for (const std::string& f : files) {
    for (std::string p = f; p != path("project/node_modules") && p != top; p = su::parent_of(p)) {
      struct stat st;
      ASSERT_EQ(::lstat(p.c_str(), &st), 0);
      blocks[p] = static_cast<int64_t>(st.st_blocks) * 512;
    }
  }
  blocks.erase(path("project"));
  const std::string on_share = share + "/cache";
  const double limit = 1.0;

  const auto start = std::chrono::steady_clock::now();
  const DeleteResult r =
      delete_permanently({path("before"), path("project/node_modules"), on_share, path("after")}, limit);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("two entries abandoned at a limit of %.1f s each: %.2f s\n", limit, seconds);

  EXPECT_EQ(report(r), "deleted " + path("before") + "\n" + "deleted " + path("after") + "\n" + "failed " +
                           path("project/node_modules") + ": " + tr_of(NO_ANSWER) + "\n" + "failed " + on_share +
                           ": " + tr_of(NO_ANSWER) + "\n");
  EXPECT_EQ(r.error, tr_of(NO_ANSWER));
  EXPECT_LT(seconds, 10.0) << "each abandoned once, not waited for";
  int64_t gone = 0;
  std::set<std::string> left;
  for (const auto& [p, size] : blocks) {
    if (exists(p))
      left.insert(p);
    else
      gone += size;
  }
  EXPECT_EQ(r.freed, gone) << "what went, and only that";
  EXPECT_GT(r.freed, blocks[path("before/file")] + blocks[path("after/file")]);

  // Once the share fails every call, the abandoned walk ends where it stood.
  dead.abort();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::set<std::string> still;
  for (const auto& [p, size] : blocks)
    if (exists(p)) still.insert(p);
  EXPECT_EQ(still, left) << "nothing is deleted after the limit";
}

// Every unlink of one tree waits a little, so that the deletion takes far
// longer than its limit in all; since each step returns well within it, the
// deletion runs to its end.
TEST_F(DeleteTest, ADeletionThatKeepsMovingIsNeverCutOffByItsTimeLimit) {
  // Each step waits kStep, a tenth of the limit at most, so that a machine
  // ten times slower still beats in time; the steps together always take
  // longer than the limit, so a limit counted from the start cuts them.
  constexpr int steps = 60;
  constexpr auto kStep = std::chrono::milliseconds(25);
  const double limit = 1.0;
  static_assert(steps * kStep > std::chrono::seconds(1));
  for (int i = 0; i < steps; ++i) write("slow/d" + std::to_string(i) + "/held", "x");
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    const bool held = hold_syscall({__NR_unlinkat}, "held", [kStep] { std::this_thread::sleep_for(kStep); });
    if (!held) return "skip: no seccomp user notification here";
    const auto start = std::chrono::steady_clock::now();
    std::string out = report(delete_permanently({path("slow")}, limit));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds <= limit) out += "took no longer than its limit\n";
    return out;
  });
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "deleted " + path("slow") + "\n");
  EXPECT_FALSE(exists(path("slow")));
}

// The window closes during a clean: the path in hand, which keeps moving,
// is still deleted whole, though that takes longer than the second a stuck
// one is given; the paths after it are left as they are.
TEST_F(DeleteTest, AStopLetsThePathInHandEndWholeAndLeavesTheRest) {
  // As above: steps of a fortieth of the second a hurried deletion may go
  // without a beat, which together take longer than that second.
  constexpr int steps = 60;
  constexpr auto kStep = std::chrono::milliseconds(25);
  static_assert(steps * kStep > deadline::kHurriedIdle);
  for (int i = 0; i < steps; ++i) write("slow/d" + std::to_string(i) + "/held", "x");
  write("next/file", "x");
  const ChildOutcome outcome = run_in_child([&]() -> std::string {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const bool held = hold_syscall({__NR_unlinkat}, "held", [stop, kStep] {
      stop->store(true);
      std::this_thread::sleep_for(kStep);
    });
    if (!held) return "skip: no seccomp user notification here";
    return report(delete_permanently({path("slow"), path("next")}, 45.0, stop.get()));
  });
  ASSERT_TRUE(outcome.ok());
  if (outcome.skipped()) GTEST_SKIP() << outcome.output;
  EXPECT_EQ(outcome.output, "deleted " + path("slow") + "\n");
  EXPECT_FALSE(exists(path("slow")));
  EXPECT_TRUE(exists(path("next/file")));
}

}  // namespace
