// SPDX-License-Identifier: GPL-3.0-or-later
// Leftovers gathered under their projects, on a home of real projects: a
// monorepo with workspaces, a Gradle multi-project, a Python project without
// git, a repository with uncommitted work, and leftovers no project claims.
#include "projects.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "git_repo.h"
#include "strutil.h"
#include "temp_home.h"

namespace {

struct Expected {
  const char* project;  // relative to the home
  int64_t total;
  int64_t kept;  // of the entries the user keeps: shown apart
  std::vector<std::string> kinds;
  time_t last_activity;
  projects::WorkTree work_tree;
};

class ProjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The monorepo: a repository whose workspaces hold manifests of their own.
    h.write("code/mono/package.json", "{}");
    h.write("code/mono/packages/web/package.json", "{}");
    h.write("code/mono/.gitignore", "node_modules\n");
    git_commit_all(h.path("code/mono"));
    // Gradle: the root's settings and each module's own build file, no git.
    h.write("code/droid/settings.gradle", "include ':app'");
    h.write("code/droid/app/build.gradle", "");
    // Python without git.
    h.write("code/py/pyproject.toml", "");
    // A repository with a file never committed.
    h.write("code/dirty/Cargo.toml", "");
    h.write("code/dirty/.gitignore", "target\n");
    git_commit_all(h.path("code/dirty"));
    h.write("code/dirty/src/new.rs", "fn main() {}");
    // A clean one.
    h.write("code/clean/go.mod", "module x");
    git_commit_all(h.path("code/clean"));
    // Folders no project claims: directly below the projects folder's own
    // children without any manifest.
    h.mkdir("code/scratch/stuff");
  }

  projects::Leftover at(const std::string& rel, int64_t bytes, time_t activity = 0, bool counted = true) {
    return {h.path(rel), bytes, activity, counted};
  }

  TempHome h;
};

TEST_F(ProjectsTest, GathersEachLeftoverUnderItsNearestProjectWithNoByteTwice) {
  const std::vector<projects::Leftover> leftovers = {
      at("code/mono/node_modules", 1000, 500),
      at("code/mono/packages/web/node_modules", 200, 600),
      at("code/mono/packages/web/dist", 30, 600),
      // Found inside a leftover already counted: its bytes are in that one.
      at("code/mono/node_modules/left-pad/build", 7, 500),
      at("code/droid/.gradle", 400, 100),
      at("code/droid/build", 50, 100),
      at("code/droid/app/build", 60, 90),
      at("code/py/.venv", 300, 50),
      at("code/py/.tox", 80, 70),
      at("code/py/.mypy_cache", -1, 70),  // not measured: adds nothing
      at("code/dirty/target", 900, 10),
      at("code/clean/vendor", 5, 0),
      // Kept by the user: listed with its project, not in its total.
      at("code/clean/bin", 11, 0, false),
      at("code/scratch/stuff/node_modules", 12, 0),
      at("code/node_modules", 13, 0),
  };
  provenance::RepoCache repos;
  const std::vector<projects::Project> found = projects::group(leftovers, h.path("code"), &repos);

  using WT = projects::WorkTree;
  const Expected expected[] = {
      {"code/mono", 1000, 0, {"node_modules"}, 500, WT::Clean},
      {"code/mono/packages/web", 230, 0, {"dist", "node_modules"}, 600, WT::NoRepository},
      {"code/droid", 450, 0, {".gradle", "build"}, 100, WT::NoRepository},
      {"code/droid/app", 60, 0, {"build"}, 90, WT::NoRepository},
      {"code/py", 380, 0, {".mypy_cache", ".tox", ".venv"}, 70, WT::NoRepository},
      {"code/dirty", 900, 0, {"target"}, 10, WT::Dirty},
      {"code/clean", 5, 11, {"bin", "vendor"}, 0, WT::Clean},
  };
  ASSERT_EQ(found.size(), std::size(expected));
  std::map<std::string, const projects::Project*> by_path;
  for (const projects::Project& p : found) by_path[p.path] = &p;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.project);
    const auto it = by_path.find(h.path(e.project));
    ASSERT_NE(it, by_path.end());
    const projects::Project& p = *it->second;
    EXPECT_EQ(p.total, e.total);
    EXPECT_EQ(p.kept, e.kept);
    EXPECT_EQ(p.kinds, e.kinds);
    EXPECT_EQ(p.last_activity, e.last_activity);
    EXPECT_EQ(p.work_tree, e.work_tree);
    EXPECT_EQ(p.name, h.path(e.project).substr(h.path(e.project).rfind('/') + 1));
    // The total is the sum of the row's own entries.
    int64_t sum = 0;
    for (size_t i : p.entries)
      if (leftovers[i].counted && leftovers[i].bytes > 0) sum += leftovers[i].bytes;
    EXPECT_EQ(p.total, sum);
  }
  // Largest first.
  for (size_t i = 1; i < found.size(); ++i) EXPECT_GE(found[i - 1].total, found[i].total);

  // No entry in two rows; the nested one and those without a project in none.
  std::set<size_t> seen;
  for (const projects::Project& p : found)
    for (size_t i : p.entries) EXPECT_TRUE(seen.insert(i).second) << leftovers[i].path;
  for (const char* rel : {"code/mono/node_modules/left-pad/build", "code/scratch/stuff/node_modules",
                          "code/node_modules"})
    for (size_t i = 0; i < leftovers.size(); ++i) {
      if (leftovers[i].path == h.path(rel)) {
        EXPECT_FALSE(seen.count(i)) << rel;
      }
    }
  EXPECT_EQ(seen.size(), leftovers.size() - 3);
  EXPECT_FALSE(by_path[h.path("code/mono")]->dirty());
  EXPECT_TRUE(by_path[h.path("code/dirty")]->dirty());
}

