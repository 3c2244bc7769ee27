// SPDX-License-Identifier: GPL-3.0-or-later
// When a project was last worked on: real repositories with commits dated
// at test time, projects without git, tool folders newer or older than the
// sources, and the projects that give no answer (an unreadable repository,
// a folder on a mount that stopped answering).
#include "activity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "app.h"
#include "dead_mount.h"
#include "git_repo.h"
#include "temp_home.h"

namespace {

using namespace std::chrono_literals;

constexpr time_t DAY = 86400;

// Every time of a case counts back from one moment, so expectations are exact.
const time_t kNow = ::time(nullptr);
time_t days_ago(int days) { return kNow - days * DAY; }

// Sets access and modification time to a whole second, so results can be compared for equality
// with days_ago(). With AT_SYMLINK_NOFOLLOW a link is dated itself, not its target. The ASSERT
// ends only this helper; the calling test goes on, marked as failed.
void set_mtime(const std::string& path, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A file written and dated.
void file_at(const TempHome& h, const std::string& rel, time_t when) { set_mtime(h.write(rel, "data"), when); }

// A repository of everything in `dir` so far, its one commit made at `when`
// and its index last written then too.
void commit_at(const TempHome& h, const std::string& dir, time_t when) {
  // Git's raw date form: the "@" makes it read the number as seconds since the epoch, here in UTC.
  const std::string date = "@" + std::to_string(when) + " +0000";
  // Git records an author date and a committer date separately, so both are set before the commit
  // is made.
  set_env("GIT_AUTHOR_DATE", date.c_str());
  set_env("GIT_COMMITTER_DATE", date.c_str());
  git_commit_all(h.path(dir));
  set_env("GIT_AUTHOR_DATE", nullptr);
  set_env("GIT_COMMITTER_DATE", nullptr);
  // Committing has just written the index, so its time is today. The index time counts as
  // activity, and without this line every repository here would look as if something had been
  // staged today.
  set_mtime(h.path(dir + "/.git/index"), when);
}

// Each call makes a new ProjectActivity, which remembers its answers, so nothing carries over from
// one case to the next. The 30 seconds are a time limit for the ask.
time_t activity_of(const TempHome& h, const std::string& dir) {
  activity::ProjectActivity projects(std::make_shared<provenance::RepoCache>());
  return projects.of(h.path(dir), nullptr, activity::Clock::now() + 30s);
}

struct Case {
  const char* label;
  // Called with a new, empty home for each case; the steps inside run in order, and what follows
  // commit_at() is not part of the commit.
  std::function<void(const TempHome&)> build;  // the project is "p"
  time_t expected;                             // 0: not known
};

TEST(ProjectActivityTest, IsTheNewestOfTheLastCommitAndTheProjectsOwnFiles) {
  const Case cases[] = {
      {"git: the last commit, though npm rewrote node_modules today",
       [](const TempHome& h) {
         // The sources are older than the commit, so 400 days can only come from git, and an
         // answer of today would mean node_modules was counted.
         file_at(h, "p/package.json", days_ago(500));
         file_at(h, "p/src/index.js", days_ago(500));
         commit_at(h, "p", days_ago(400));
         file_at(h, "p/node_modules/left-pad/index.js", kNow);
       },
       days_ago(400)},
      {"git: a source edited after the last commit",
       [](const TempHome& h) {
         file_at(h, "p/package.json", days_ago(500));
         commit_at(h, "p", days_ago(400));
         // Created after the commit, so git does not track it; it counts all the same and beats
         // the commit, 10 days against 400.
         file_at(h, "p/src/app.js", days_ago(10));
       },
       days_ago(10)},
      {"git: staged after the last commit",
       [](const TempHome& h) {
         file_at(h, "p/Cargo.toml", days_ago(500));
         commit_at(h, "p", days_ago(400));
         // Only the index moves: the source stays at 500 days and the commit at 400, so 2 days can
         // come from nowhere else.
         set_mtime(h.path("p/.git/index"), days_ago(2));
       },
       days_ago(2)},
      {"git: a project in a subfolder of the repository",
       [](const TempHome& h) {
         file_at(h, "p/web/package.json", days_ago(300));
         commit_at(h, "p", days_ago(200));
         file_at(h, "p/web/node_modules/x.js", kNow);
       },
       days_ago(200)},
      {"no git: node_modules newer than every source",
       [](const TempHome& h) {
         file_at(h, "p/package.json", days_ago(700));
         // Older than package.json on purpose: the newest source has to win, not the deepest or
         // the last one read.
         file_at(h, "p/lib/deep/er/file.js", days_ago(800));
         file_at(h, "p/node_modules/react/index.js", kNow);
       },
       days_ago(700)},
      {"no git: sources newer than node_modules",
       [](const TempHome& h) {
         file_at(h, "p/node_modules/react/index.js", days_ago(300));
         // Writing the file above gave the folder today's time; this makes the folder itself as
         // old as its content, older than both sources.
         set_mtime(h.path("p/node_modules"), days_ago(300));
         file_at(h, "p/package.json", days_ago(400));
         file_at(h, "p/src/main.ts", days_ago(5));
       },
       days_ago(5)},
      {"tool output, hidden folders, folder times and links do not count",
       [](const TempHome& h) {
         // The newest file that counts. Those dated today below lie in build, target, .idea and
         // .venv, and old.c is older at 250 days, so any other answer shows that something was
         // wrongly included.
         file_at(h, "p/CMakeLists.txt", days_ago(200));
         file_at(h, "p/build/CMakeCache.txt", kNow);
         file_at(h, "p/target/debug/app", kNow);
         file_at(h, "p/.idea/workspace.xml", kNow);
         file_at(h, "p/.venv/pyvenv.cfg", kNow);
         file_at(h, "p/src/old.c", days_ago(250));
         file_at(h, "elsewhere/fresh", kNow);
         // Both the link and its target are dated today, and the target lies outside p, so
         // following the link or counting its own time would each give today.
         h.symlink(h.path("elsewhere/fresh"), "p/link-to-fresh");
         // p and p/src themselves changed today, when their entries were made.
       },
       days_ago(200)},
      {"files deeper than the walk reads do not count",
       [](const TempHome& h) {
         file_at(h, "p/setup.py", days_ago(90));
         // Four folders below p is the deepest level still read. The file one folder further down
         // is dated today and must not replace the 60 days.
         file_at(h, "p/1/2/3/4/read.py", days_ago(60));
         file_at(h, "p/1/2/3/4/5/too-deep.py", kNow);
       },
       days_ago(60)},
      {"an unreadable repository gives no answer",
       [](const TempHome& h) {
         file_at(h, "p/package.json", days_ago(400));
         h.mkdir("p/.git/objects");
         h.mkdir("p/.git/refs");
         // With objects and refs beside it, this HEAD makes .git look like a repository that
         // cannot be read. The expected 0 shows that the 400 days of package.json are not used as
         // a substitute.
         h.write("p/.git/HEAD", "this is not a reference\n");
       },
       0},
      {"a project of tool output alone gives no answer",
       [](const TempHome& h) { file_at(h, "p/node_modules/x/index.js", days_ago(30)); }, 0},
      {"a project folder that is gone gives no answer", [](const TempHome&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A home of its own for each case, since they all build the same folder "p".
    TempHome home;
    c.build(home);
    const time_t got = activity_of(home, "p");
    EXPECT_EQ(got, c.expected) << "off by " << (got - c.expected) / static_cast<double>(DAY) << " days";
  }
}

TEST(ProjectActivityTest, AWalkOverItsLimitsGivesNoAnswer) {
  TempHome home;
  file_at(home, "p/a.txt", days_ago(40));
  // The deadline lies one second back, so the walk must return nothing rather than the date of
  // a.txt.
  EXPECT_EQ(activity::newest_own_change(home.path("p"), nullptr, activity::Clock::now() - 1s), std::nullopt)
      << "a time limit already past";
  std::atomic<bool> cancel{true};
  EXPECT_EQ(activity::newest_own_change(home.path("p"), &cancel, activity::Clock::now() + 30s), std::nullopt);
  // The <= writes MAX_ENTRIES + 1 files, so the limit is passed even without counting a.txt and
  // the folder itself.
  for (int i = 0; i <= activity::MAX_ENTRIES; ++i) home.write("p/many/" + std::to_string(i));
  EXPECT_EQ(activity::newest_own_change(home.path("p"), nullptr, activity::Clock::now() + 30s), std::nullopt)
      << "more entries than the walk may read";
}

TEST(ProjectActivityTest, EachProjectIsExaminedOnceAndItsAnswerStaysReachable) {
  TempHome home;
  file_at(home, "p/main.go", days_ago(12));
  activity::ProjectActivity projects(std::make_shared<provenance::RepoCache>());
  // known() only looks an answer up and does not work one out, so it has nothing before the first
  // of().
  EXPECT_EQ(projects.known(home.path("p")), std::nullopt);
  EXPECT_EQ(projects.of(home.path("p"), nullptr, activity::Clock::now() + 30s), days_ago(12));
  // A second walk would find this file and answer today; the unchanged 12 days prove that the
  // first answer was kept.
  file_at(home, "p/new.go", kNow);
  EXPECT_EQ(projects.of(home.path("p"), nullptr, activity::Clock::now() + 30s), days_ago(12)) << "asked once per scan";
  EXPECT_EQ(projects.known(home.path("p")), std::optional<time_t>(days_ago(12)));
}

TEST(ProjectActivityTest, ACancelledAskLeavesNoAnswerAndTheNextAskWorksItOut) {
  TempHome home;
  file_at(home, "p/main.go", days_ago(12));
  activity::ProjectActivity projects(std::make_shared<provenance::RepoCache>());
  const std::atomic<bool> raised{true};
  // The 0 returned here is not stored as an answer: known() stays empty, and the next ask, without
  // a raised flag, still gets the real date.
  EXPECT_EQ(projects.of(home.path("p"), &raised, activity::Clock::now() + 30s), 0);
  EXPECT_EQ(projects.known(home.path("p")), std::nullopt);
  EXPECT_EQ(projects.of(home.path("p"), nullptr, activity::Clock::now() + 30s), days_ago(12));
}

TEST(ProjectActivityTest, ManyWorkersAskingAtOnceAllGetEachProjectsOneAnswer) {
  // Eight threads ask about six projects, each many times over: every
  // answer is the project's own, whichever thread worked it out.
  TempHome home;
  constexpr int kProjects = 6;
  for (int p = 0; p < kProjects; ++p) file_at(home, "p" + std::to_string(p) + "/main.go", days_ago(10 + p));
  // Gives p0 a commit newer than its file, 3 days against 10, so the threads go through the git
  // case as well as the plain one.
  commit_at(home, "p0", days_ago(3));
  activity::ProjectActivity projects(std::make_shared<provenance::RepoCache>());
  // 192 asks over 6 projects, so each project is asked about 32 times.
  constexpr int kAsks = 8 * 24;
  // Sized before the threads start: each writes to its own elements, and the vector must not
  // reallocate meanwhile.
  std::vector<time_t> answers(kAsks);
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      // fetch_add() gives each number to one thread only, so no two threads write the same answer
      // and no lock is needed. Neighbouring numbers name different projects, but with eight
      // threads and six projects several can ask about the same one at once.
      for (int i; (i = next.fetch_add(1)) < kAsks;)
        answers[i] = projects.of(home.path("p" + std::to_string(i % kProjects)), nullptr, activity::Clock::now() + 60s);
    });
  // Joining comes before the reads below, which makes every thread's answers visible here.
  for (std::thread& t : threads) t.join();
  // Ask 7 is about project 7 % 6 = 1, dated 11 days ago; ask 12 is about project 0, dated by its
  // commit.
  for (int i = 0; i < kAsks; ++i)
    EXPECT_EQ(answers[i], i % kProjects == 0 ? days_ago(3) : days_ago(10 + i % kProjects)) << "ask " << i;
  for (int p = 0; p < kProjects; ++p)
    EXPECT_EQ(projects.known(home.path("p" + std::to_string(p))), p == 0 ? days_ago(3) : days_ago(10 + p));
}

// Null if no category lists exactly this path. The pointer leads into app.m_cats, so it is good
// only while those lists stay unchanged.
const Item* item_at(const App& app, const std::string& path) {
  for (const CatState& cat : app.m_cats)
    for (const Item& item : cat.items)
      if (item.path == path) return &item;
  return nullptr;
}

// Waits up to 6000 times 10 ms, about a minute, for the worker, then calls on_poll() on the test's
// own thread. The tests look at the entries only after that.
void finish_scan(App& app) {
  for (int i = 0; i < 6000 && app.m_worker_running.load(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(app.m_worker_running.load()) << "the scan did not end";
  app.on_poll();
}

// The scan dates every entry it finds by name on its own workers; two
// entries of one project share its date.
TEST(ProjectActivityScanTest, EntriesFoundByNameCarryTheirProjectsDate) {
  TempHome home;
  file_at(home, "code/web/package.json", days_ago(500));
  // The commit, at 450 days, is newer than package.json at 500, so it dates the project. It comes
  // before node_modules and dist are written, which keeps both out of the repository.
  commit_at(home, "code/web", days_ago(450));
  file_at(home, "code/web/node_modules/react/index.js", kNow);
  file_at(home, "code/web/dist/main.js", kNow);
  // This project has no repository, so its date comes from Cargo.toml alone.
  file_at(home, "code/tool/Cargo.toml", days_ago(30));
  file_at(home, "code/tool/target/release/tool", kNow);
  // Set before start_scan(), so that the scan searches this test's code folder.
  catalog::set_projects_root(home.path("code"));
  App app;
  app.m_scan_only = {"nodeModules", "buildDirs", "npmCache"};
  app.start_scan();
  finish_scan(app);
  const Item* modules = item_at(app, home.path("code/web/node_modules"));
  const Item* dist = item_at(app, home.path("code/web/dist"));
  const Item* target = item_at(app, home.path("code/tool/target"));
  // The checks below dereference all three, so a missing entry has to end the test here.
  ASSERT_TRUE(modules && dist && target);
  EXPECT_EQ(modules->activity, days_ago(450));
  EXPECT_EQ(dist->activity, days_ago(450));
  EXPECT_EQ(target->activity, days_ago(30));
  // The folder was made during this test, after kNow was taken, so its own time is at least kNow
  // while its project's date is 450 days back.
  EXPECT_GE(modules->modified, kNow) << "the folder's own age stays beside it";
  EXPECT_TRUE(modules->shows_its_folder && target->shows_its_folder) << "their cards name their projects";
  EXPECT_EQ(app.m_scan_options.activity, nullptr) << "the dates are the scan's and go with it";
}

// A project holding a share that stopped answering: its date is not known,
// and the entry still gets its size once its time limit is over.
TEST(ProjectActivityScanTest, AProjectOnAMountThatStopsAnsweringIsLeftUndatedAndStillMeasured) {
  TempHome home;
  // Without the dead share this file would date the project at 100 days, so the 0 expected below
  // comes from the share.
  file_at(home, "code/app/package.json", days_ago(100));
  home.write("code/app/node_modules/big.bin", std::string(200000, 'b'));
  // Declared after home and before app, so app is destroyed first, then the mount, then the folder
  // that holds it.
  DeadMount dead(home.path("code/app/share"));
  if (!dead.unavailable().empty()) GTEST_SKIP() << dead.unavailable();
  catalog::set_projects_root(home.path("code"));
  App app;
  app.m_scan_only = {"nodeModules"};
  // Short limits, in seconds, keep the test quick, and both lie far below the minute finish_scan()
  // allows.
  app.m_scan_options.project_dir_seconds = 1.0;
  app.m_scan_options.measure_seconds = 2.0;
  app.start_scan();
  finish_scan(app);
  const Item* modules = item_at(app, home.path("code/app/node_modules"));
  ASSERT_NE(modules, nullptr);
  // 0 stands for a date that is not known.
  EXPECT_EQ(modules->activity, 0);
  EXPECT_TRUE(modules->size_known);
  EXPECT_GE(modules->size, 200000);
}

}  // namespace
