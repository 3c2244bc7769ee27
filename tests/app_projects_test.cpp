// SPDX-License-Identifier: GPL-3.0-or-later
// The page of projects, on frames drawn offscreen over a real temporary
// tree: one row per project with its total, only the rows in view drawn and
// registered, and a row's tick taking what "Safe ones" would take in it —
// never a kept or unproven entry, nothing of a repository with uncommitted
// work — and giving it back on the second click.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app.h"
#include "git_repo.h"
#include "i18n.h"
#include "keep_list.h"
#include "offscreen.h"
#include "sample_model.h"
#include "settings.h"
#include "temp_home.h"

namespace {

using Act = App::Act;

class ProjectsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    I18n::instance().set_language("en");
    SettingsStore::instance().mutable_get() = Settings{};
    keep_list::set({});
    CatState deps = sample_category("nodeModules", Projects, "node_modules", Folder, {});
    deps.def.listing = Recursive;
    deps.def.path = home.path("code");
    CatState builds = sample_category("buildDirs", Projects, "build", Folder, {});
    builds.def.listing = Recursive;
    builds.def.path = home.path("code");
    home.write("code/shop/package.json", "{}");
    home.write("code/wip/package.json", "{}");
    home.write("code/wip/.gitignore", "node_modules\nbuild\n");
    git_commit_all(home.path("code/wip"));
    home.write("code/wip/notes.txt", "not committed");
    for (const char* project : {"shop", "wip"}) {
      deps.items.push_back(sample_item(home.mkdir(std::string("code/") + project + "/node_modules"), 1000, Safe));
      builds.items.push_back(sample_item(home.mkdir(std::string("code/") + project + "/build"), 300, Safe));
    }
    // The shop's build holds nothing to show a tool made it: not offered as safe.
    builds.items[0].verdict.state = provenance::State::Unproven;
    app.m_cats = {std::move(deps), std::move(builds)};
    ASSERT_TRUE(app.regroup_projects(std::make_shared<provenance::RepoCache>()));
    app.m_selection = App::PROJECTS_SELECTION;
  }
  void TearDown() override { keep_list::set({}); }

  const Item& item(size_t cat, size_t i) const { return app.m_cats[cat].items[i]; }
  void click(const App::HitTarget& t) { app.on_click(t.rect.x + t.rect.w / 2, t.rect.y + t.rect.h / 2, false); }

  TempHome home;
  App app;
};

TEST_F(ProjectsPageTest, ARowTicksWhatSafeOnesWouldAndAgainClearsIt) {
  ASSERT_EQ(app.m_projects.rows.size(), 2u);
  const projects::Project& shop = app.m_projects.rows[0];
  EXPECT_EQ(shop.path, home.path("code/shop"));
  EXPECT_EQ(shop.total, 1300);

  Frame frame = render_frame(app);
  EXPECT_TRUE(frame.find(Act::SelectProjects)) << "the sidebar's entry";
  const App::HitTarget* row = frame.find(Act::ToggleProject, 0);
  ASSERT_TRUE(row);
  click(*row);
  EXPECT_TRUE(item(0, 0).selected) << "shop/node_modules is Safe and proven";
  EXPECT_FALSE(item(1, 0).selected) << "shop/build is unproven";
  EXPECT_FALSE(item(0, 1).selected || item(1, 1).selected) << "another project";
  EXPECT_EQ(app.selected_count(), 1);

  frame = render_frame(app);
  click(*frame.find(Act::ToggleProject, 0));
  EXPECT_EQ(app.selected_count(), 0);

  // The repository with work not committed is never ticked whole.
  frame = render_frame(app);
  const App::HitTarget* wip = frame.find(Act::ToggleProject, 1);
  ASSERT_TRUE(wip);
  EXPECT_TRUE(app.m_projects.rows[1].dirty());
  click(*wip);
  EXPECT_EQ(app.selected_count(), 0);
}

TEST_F(ProjectsPageTest, AKeptEntryAndOneGoneSinceTheGroupingAreLeftAlone) {
  app.m_cats[0].items[0].kept = true;
  // The build of the shop proven after all, then listed in another order.
  app.m_cats[1].items[0].verdict.state = provenance::State::Proven;
  std::swap(app.m_cats[1].items[0], app.m_cats[1].items[1]);
  Frame frame = render_frame(app);
  click(*frame.find(Act::ToggleProject, 0));
  EXPECT_FALSE(item(0, 0).selected) << "kept";
  EXPECT_TRUE(item(1, 1).selected) << "found again by its path";
  EXPECT_FALSE(item(1, 0).selected) << "wip/build, now where shop/build was";
}

TEST_F(ProjectsPageTest, TheSortControlOrdersTheRowsAndEachRowTicksItsOwnProject) {
  const time_t now = ::time(nullptr);
  for (projects::Project& p : app.m_projects.rows) p.last_activity = now - (p.name == "wip" ? 900 : 100) * 86400;
  Frame frame = render_frame(app);
  const App::HitTarget* sort = frame.find(Act::SortEntries);
  ASSERT_TRUE(sort);
  click(*sort);  // size -> age, oldest first
  ASSERT_EQ(app.m_entry_order, EntryOrder::Age);
  ASSERT_EQ(app.m_projects.rows.size(), 2u);
  EXPECT_EQ(app.m_projects.rows[0].name, "wip");
  EXPECT_EQ(app.m_projects.rows[1].name, "shop");
  frame = render_frame(app);
  click(*frame.find(Act::ToggleProject, 1));
  EXPECT_TRUE(item(0, 0).selected) << "the second row is now the shop";
  EXPECT_EQ(app.selected_count(), 1);
}

TEST_F(ProjectsPageTest, KeepThisProjectOnTheRowKeepsItsFolderAndItsLeftovers) {
  Frame frame = render_frame(app);
  const App::HitTarget* keep = frame.find(Act::KeepProjectRow, 0);
  ASSERT_TRUE(keep);
  click(*keep);
  EXPECT_EQ(keep_list::covering(home.path("code/shop/node_modules")), home.path("code/shop"));
  EXPECT_TRUE(item(0, 0).kept);
  EXPECT_EQ(app.selected_count(), 0) << "the click keeps; it does not tick";
  frame = render_frame(app);
  click(*frame.find(Act::ToggleProject, 0));
  EXPECT_EQ(app.selected_count(), 0) << "a kept project offers nothing";
  frame = render_frame(app);
  click(*frame.find(Act::KeepProjectRow, 0));  // now "Stop keeping"
  EXPECT_EQ(keep_list::covering(home.path("code/shop/node_modules")), "");
  EXPECT_FALSE(item(0, 0).kept);
}

TEST_F(ProjectsPageTest, OnlyTheRowsInViewAreRegistered) {
  const projects::Project first = app.m_projects.rows[0];
  for (int i = 0; i < 500; ++i) app.m_projects.rows.push_back(first);
  const Frame frame = render_frame(app);
  int registered = 0;
  for (const App::HitTarget& t : frame.targets)
    if (t.act == Act::ToggleProject) ++registered;
  EXPECT_GT(registered, 0);
  EXPECT_LT(registered, 10);
}

}  // namespace
