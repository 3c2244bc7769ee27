// SPDX-License-Identifier: GPL-3.0-or-later
// Verdicts on folders found by name, on real trees and real git
// repositories: tool outputs with their markers against look-alikes, and the
// repositories git cannot be trusted to describe.
#include "provenance.h"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "child_process.h"
#include "i18n.h"
#include "strutil.h"
#include "temp_home.h"
#include "git_repo.h"

namespace {

using provenance::State;

// The signature line that the Cache Directory Tagging convention fixes for CACHEDIR.TAG. The case
// below with another signature shows that the file's name alone proves nothing.
constexpr char kTag[] = "Signature: 8a477f597d28d172789f06886806bc55\n# a cache directory tag\n";

// Takes the last path component as the entry's name, so /h/p/build is judged as "build". There is
// no cancel flag, and the deadline of thirty seconds from now is far enough away that the tests
// here do not depend on it. The caller's cache decides what is shared between calls.
provenance::Verdict judge(const std::string& path, provenance::RepoCache& repos) {
  return provenance::judge(path, path.substr(path.rfind('/') + 1), repos, nullptr,
                           provenance::Clock::now() + std::chrono::seconds(30));
}

// Starts from an empty cache on each call, so a test may change a repository and judge the same
// path again without meeting what an earlier call read.
provenance::Verdict judge(const std::string& path) {
  provenance::RepoCache repos;
  return judge(path, repos);
}

// Turns a state into text, so that a failed comparison prints a word instead of a number and a
// verdict can be carried out of a child process as a string. The switch has no default, which lets
// a compiler warn when a new state is not listed.
const char* state_name(State s) {
  switch (s) {
    case State::Unchecked:
      return "Unchecked";
    case State::Pending:
      return "Pending";
    case State::Proven:
      return "Proven";
    case State::Unproven:
      return "Unproven";
    case State::Vetoed:
      return "Vetoed";
    case State::Unknown:
      return "Unknown";
  }
  return "?";
}

class ProvenanceTest : public ::testing::Test {
 protected:
  // The reasons are compared as whole English sentences, so the language is fixed before each
  // test.
  void SetUp() override { I18n::instance().set_language("en"); }
  // GoogleTest constructs a fresh fixture for each test, so tests do not share a home. Cases
  // looped over within one test do share it, and clear "p" themselves.
  TempHome home;
};

// One row of the verdict table: a tree to build, the folder to judge in it and the exact verdict
// expected.
struct Case {
  const char* label;
  std::function<void(const TempHome&)> build;  // makes the tree under "p"
  const char* entry;                            // the folder judged, below the home
  State state;
  // The full text of describe(), compared for equality, so a count has to match too: "one file"
  // for a single tracked file, "2 files" for two.
  const char* reason;
};

TEST_F(ProvenanceTest, ToolOutputsAreProvenAndLookAlikesAreHeld) {
  // The rows do not depend on each other, since the loop below empties "p" before building each
  // one. Neighbouring rows often differ in one detail, and that detail is what changes the
  // verdict.
  const Case cases[] = {
      {"a CMake build tree", [](const TempHome& h) { h.write("p/build/CMakeCache.txt"); }, "p/build", State::Proven,
       "Made by CMake"},
      {"Cargo's target beside Cargo.toml",
       [](const TempHome& h) {
         // Nothing inside target names its maker here, so the proof has to come from the manifest
         // next to it. The Maven row has a folder of the same name, and there the reason names
         // pom.xml instead.
         h.write("p/Cargo.toml");
         h.write("p/target/debug/app");
       },
       "p/target", State::Proven, "Made from Cargo.toml beside it"},
      {"Maven's target beside pom.xml",
       [](const TempHome& h) {
         h.write("p/pom.xml");
         h.write("p/target/classes/A.class");
       },
       "p/target", State::Proven, "Made from pom.xml beside it"},
      {"node_modules with npm's hidden lockfile", [](const TempHome& h) { h.write("p/node_modules/.package-lock.json"); },
       "p/node_modules", State::Proven, "Made by npm"},
      {"node_modules beside package.json",
       [](const TempHome& h) {
         // For node_modules a package.json beside it is enough. For dist it is not, as the rows
         // further down show.
         h.write("p/package.json", "{}");
         h.write("p/node_modules/left-pad/index.js");
       },
       "p/node_modules", State::Proven, "Made from package.json beside it"},
      {"a venv", [](const TempHome& h) { h.write("p/venv/pyvenv.cfg", "home = /usr/bin\n"); }, "p/venv", State::Proven,
       "Made by Python"},
      {"a venv without pyvenv.cfg", [](const TempHome& h) { h.write("p/venv/notes.txt"); }, "p/venv",
       State::Unproven, "No sign of a build tool beside or inside it"},
      {"a Go vendor folder", [](const TempHome& h) { h.write("p/vendor/modules.txt"); }, "p/vendor", State::Proven,
       "Made by Go"},
      {"Gradle's build beside build.gradle",
       [](const TempHome& h) {
         h.write("p/build.gradle");
         h.mkdir("p/build/classes");
       },
       "p/build", State::Proven, "Made from build.gradle beside it"},
      {"clangd's index beside the compilation database",
       [](const TempHome& h) {
         // The database lies beside .cache, one level above the folder that holds the judged
         // entry, and still counts as evidence for it.
         h.write("p/compile_commands.json", "[]");
         h.write("p/.cache/clangd/index/a.idx");
       },
       "p/.cache/clangd", State::Proven, "Made from compile_commands.json beside it"},
      {"a Meson build folder", [](const TempHome& h) { h.write("p/builddir/meson-private/coredata.dat"); },
       "p/builddir", State::Proven, "Made by Meson"},
      {"Meson's state beside a meson.build",
       [](const TempHome& h) {
         // A meson.build inside the folder means that it holds sources as well as Meson's state,
         // so the state alone must not prove it.
         h.write("p/build/meson-private/coredata.dat");
         h.write("p/build/meson.build");
       },
       "p/build", State::Unproven, "No sign of a build tool beside or inside it"},
      {"Meson's state around the source folder it was set up from",
       [](const TempHome& h) {
         h.write("p/out/meson-private/coredata.dat");
         // The recorded paths begin with /was/out although the folder now lies at p/out, as after
         // a move. Taken relative to the build folder the source folder is "src", and p/out/src
         // does hold a meson.build: deleting the build folder would delete the sources with it.
         h.write("p/out/meson-info/meson-info.json",
                 R"({"directories": {"source": "/was/out/src", "build": "/was/out", "info": "/was/out/meson-info"}})");
         h.write("p/out/src/meson.build");
       },
       "p/out", State::Unproven, "No sign of a build tool beside or inside it"},
      {"a valid CACHEDIR.TAG", [](const TempHome& h) { h.write("p/.pytest_cache/CACHEDIR.TAG", kTag); },
       "p/.pytest_cache", State::Proven, "Tagged as a cache folder"},
      {"a CACHEDIR.TAG with the wrong signature",
       [](const TempHome& h) { h.write("p/.mypy_cache/CACHEDIR.TAG", "Signature: 0000\n"); }, "p/.mypy_cache",
       State::Unproven, "No sign of a build tool beside or inside it"},
      {"a CACHEDIR.TAG that is a folder", [](const TempHome& h) { h.mkdir("p/.ruff_cache/CACHEDIR.TAG"); },
       "p/.ruff_cache", State::Unproven, "No sign of a build tool beside or inside it"},
      {"__pycache__ with compiled files only",
       [](const TempHome& h) {
         // Both names end in .pyc, the optimised variant included, so the folder holds compiled
         // files and nothing else.
         h.write("p/__pycache__/a.cpython-311.pyc");
         h.write("p/__pycache__/a.cpython-311.opt-1.pyc");
       },
       "p/__pycache__", State::Proven, "Made by Python"},
      {"__pycache__ holding a .py file",
       [](const TempHome& h) {
         // A single file of another kind is enough to lose the proof, and the reason says so
         // instead of giving the general one.
         h.write("p/__pycache__/a.cpython-311.pyc");
         h.write("p/__pycache__/keep.py");
       },
       "p/__pycache__", State::Unproven, "Holds more than compiled Python files"},
      {"a photo folder called out",
       [](const TempHome& h) {
         h.write("p/out/IMG_0001.jpg");
         h.write("p/out/IMG_0002.jpg");
       },
       "p/out", State::Unproven, "No sign of a build tool beside or inside it"},
      {"a dist beside package.json outside any repository",
       [](const TempHome& h) {
         // A dist can be written by hand, so a package.json beside it is not enough. The next two
         // rows add a repository: only the one whose rules ignore dist turns the verdict to
         // Proven.
         h.write("p/package.json", "{}");
         h.write("p/dist/app.js");
       },
       "p/dist", State::Unproven, "No sign of a build tool beside or inside it"},
      {"an ignored dist beside package.json",
       [](const TempHome& h) {
         h.write("p/package.json", "{}");
         // The rule is written before the commit, so dist stays out of the index. Were it tracked,
         // the verdict would be Vetoed.
         h.write("p/.gitignore", "/dist\n");
         h.write("p/dist/app.js");
         git_commit_all(h.path("p"));
       },
       "p/dist", State::Proven, "Made from package.json beside it and ignored by git"},
      {"an un-ignored dist beside package.json",
       [](const TempHome& h) {
         h.write("p/package.json", "{}");
         git_commit_all(h.path("p"));
         // Written after the commit, so dist is neither tracked nor ignored. Being untracked does
         // not count as proof.
         h.write("p/dist/app.js");
       },
       "p/dist", State::Unproven, "No sign of a build tool beside or inside it"},
      {"a tracked dist",
       [](const TempHome& h) {
         h.write("p/package.json", "{}");
         h.write("p/dist/app.js");
         h.write("p/dist/app.css");
         git_commit_all(h.path("p"));
       },
       "p/dist", State::Vetoed, "Holds 2 files tracked by git"},
      {"tracked files beside it whose names begin like its own",
       [](const TempHome& h) {
         // Only paths that begin with "dist/" belong to the entry. In the byte order of git's
         // index these sort as dist-old/app.js, dist.js, dist/nested/app.js, dist0, because '-'
         // and '.' come before '/' and '0' after it. The entry's one tracked file thus lies
         // between look-alikes, and a search by the bare prefix "dist" would count four.
         h.write("p/package.json", "{}");
         h.write("p/dist-old/app.js");
         h.write("p/dist.js");
         h.write("p/dist0");
         h.write("p/dist/nested/app.js");
         git_commit_all(h.path("p"));
         // Added after the commit and so untracked: the count stays at one.
         h.write("p/dist/app.js");
       },
       "p/dist", State::Vetoed, "Holds one file tracked by git"},
      {"a submodule beside it whose name begins like its own",
       [](const TempHome& h) {
         h.write("p/README.md");
         git_commit_all(h.path("p"));
         // Mode 160000 is git's entry for a submodule, and --cacheinfo writes it without needing
         // the commit to exist. One name is longer than "build" and the next one shorter, so only
         // an exact comparison leaves the entry alone.
         git(h.path("p"), "update-index --add --cacheinfo 160000,1111111111111111111111111111111111111111,build-tools");
         git(h.path("p"), "update-index --add --cacheinfo 160000,1111111111111111111111111111111111111111,buil");
         h.write("p/build.gradle");
         h.mkdir("p/build");
       },
       "p/build", State::Proven, "Made from build.gradle beside it"},
      {"a tracked Go vendor folder, markers and all",
       [](const TempHome& h) {
         // modules.txt would prove this folder if it were not tracked. Tracked files outrank any
         // marker: modules.txt, b.go and c.go make three, while go.mod lies outside the folder and
         // is not counted.
         h.write("p/go.mod", "module x\n");
         h.write("p/vendor/modules.txt");
         h.write("p/vendor/github.com/a/b/b.go");
         h.write("p/vendor/github.com/a/b/c.go");
         git_commit_all(h.path("p"));
       },
       "p/vendor", State::Vetoed, "Holds 3 files tracked by git"},
      {"one tracked file among generated ones",
       [](const TempHome& h) {
         h.write("p/.gitignore", "build/\n");
         h.write("p/build/README.md");
         git_commit_all(h.path("p"));
         // The ignore rule kept README.md out of the commit, and -f stages it in spite of the
         // rule. It is never committed afterwards, so an entry in the index is enough for the
         // veto.
         git(h.path("p"), "add -f build/README.md");
         h.write("p/build/CMakeCache.txt");
         h.write("p/build/main.o");
       },
       "p/build", State::Vetoed, "Holds one file tracked by git"},
      {"a tracked file in a repository further up",
       [](const TempHome& h) {
         // The repository's root is three levels above the entry, so the search has to walk
         // upwards, and the index knows the file as sub/deep/target/notes.txt.
         h.write("p/sub/deep/target/notes.txt");
         h.write("p/sub/deep/Cargo.toml");
         git_commit_all(h.path("p"));
       },
       "p/sub/deep/target", State::Vetoed, "Holds one file tracked by git"},
      {"a dist that is itself a repository",
       [](const TempHome& h) {
         h.write("p/package.json", "{}");
         h.write("p/dist/index.html");
         git_commit_all(h.path("p/dist"));
       },
       "p/dist", State::Vetoed, "Is a git repository"},
      {"a checked-out submodule",
       [](const TempHome& h) {
         // In a checked-out submodule .git is a file that points elsewhere, not a folder. The
         // directory it names is not created here, and the verdict still holds, ahead of the Go
         // marker beside it.
         h.write("p/vendor/.git", "gitdir: ../.git/modules/vendor\n");
         h.write("p/vendor/modules.txt");
       },
       "p/vendor", State::Vetoed, "Is a git repository"},
      {"a submodule that is not checked out",
       [](const TempHome& h) {
         h.write("p/README.md");
         git_commit_all(h.path("p"));
         // The folder itself is empty and has no .git. Only the index entry of exactly this name
         // tells that it belongs to a submodule, and that outranks build.gradle.
         git(h.path("p"), "update-index --add --cacheinfo 160000,1111111111111111111111111111111111111111,build");
         h.write("p/build.gradle");
         h.mkdir("p/build");
       },
       "p/build", State::Vetoed, "Is a git submodule"},
      {"a broken index",
       [](const TempHome& h) {
         h.write("p/Cargo.toml");
         h.write("p/target/debug/app");
         h.write("p/src/main.rs");
         git_commit_all(h.path("p"));
         // Forty bytes keep the index's 12-byte header and cut into its first entry. An ASSERT in
         // here leaves only this lambda, which is why the loop asks for fatal failures after
         // building.
         ASSERT_EQ(::truncate(h.path("p/.git/index").c_str(), 40), 0);
       },
       "p/target", State::Unknown, "Git could not be read"},
      {"a missing index",
       [](const TempHome& h) {
         h.write("p/Cargo.toml");
         h.write("p/target/debug/app");
         git_commit_all(h.path("p"));
         // Git takes an absent index for an empty one, which would read as "nothing tracked"
         // although target/debug/app is in the commit. The verdict has to be Unknown, not Proven
         // by Cargo.toml.
         ASSERT_EQ(::unlink(h.path("p/.git/index").c_str()), 0);
       },
       "p/target", State::Unknown, "Git could not be read"},
      {"an index split in two, which libgit2 does not read",
       [](const TempHome& h) {
         h.write("p/Cargo.toml");
         h.write("p/src/main.rs");
         git_commit_all(h.path("p"));
         // A split index keeps entries in a second, shared file, so reading .git/index by itself
         // could miss tracked files. The verdict is Unknown even though target, written
         // afterwards, holds none.
         git(h.path("p"), "update-index --split-index");
         h.write("p/target/debug/app");
       },
       "p/target", State::Unknown, "Git could not be read"},
      {"a repository whose work tree is configured elsewhere",
       [](const TempHome& h) {
         h.write("p/Cargo.toml");
         h.mkdir("p/target");
         git_commit_all(h.path("p"));
         // The index's paths are relative to the work tree. With that set to another folder, they
         // say nothing about the files around target.
         git(h.path("p"), "config core.worktree " + h.path("elsewhere"));
       },
       "p/target", State::Unknown, "Git could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every row builds under the same "p", so files or a .git left by the row before would change
    // this verdict.
    remove_tree(home.path("p"));
    c.build(home);
    // A failed ASSERT inside build returns from the lambda alone. Without this check the loop
    // would go on to judge a half-built tree.
    if (::testing::Test::HasFatalFailure()) return;
    const provenance::Verdict v = judge(home.path(c.entry));
    EXPECT_STREQ(state_name(v.state), state_name(c.state));
    EXPECT_EQ(provenance::describe(v), c.reason);
  }
}

TEST_F(ProvenanceTest, ARepositoryOwnedByAnotherUserIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the repository away";
  home.write("p/package.json", "{}");
  home.write("p/.gitignore", "/dist\n");
  home.write("p/dist/app.js");
  git_commit_all(home.path("p"));
  // The control comes first: with its own owner, the repository lets dist be proven, so the later
  // Unknown can only come from the change of owner.
  ASSERT_EQ(judge(home.path("p/dist")).state, State::Proven);  // the same tree, readable
  // Only .git is given away. The work tree around it, dist included, is left as it was.
  give_tree_to(home.path("p/.git"), 65534);
  const provenance::Verdict v = judge(home.path("p/dist"));
  EXPECT_STREQ(state_name(v.state), "Unknown");
  EXPECT_EQ(provenance::describe(v), "Git could not be read");
}

// A repository inside a found folder is the user's unless all its work is on
// a remote: a clean clone goes with its folder, one with changes, a stash or
// commits of its own holds the folder back, and the reason names it.
TEST_F(ProvenanceTest, NestedRepositoriesHoldTheFolderBackUnlessTheirWorkIsOnARemote) {
  // The remote of the clones below is a folder in the same home, so the test needs no network.
  home.write("upstream/lib.c", "int lib;");
  git_commit_all(home.path("upstream"));
  const std::string upstream = home.path("upstream");
  struct NestedCase {
    const char* label;
    const char* entry;   // below p; holds the nested repository at `nested` below it
    const char* nested;
    std::function<void(const std::string& repo)> change;  // null: a clean clone
    // False makes a repository with a commit and no remote at all, whose work therefore exists
    // nowhere else.
    bool cloned;
    // State and reason joined by " | ", the same form in which the child process returns its
    // verdict.
    const char* expected;
  };
  // Takes an absolute path, as the change functions receive one. It must return void because
  // ASSERT_NE leaves the function with a plain return.
  const auto write_in = [](const std::string& repo, const char* name, const char* text) {
    FILE* f = std::fopen((repo + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  };
  const NestedCase cases[] = {
      {"a clean clone", "node_modules", "pkg", nullptr, true, "Proven | Made by npm"},
      {"a clean clone under build/_deps", "build", "_deps/lib-src", nullptr, true, "Proven | Made by CMake"},
      {"a repository of its own", "node_modules", "pkg", nullptr, false,
       "Vetoed | Holds a git repository with work found on no remote: pkg"},
      {"a change", "node_modules", "pkg", [&](const std::string& r) { write_in(r, "lib.c", "int changed;"); }, true,
       "Vetoed | Holds a git repository with work found on no remote: pkg"},
      {"an untracked file", "node_modules", "pkg", [&](const std::string& r) { write_in(r, "notes.txt", "mine"); },
       true, "Vetoed | Holds a git repository with work found on no remote: pkg"},
      {"a local commit", "node_modules", "a/b/pkg",
       [&](const std::string& r) {
         // The change is committed, so the work tree is clean again and only the commit is unknown
         // to the remote. The repository lies three levels down, and the reason gives its path
         // relative to the judged folder.
         write_in(r, "lib.c", "int mine;");
         git(r, "commit -q -a -m Mine");
       },
       true, "Vetoed | Holds a git repository with work found on no remote: a/b/pkg"},
      {"a stash", "node_modules", "pkg",
       [&](const std::string& r) {
         // Stashing puts lib.c back as it was, so work tree and branch both match the remote. The
         // work remains in the stash alone.
         write_in(r, "lib.c", "int stashed;");
         git(r, "stash -q");
       },
       true, "Vetoed | Holds a git repository with work found on no remote: pkg"},
      {"a branch of its own", "node_modules", "pkg",
       [&](const std::string& r) {
         git(r, "checkout -q -b idea");
         write_in(r, "lib.c", "int idea;");
         git(r, "commit -q -a -m Idea");
         // Back on main, HEAD and the files match the remote again. Only a look at the other local
         // branches finds the commit on "idea".
         git(r, "checkout -q main");
       },
       true, "Vetoed | Holds a git repository with work found on no remote: pkg"},
      {"an ignore file that is a FIFO", "node_modules", "pkg",
       [&](const std::string& r) {
         ::mkdir((r + "/sub").c_str(), 0755);
         ::mkfifo((r + "/sub/.gitignore").c_str(), 0644);
       },
       true, "Unknown | Git could not be read"},
  };
  for (const NestedCase& c : cases) {
    SCOPED_TRACE(c.label);
    remove_tree(home.path("p"));
    // Both markers are laid for every case, so node_modules and build would each be proven by
    // themselves, and only the nested repository can change that.
    home.write("p/node_modules/.package-lock.json", "{}");
    home.write("p/build/CMakeCache.txt", "");
    const std::string repo = home.path(std::string("p/") + c.entry + "/" + c.nested);
    if (c.cloned) {
      // TempHome takes paths below the home, so the root and the slash after it are cut off. The
      // parent has to exist because git is run inside it.
      home.mkdir(su::parent_of(repo).substr(home.root().size() + 1));
      git(su::parent_of(repo), "clone -q " + upstream + " " + su::basename_of(repo));
    } else {
      home.write(repo.substr(home.root().size() + 1) + "/lib.c", "int own;");
      git_commit_all(repo);
    }
    if (c.change) c.change(repo);
    const std::string entry = home.path(std::string("p/") + c.entry);
    // Judged in a child process, because the case with a FIFO as ignore file could block on a
    // read: the alarm then kills the child and the test goes on to report it.
    const ChildOutcome outcome = run_in_child([&]() -> std::string {
      ::alarm(20);
      const provenance::Verdict v = judge(entry);
      return std::string(state_name(v.state)) + " | " + provenance::describe(v);
    });
    ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
    EXPECT_EQ(outcome.output, c.expected);
  }

  // What changed in a nested clone since the scan holds the folder back when
  // it is about to be deleted.
  remove_tree(home.path("p"));
  home.write("p/node_modules/.package-lock.json", "{}");
  home.mkdir("p/node_modules");
  git(home.path("p/node_modules"), "clone -q " + upstream + " pkg");
  // Both ways of judging must agree on the untouched clone, or the veto further down would prove
  // nothing about the change.
  EXPECT_STREQ(state_name(judge(home.path("p/node_modules")).state), "Proven");
  EXPECT_STREQ(state_name(provenance::recheck(home.path("p/node_modules")).state), "Proven");
  home.write("p/node_modules/pkg/lib.c", "int since;");
  // Committing leaves the clone's files clean, so the recheck has to compare commits with the
  // remote, not just look for modified files.
  git(home.path("p/node_modules/pkg"), "commit -q -a -m Since");
  const provenance::Verdict now = provenance::recheck(home.path("p/node_modules"));
  EXPECT_STREQ(state_name(now.state), "Vetoed");
  EXPECT_EQ(provenance::describe(now), "Holds a git repository with work found on no remote: pkg");
}

// A FIFO where libgit2 would read one of the repository's files, or a file it
// would read that lies outside the repository and the home: the verdict is
// unknown at once, and no thread waits on a read.
TEST_F(ProvenanceTest, RepositoryFilesThatAreNotRegularFilesMakeTheVerdictUnknownAtOnce) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char outside_template[] = "/tmp/brellvane-outside-XXXXXX";
  const std::string outside = ::mkdtemp(outside_template);
  const std::string outside_config = outside + "/included.conf";
  {
    FILE* f = std::fopen(outside_config.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The content is harmless and says what holds for an ordinary repository anyway, so the
    // Unknown verdict comes from where the file lies and not from what it sets.
    std::fputs("[core]\n\tbare = false\n", f);
    std::fclose(f);
  }
  // One way to spoil a working repository: a FIFO in place of a file, lines added to its
  // configuration, or both together.
  struct Sabotage {
    const char* label;
    std::string fifo;    // below p, made a FIFO; empty for none
    std::string config;  // appended to p/.git/config
  };
  // Git resolves a relative include from the folder of the file that includes it: more.conf means
  // p/.git/more.conf, and ../more.conf means p/more.conf. The FIFO's path in each row is chosen to
  // match. The condition gitdir:/ holds for any repository, so that include always applies.
  const Sabotage cases[] = {
      {"configuration", ".git/config", ""},
      {"HEAD", ".git/HEAD", ""},
      {"the branch HEAD names", ".git/refs/heads/main", ""},
      {"index", ".git/index", ""},
      {"packed refs", ".git/packed-refs", ""},
      {"info/exclude", ".git/info/exclude", ""},
      {"an included configuration file", ".git/more.conf", "[include]\n\tpath = more.conf\n"},
      {"a conditionally included one", "more.conf", "[includeIf \"gitdir:/\"]\n\tpath = ../more.conf\n"},
      {"core.excludesFile", "excludes", "[core]\n\texcludesFile = excludes\n"},
      {".gitignore", ".gitignore", ""},
      {"an included file outside the repository and the home", "", "[include]\n\tpath = " + outside_config + "\n"},
  };
  for (const Sabotage& c : cases) {
    SCOPED_TRACE(c.label);
    remove_tree(home.path("p"));
    home.write("p/package.json", "{}");
    home.write("p/.gitignore", "/dist\n");
    home.write("p/dist/app.js");
    git_commit_all(home.path("p"));
    // Fixes the branch's name, so that the file HEAD leads to is .git/refs/heads/main whatever
    // git's default is.
    git(home.path("p"), "branch -M main");
    home.mkdir("p/.git/info");
    home.write("p/.git/info/exclude", "");
    // Without --no-prune git would delete the loose ref once it is packed. Keeping it means that
    // packed-refs and refs/heads/main both exist, and each can be replaced in its own case.
    git(home.path("p"), "pack-refs --all --no-prune");
    // Proven while intact, so what follows is caused by the sabotage alone.
    ASSERT_EQ(judge(home.path("p/dist")).state, State::Proven);
    if (!c.config.empty()) {
      // Opened for appending: the repository's own settings stay, and the added lines come after
      // them.
      FILE* f = std::fopen(home.path("p/.git/config").c_str(), "a");
      ASSERT_NE(f, nullptr);
      std::fputs(c.config.c_str(), f);
      std::fclose(f);
    }
    if (!c.fifo.empty()) {
      ::unlink(home.path("p/" + c.fifo).c_str());
      // mkfifo fails on a path that exists, so any regular file there is unlinked first. Where
      // there was none, the failed unlink does not matter.
      ASSERT_EQ(::mkfifo(home.path("p/" + c.fifo).c_str(), 0644), 0);
    }
    const std::string dist = home.path("p/dist");
    const ChildOutcome outcome = run_in_child([&]() -> std::string {
      ::alarm(20);  // a read that blocks ends the child instead of the test
      const auto start = std::chrono::steady_clock::now();
      const provenance::Verdict v = judge(dist);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // A slow verdict adds its duration to the text, so the single comparison below checks state,
      // reason and speed at once.
      return std::string(state_name(v.state)) + " | " + provenance::describe(v) +
             (seconds < 1.0 ? "" : " | took " + std::to_string(seconds) + " s");
    });
    ASSERT_TRUE(outcome.ok()) << "exit " << outcome.exit_code << " signal " << outcome.signal;
    EXPECT_EQ(outcome.output, "Unknown | Git could not be read");
  }
  remove_tree(outside);
}

TEST_F(ProvenanceTest, TheEnvironmentDoesNotPointGitElsewhere) {
  // A decoy repository that tracks nothing, named by every variable the git
  // program obeys; the verdict still comes from the repository around dist.
  home.write("decoy/README");
  git_commit_all(home.path("decoy"));
  home.write("p/package.json", "{}");
  home.write("p/dist/app.js");
  git_commit_all(home.path("p"));
  // Set only after the git commands above, since the git program would obey these variables and
  // commit into the decoy.
  set_env("GIT_DIR", home.path("decoy/.git").c_str());
  set_env("GIT_WORK_TREE", home.path("decoy").c_str());
  set_env("GIT_INDEX_FILE", home.path("decoy/.git/index").c_str());
  set_env("GIT_CEILING_DIRECTORIES", home.path("").c_str());
  // The verdict is kept and the variables are cleared before anything is checked, so that later
  // tests do not inherit them. Had the decoy been asked, its index would hold only README and
  // there would be no veto.
  const provenance::Verdict v = judge(home.path("p/dist"));
  for (const char* var : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CEILING_DIRECTORIES"})
    set_env(var, nullptr);
  EXPECT_STREQ(state_name(v.state), "Vetoed");
  EXPECT_EQ(provenance::describe(v), "Holds one file tracked by git");
}

TEST_F(ProvenanceTest, TheUsersGitConfigurationIsNotRead) {
  // A global excludes file that ignores dist would prove it; only the
  // repository's own rules count.
  home.write(".config/git/ignore", "dist/\n");
  home.write(".gitconfig", "[core]\n\texcludesFile = " + home.path(".config/git/ignore") + "\n");
  home.write("p/package.json", "{}");
  git_commit_all(home.path("p"));
  // Untracked and not ignored by the repository itself, so an ignore rule taken from the user's
  // files would be all it needs to become Proven.
  home.write("p/dist/app.js");
  EXPECT_STREQ(state_name(judge(home.path("p/dist")).state), "Unproven");
}

TEST_F(ProvenanceTest, ARecheckSeesFilesTrackedSinceTheScan) {
  home.write("p/package.json", "{}");
  home.write("p/.gitignore", "/dist\n");
  home.write("p/dist/app.js");
  git_commit_all(home.path("p"));
  // Stands for the cache of a scan and is kept across the change below, unlike the one-off caches
  // of the shorter judge().
  provenance::RepoCache scan;
  ASSERT_EQ(judge(home.path("p/dist"), scan).state, State::Proven);
  EXPECT_EQ(provenance::recheck(home.path("p/dist")).state, State::Proven);

  // Changes the index on disk after the scan has read it, which is the gap between finding a
  // folder and deleting it.
  git(home.path("p"), "add -f dist/app.js");
  // The scan's cache keeps the index it read; the recheck reads it again.
  EXPECT_EQ(judge(home.path("p/dist"), scan).state, State::Proven);
  const provenance::Verdict again = provenance::recheck(home.path("p/dist"));
  EXPECT_STREQ(state_name(again.state), "Vetoed");
  EXPECT_EQ(provenance::describe(again), "Holds one file tracked by git");
}

TEST_F(ProvenanceTest, ACheckStopsWhenCancelledOrOutOfTime) {
  home.write("p/build/CMakeCache.txt");
  provenance::RepoCache repos;
  // Raised before the call, so the check stops although CMakeCache.txt would prove the folder. A
  // cancelled check stays Pending, that is undecided, while one that ran out of time ends as
  // Unknown with a reason.
  const std::atomic<bool> raised{true};
  EXPECT_EQ(provenance::judge(home.path("p/build"), "build", repos, &raised, provenance::Clock::now() + std::chrono::seconds(30)).state,
            State::Pending);
  // The deadline already lies one second in the past, so the outcome does not depend on how fast
  // the machine is.
  const provenance::Verdict late =
      provenance::judge(home.path("p/build"), "build", repos, nullptr, provenance::Clock::now() - std::chrono::seconds(1));
  EXPECT_EQ(late.state, State::Unknown);
  EXPECT_EQ(provenance::describe(late), "Could not be checked in time");
}

TEST_F(ProvenanceTest, ManyThreadsShareOneCacheAndOneIndexRead) {
  // Twelve entries in one repository, half tracked, judged by six threads at
  // once: every verdict is the one a lone thread gives.
  for (int i = 0; i < 12; ++i) {
    const std::string dir = "p/m" + std::to_string(i);
    home.write(dir + "/package.json", "{}");
    home.write(dir + "/dist/app.js");
  }
  home.write("p/.gitignore", "dist/\n");
  git_commit_all(home.path("p"));
  // The ignore rule kept every dist out of the commit. Forcing in m0, m2 and so on to m10 leaves
  // six tracked and six merely ignored, so a verdict mixed up between threads would show.
  for (int i = 0; i < 12; i += 2) git(home.path("p"), "add -f m" + std::to_string(i) + "/dist/app.js");

  provenance::RepoCache repos;
  // Sized before the threads start, so the vector never reallocates, and each slot is written by
  // one thread only. No lock is needed.
  std::vector<State> states(12);
  std::vector<std::thread> threads;
  std::atomic<int> next{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      // fetch_add hands out each number once. Every thread stops at its first number of 12 or
      // more, so the counter ends at 18: twelve entries and one last try for each of six threads.
      for (int i; (i = next.fetch_add(1)) < 12;)
        states[i] = judge(home.path("p/m" + std::to_string(i) + "/dist"), repos).state;
    });
  // Joining comes before the states are read, which makes all the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 12; ++i)
    EXPECT_STREQ(state_name(states[i]), i % 2 == 0 ? "Vetoed" : "Proven") << "m" << i;
}

}  // namespace