TEST_F(ProjectsTest, KeepingMovesAnEntrysBytesFromTheTotalToWhatIsKeptAndBack) {
  std::vector<projects::Leftover> leftovers = {
      at("code/py/.venv", 300), at("code/py/.tox", 80), at("code/py/.mypy_cache", -1),
      at("code/droid/build", 50)};
  std::vector<projects::Project> found = projects::group(leftovers, h.path("code"), nullptr);
  ASSERT_EQ(found.size(), 2u);
  ASSERT_EQ(found[0].path, h.path("code/py"));
  EXPECT_EQ(found[0].total, 380);
  leftovers[0].counted = false;  // the .venv kept
  leftovers[2].counted = false;  // unmeasured: moves nothing
  projects::retotal(found, leftovers);
  EXPECT_EQ(found[0].total, 80);
  EXPECT_EQ(found[0].kept, 300);
  EXPECT_EQ(found[1].total, 50) << "another project is untouched";
  EXPECT_EQ(found[1].kept, 0);
  for (projects::Leftover& l : leftovers) l.counted = true;
  projects::retotal(found, leftovers);
  EXPECT_EQ(found[0].total, 380);
  EXPECT_EQ(found[0].kept, 0);
}

TEST_F(ProjectsTest, ManyProjectsAreGatheredOnSeveralThreadsEachWithItsOwnState) {
  // Enough folders and repositories that the work is shared among threads.
  constexpr int kProjects = 40;
  std::vector<projects::Leftover> leftovers;
  std::map<std::string, projects::WorkTree> expected;
  for (int i = 0; i < kProjects; ++i) {
    const std::string project = "code/many/p" + std::to_string(i);
    h.write(project + "/package.json", "{}");
    projects::WorkTree state = projects::WorkTree::NoRepository;
    if (i % 3 == 0) {
      h.write(project + "/.gitignore", "node_modules\ndist\n");
      git_commit_all(h.path(project));
      state = projects::WorkTree::Clean;
      if (i % 2 == 0) {
        h.write(project + "/wip.txt", "not committed");
        state = projects::WorkTree::Dirty;
      }
    }
    expected[h.path(project)] = state;
    leftovers.push_back(at(project + "/node_modules", 100 + i));
    if (i % 2 == 0) leftovers.push_back(at(project + "/dist", 1000 + i));
  }
  provenance::RepoCache repos;
  const std::vector<projects::Project> found = projects::group(leftovers, h.path("code"), &repos);
  ASSERT_EQ(found.size(), static_cast<size_t>(kProjects));
  for (const projects::Project& p : found) {
    SCOPED_TRACE(p.path);
    ASSERT_TRUE(expected.count(p.path));
    EXPECT_EQ(p.work_tree, expected[p.path]);
    const int i = std::stoi(p.name.substr(1));
    EXPECT_EQ(p.total, 100 + i + (i % 2 == 0 ? 1000 + i : 0));
    for (size_t e : p.entries) EXPECT_EQ(su::parent_of(leftovers[e].path), p.path);
  }
}

TEST_F(ProjectsTest, WithoutRepositoriesAWorkTreeIsLeftToAskAndTheProjectsFolderIsNoProject) {
  const std::vector<projects::Leftover> leftovers = {at("code/dirty/target", 9),
                                                      at("code/py/.venv", 3)};
  // Without repositories to ask, a repository's root is left to ask later,
  // and until then never ticked whole nor said to hold changes.
  const std::vector<projects::Project> found = projects::group(leftovers, h.path("code"), nullptr);
  ASSERT_EQ(found.size(), 2u);
  ASSERT_EQ(found[0].path, h.path("code/dirty"));
  EXPECT_EQ(found[0].work_tree, projects::WorkTree::Unasked);
  EXPECT_TRUE(found[0].dirty());
  EXPECT_FALSE(found[0].shows_changes());
  EXPECT_EQ(found[1].work_tree, projects::WorkTree::NoRepository) << "no repository there";
  provenance::RepoCache repos;
  EXPECT_EQ(projects::work_tree_of(found[0].path, repos), projects::WorkTree::Dirty);
  EXPECT_EQ(projects::work_tree_of(h.path("code/clean"), repos), projects::WorkTree::Clean);
  EXPECT_EQ(projects::work_tree_of(found[1].path, repos), projects::WorkTree::NoRepository);
  // The projects folder itself, even holding a manifest, is where projects
  // lie, not one of them.
  h.write("code/package.json", "{}");
  EXPECT_EQ(projects::folder_of(h.path("code/node_modules"), h.path("code")), "");
  EXPECT_EQ(projects::folder_of(h.path("code/py/.venv"), h.path("code")), h.path("code/py"));
  // A manifest that is a folder proves nothing.
  h.mkdir("code/scratch/package.json");
  EXPECT_EQ(projects::folder_of(h.path("code/scratch/stuff/node_modules"), h.path("code")), "");
}

}  // namespace
