// SPDX-License-Identifier: GPL-3.0-or-later
// The page of projects, on frames drawn offscreen over a real temporary
// tree: one row per project with its total, only the rows in view drawn and
// registered, and a row's tick taking what "Safe ones" would take in it —
// never a kept or unproven entry, nothing of a repository with uncommitted
// work — and giving it back on the second click.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "dead_mount.h"
#include "git_repo.h"
#include "i18n.h"
#include "keep_list.h"
#include "offscreen.h"
#include "sample_model.h"
#include "settings.h"
#include "temp_home.h"

namespace {

using Act = App::Act;

// Builds two projects, shop and wip, each with a node_modules of 1000 and a build of 300, groups
// them into rows, and works the page through the hit targets of offscreen frames. Category 0 holds
// the node_modules entries and category 1 the builds; each starts with the shop's at index 0 and
// wip's at index 1. Clicks go to targets of a drawn frame, and their effect is read from the
// items, the rows or the next frame. Work tree states come later than the grouping: drawing asks
// for them and on_poll takes the answers in.
class ProjectsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    I18n::instance().set_language("en");
    // The settings and the keep list do not belong to the App, so they are reset here or one
    // test's values would reach the next.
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
    // Written after the commit, or it would be committed with the rest. The leftover folders are
    // ignored by Git, so this untracked file is what makes wip dirty.
    home.write("code/wip/notes.txt", "not committed");
    for (const char* project : {"shop", "wip"}) {
      deps.items.push_back(sample_item(home.mkdir(std::string("code/") + project + "/node_modules"), 1000, Safe));
      builds.items.push_back(sample_item(home.mkdir(std::string("code/") + project + "/build"), 300, Safe));
    }
    // The shop's build holds nothing to show a tool made it: not offered as safe.
    builds.items[0].verdict.state = provenance::State::Unproven;
    app.m_cats = {std::move(deps), std::move(builds)};
    // The rows are made from m_cats, so the items and their verdicts must be in place before this
    // call.
    ASSERT_TRUE(app.regroup_projects(std::make_shared<provenance::RepoCache>()));
    app.m_selection = App::PROJECTS_SELECTION;
  }
  void TearDown() override { keep_list::set({}); }

  // The reference points into the item vector, so use it at once: a later push_back or swap there
  // can leave it dangling or on another entry.
  const Item& item(size_t cat, size_t i) const { return app.m_cats[cat].items[i]; }
  // Draws the page, which asks for the state of the work trees of its rows
  // in view, and takes the answers in; false when none came in a minute.
  bool read_work_trees() {
    render_frame(app);
    // The minute is only an upper bound; the loop ends as soon as the answers are in.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The answers are taken in by on_poll on this thread, so sleeping alone would never end the
    // wait. When the frame had nothing to ask, the loop is skipped and the result is true.
    while (app.m_work_tree_ask) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      app.on_poll();
    }
    return true;
  }
  // Gives -1 for a path without a row. Callers that cast the result to size_t to index the rows
  // must therefore pass a path that is on the page. Ask again after anything that sorts the rows.
  int row_of(const std::string& path) const {
    for (size_t i = 0; i < app.m_projects.rows.size(); ++i)
      if (app.m_projects.rows[i].path == path) return static_cast<int>(i);
    return -1;
  }
  // Aims at the centre of the target as it was drawn, so the target must come from a frame that
  // still matches the page. The false makes it a plain click, not a right one.
  void click(const App::HitTarget& t) { app.on_click(t.rect.x + t.rect.w / 2, t.rect.y + t.rect.h / 2, false); }

  TempHome home;
  App app;
};

TEST_F(ProjectsPageTest, ARowTicksWhatSafeOnesWouldAndAgainClearsIt) {
  ASSERT_EQ(app.m_projects.rows.size(), 2u);
  const projects::Project& shop = app.m_projects.rows[0];
  EXPECT_EQ(shop.path, home.path("code/shop"));
  // 1000 + 300: the unproven build counts in the total although the row's tick leaves it out.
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
  // The target comes from the new frame, and the same row now gives back the one entry it took.
  click(*frame.find(Act::ToggleProject, 0));
  EXPECT_EQ(app.selected_count(), 0);

  // The repository with work not committed is never ticked whole.
  ASSERT_TRUE(read_work_trees());
  frame = render_frame(app);
  const App::HitTarget* wip = frame.find(Act::ToggleProject, 1);
  ASSERT_TRUE(wip);
  EXPECT_EQ(app.m_projects.rows[1].work_tree, projects::WorkTree::Dirty);
  EXPECT_EQ(App::work_tree_note(app.m_projects.rows[1]), "uncommitted changes");
  EXPECT_EQ(App::work_tree_note(app.m_projects.rows[0]), "") << "no repository: nothing to say";
  // The row still has its target when dirty; the click on it just ticks nothing, though both of
  // wip's entries are Safe.
  click(*wip);
  EXPECT_EQ(app.selected_count(), 0);
}

TEST_F(ProjectsPageTest, ARepositorysRowIsTickedWholeOnlyOnceItsWorkTreeIsReadClean) {
  home.write("code/lib/package.json", "{}");
  // Everything but node_modules gets committed, so this repository reads as clean where wip does
  // not.
  home.write("code/lib/.gitignore", "node_modules\n");
  git_commit_all(home.path("code/lib"));
  // Becomes item 2 of category 0. Its 5000 puts lib in row 0, ahead of shop and wip with 1300
  // each.
  app.m_cats[0].items.push_back(sample_item(home.mkdir("code/lib/node_modules"), 5000, Safe));
  ASSERT_TRUE(app.regroup_projects(std::make_shared<provenance::RepoCache>()));
  ASSERT_EQ(app.m_projects.rows[0].path, home.path("code/lib"));
  // Not read yet: nothing of it is ticked as a whole.
  EXPECT_EQ(app.m_projects.rows[0].work_tree, projects::WorkTree::Unasked);
  // Called directly instead of through a click: a click needs a frame, and drawing one would
  // already ask for the work tree.
  EXPECT_EQ(app.select_project(app.m_projects, app.m_projects.rows[0]), 0);

  ASSERT_TRUE(read_work_trees());
  EXPECT_EQ(app.m_projects.rows[0].work_tree, projects::WorkTree::Clean);
  EXPECT_EQ(app.m_projects.rows[2].work_tree, projects::WorkTree::Dirty) << "wip";
  EXPECT_EQ(app.m_projects.rows[1].work_tree, projects::WorkTree::NoRepository) << "shop";
  const Frame frame = render_frame(app);
  EXPECT_FALSE(app.m_work_tree_ask) << "every row in view is answered: nothing more to ask";
  click(*frame.find(Act::ToggleProject, 0));
  // The same row that gave 0 before the reading now gives its one leftover; only the work tree's
  // state has changed in between.
  EXPECT_TRUE(item(0, 2).selected);
  EXPECT_EQ(app.selected_count(), 1);
}

TEST_F(ProjectsPageTest, AWorkTreeThatDoesNotAnswerIsTakenForOneThatCannotBeRead) {
  DeadMount dead(home.path("code/share"));
  SKIP_UNLESS_MOUNTED(dead);
  // The row of a repository on a share that stopped answering after the grouping.
  projects::Project share = app.m_projects.rows[0];
  // The copied row of the shop gets the path on the dead mount, and its state goes back to Unasked
  // so that the next frame asks for it.
  share.path = home.path("code/share");
  share.name = "share";
  share.work_tree = projects::WorkTree::Unasked;
  // Put in by hand at the top, so it is in view and gets index 0 without a regrouping.
  app.m_projects.rows.insert(app.m_projects.rows.begin(), share);
  // Half a second, far below the minute read_work_trees allows, so the page's own limit is the one
  // that ends the wait.
  app.m_work_tree_seconds = 0.5;
  ASSERT_TRUE(read_work_trees()) << "the page gives up on it";
  EXPECT_EQ(app.m_projects.rows[0].work_tree, projects::WorkTree::Unknown);
  // Unknown counts as dirty, which keeps the row from being ticked whole; only the note tells the
  // two cases apart.
  EXPECT_TRUE(app.m_projects.rows[0].dirty());
  EXPECT_EQ(App::work_tree_note(app.m_projects.rows[0]), "Git could not be read") << "not that it holds changes";
  dead.abort();
}

TEST_F(ProjectsPageTest, AKeptEntryAndOneGoneSinceTheGroupingAreLeftAlone) {
  // Set after the grouping, so the click has to look at the item as it is now and not as it was
  // when the row was made.
  app.m_cats[0].items[0].kept = true;
  // The build of the shop proven after all, then listed in another order.
  app.m_cats[1].items[0].verdict.state = provenance::State::Proven;
  // Index 0 is now wip/build and index 1 shop/build. A row that trusted the index from the
  // grouping would tick the other project's folder.
  std::swap(app.m_cats[1].items[0], app.m_cats[1].items[1]);
  Frame frame = render_frame(app);
  click(*frame.find(Act::ToggleProject, 0));
  EXPECT_FALSE(item(0, 0).selected) << "kept";
  EXPECT_TRUE(item(1, 1).selected) << "found again by its path";
  EXPECT_FALSE(item(1, 0).selected) << "wip/build, now where shop/build was";
}

TEST_F(ProjectsPageTest, TheSortControlOrdersTheRowsAndEachRowTicksItsOwnProject) {
  const time_t now = ::time(nullptr);
  // Makes wip 900 days old and shop 100, at 86400 seconds a day. Both total 1300, so the new order
  // below can only come from the age.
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
  // A target's index is the row's place when the frame was drawn, so the frame from before the
  // sort would name the wrong project.
  click(*frame.find(Act::ToggleProject, 1));
  EXPECT_TRUE(item(0, 0).selected) << "the second row is now the shop";
  EXPECT_EQ(app.selected_count(), 1);
}

TEST_F(ProjectsPageTest, KeepThisProjectKeepsItsFolderAndTheRowCountsItApartAsKept) {
  const std::string shop = home.path("code/shop");
  Frame frame = render_frame(app);
  const App::HitTarget* keep = frame.find(Act::KeepProjectRow, row_of(shop));
  ASSERT_TRUE(keep);
  // The focus is put on the control first, so that it can be seen to follow the project when the
  // row moves from 0 to 1.
  app.focus_on_click(*keep);
  click(*keep);
  // The shop's folder itself is on the list, and it covers what lies below it.
  EXPECT_EQ(keep_list::covering(home.path("code/shop/node_modules")), shop);
  EXPECT_TRUE(item(0, 0).kept);
  EXPECT_EQ(app.selected_count(), 0) << "the click keeps; it does not tick";
  // The row is counted again at once: nothing of it to free, all of it kept,
  // and sorted by what it frees, after the other project.
  const projects::Project& kept = app.m_projects.rows[static_cast<size_t>(row_of(shop))];
  // The whole 1000 + 300 has moved from total to kept, the unproven build included.
  EXPECT_EQ(kept.total, 0);
  EXPECT_EQ(kept.kept, 1300);
  EXPECT_EQ(row_of(shop), 1);
  ASSERT_TRUE(app.m_focus.key);
  EXPECT_EQ(app.m_focus.key->index, 1) << "the focus stays on the control just pressed, on its project";
  frame = render_frame(app);
  // The index is looked up anew, since keeping the project has moved its row.
  click(*frame.find(Act::ToggleProject, row_of(shop)));
  EXPECT_EQ(app.selected_count(), 0) << "a kept project offers nothing";
  frame = render_frame(app);
  click(*frame.find(Act::KeepProjectRow, row_of(shop)));  // now "Stop keeping"
  EXPECT_EQ(keep_list::covering(home.path("code/shop/node_modules")), "");
  EXPECT_FALSE(item(0, 0).kept);
  EXPECT_EQ(app.m_projects.rows[static_cast<size_t>(row_of(shop))].total, 1300);
  EXPECT_EQ(app.m_projects.rows[static_cast<size_t>(row_of(shop))].kept, 0);
  // Both projects total 1300 again, and the shop is back in front as at the start.
  EXPECT_EQ(row_of(shop), 0);
}

TEST_F(ProjectsPageTest, AnOpenRowShowsItsLeftoversEachTickedByItself) {
  const std::string shop = home.path("code/shop");
  Frame frame = render_frame(app);
  EXPECT_FALSE(frame.find(Act::ToggleProjectEntry)) << "closed rows show no leftovers";
  const App::HitTarget* wip_before = frame.find(Act::ToggleProject, 1);
  ASSERT_TRUE(wip_before);
  // Copied as a number, because wip_before points into the frame that the next drawing replaces.
  const float wip_top = wip_before->rect.y;
  click(*frame.find(Act::OpenProject, row_of(shop)));
  frame = render_frame(app);

  // Its two leftovers below its row, the other project's row pushed down by them.
  std::vector<std::string> shown;
  // A leftover's target index counts into the page's leftovers list, not into a category's items.
  for (const App::HitTarget& t : frame.targets)
    if (t.act == Act::ToggleProjectEntry) shown.push_back(app.m_projects.leftovers[static_cast<size_t>(t.index)].path);
  EXPECT_EQ(shown, (std::vector<std::string>{home.path("code/shop/node_modules"), home.path("code/shop/build")}));
  const App::HitTarget* row = frame.find(Act::ToggleProject, 0);
  const App::HitTarget* first = frame.find(Act::ToggleProjectEntry);
  const App::HitTarget* wip = frame.find(Act::ToggleProject, 1);
  ASSERT_TRUE(row && first && wip);
  EXPECT_GT(first->rect.y, row->rect.y + row->rect.h);
  // The two leftovers together must push the row down by more than 180 pixels.
  EXPECT_GT(wip->rect.y, wip_top + 2 * 90);
  // Open rows are remembered by path, so the state does not hang on a row's index.
  EXPECT_TRUE(app.m_open_projects.count(shop));

  // The unproven build is ticked by hand, as in its category; the row is
  // not ticked by it, for "Safe ones" would not take it.
  size_t build = 0;
  // Finds the build's index by its kind, so that the clicks below do not rest on the order of the
  // leftovers.
  for (const App::HitTarget& t : frame.targets)
    if (t.act == Act::ToggleProjectEntry && app.m_projects.leftovers[static_cast<size_t>(t.index)].kind() == "build")
      build = static_cast<size_t>(t.index);
  click(*frame.find(Act::ToggleProjectEntry, static_cast<int>(build)));
  EXPECT_TRUE(item(1, 0).selected);
  EXPECT_FALSE(item(0, 0).selected);
  // The row's tick stands for the safe entries, here node_modules, which is still unticked.
  EXPECT_FALSE(app.project_ticked(app.m_projects.rows[0]));
  frame = render_frame(app);
  click(*frame.find(Act::ToggleProjectEntry, static_cast<int>(build)));
  EXPECT_FALSE(item(1, 0).selected) << "a second click unticks it";

  // A right click shows it in the file manager instead, as in its category.
  SettingsStore::instance().mutable_get().file_manager_command = "/nonexistent/file-manager";
  frame = render_frame(app);
  const App::HitTarget* card = frame.find(Act::ToggleProjectEntry, static_cast<int>(build));
  // The final true makes this a right click. The configured command does not exist, so the attempt
  // ends in the dialog checked below, with the home folder shortened to "~".
  app.on_click(card->rect.x + card->rect.w / 2, card->rect.y + card->rect.h / 2, true);
  EXPECT_FALSE(item(1, 0).selected);
  EXPECT_EQ(app.m_overlay, App::Overlay::Dialog);
  EXPECT_EQ(app.m_dialog_message, "No file manager answered. The folder is here:\n\n~/code/shop/build");
  // The dialog is closed by hand so that the next frames and clicks reach the page again.
  app.m_overlay = App::Overlay::None;

  // A kept leftover takes no tick.
  app.m_cats[0].items[0].kept = true;
  frame = render_frame(app);
  click(*frame.find(Act::ToggleProjectEntry, 0));
  EXPECT_FALSE(item(0, 0).selected);
  EXPECT_EQ(app.selected_count(), 0);

  // The row's control closes it again.
  click(*frame.find(Act::OpenProject, 0));
  frame = render_frame(app);
  EXPECT_FALSE(frame.find(Act::ToggleProjectEntry));
  // The row returns to exactly the height it had before the opening, so closing leaves no gap
  // behind.
  EXPECT_FLOAT_EQ(frame.find(Act::ToggleProject, 1)->rect.y, wip_top);
}

TEST_F(ProjectsPageTest, TheKeyboardOpensARowAndWalksIntoItsLeftovers) {
  Frame frame = render_frame(app);
  app.focus_on(*frame.find(Act::ToggleProject, 0));
  frame = render_frame(app);
  app.on_key(GDK_KEY_Right, GdkModifierType(0));
  EXPECT_EQ(app.m_open_projects.size(), 1u) << "Right opens the focused row";
  app.on_key(GDK_KEY_Right, GdkModifierType(0));
  EXPECT_EQ(app.m_open_projects.size(), 1u) << "and leaves an open one open";
  // Drawn after the opening so that the leftovers have targets before Down moves on to them.
  frame = render_frame(app);
  app.on_key(GDK_KEY_Down, GdkModifierType(0));
  ASSERT_TRUE(app.m_focus.key);
  EXPECT_EQ(app.m_focus.key->act, Act::ToggleProjectEntry);
  EXPECT_EQ(app.m_projects.leftovers[static_cast<size_t>(app.m_focus.key->index)].path,
            home.path("code/shop/node_modules"));
  frame = render_frame(app);
  app.on_key(GDK_KEY_space, GdkModifierType(0));
  EXPECT_TRUE(item(0, 0).selected) << "Space ticks the focused leftover";
  frame = render_frame(app);
  // Two steps from node_modules: the shop's build, then wip's row.
  app.on_key(GDK_KEY_Down, GdkModifierType(0));
  app.on_key(GDK_KEY_Down, GdkModifierType(0));
  EXPECT_EQ(app.m_focus.key->act, Act::ToggleProject) << "past the last leftover, the next project";
  EXPECT_EQ(app.m_focus.key->index, 1);
  frame = render_frame(app);
  // Three steps back the same way: build, node_modules, the shop's row.
  app.on_key(GDK_KEY_Up, GdkModifierType(0));
  app.on_key(GDK_KEY_Up, GdkModifierType(0));
  app.on_key(GDK_KEY_Up, GdkModifierType(0));
  EXPECT_EQ(app.m_focus.key->act, Act::ToggleProject);
  EXPECT_EQ(app.m_focus.key->index, 0);
  frame = render_frame(app);
  app.on_key(GDK_KEY_Left, GdkModifierType(0));
  EXPECT_TRUE(app.m_open_projects.empty()) << "Left closes it";

  // Return on the row's own control opens it too.
  frame = render_frame(app);
  // The focus is on the opening control here, not on the row as above, so Return must open the
  // project and not tick it.
  app.focus_on(*frame.find(Act::OpenProject, 1));
  frame = render_frame(app);
  app.on_key(GDK_KEY_Return, GdkModifierType(0));
  EXPECT_TRUE(app.m_open_projects.count(home.path("code/wip")));
}

TEST_F(ProjectsPageTest, AnAssistiveTechnologyFindsTheRowsExpandableAndTheirLeftoversCheckable) {
  app.m_a11y_listening = true;
  render_frame(app);
  // Searches the tree anew at each call and hands out a copy, or nullopt when nothing matches. A
  // copy keeps the state of its moment, so the nodes are fetched again after the row is opened.
  const auto node = [&](Act act, int index) -> std::optional<App::A11yNode> {
    for (const App::A11yNode& n : app.accessible_tree())
      if (n.act == act && n.index == index) return n;
    return std::nullopt;
  };
  std::optional<App::A11yNode> row = node(Act::ToggleProject, 0);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->expandable);
  EXPECT_FALSE(row->expanded);
  EXPECT_EQ(row->expand, Act::OpenProject);
  std::optional<App::A11yNode> control = node(Act::OpenProject, 0);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->name, "Leftovers");
  EXPECT_TRUE(control->expandable);
  EXPECT_FALSE(control->expanded);
  EXPECT_FALSE(node(Act::ToggleProjectEntry, 0));

  app.activate(Act::OpenProject, 0);
  // Set straight on the item, so the checked state below shows that the tree follows the model and
  // not just clicks.
  app.m_cats[0].items[0].selected = true;
  render_frame(app);
  row = node(Act::ToggleProject, 0);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->expanded);
  EXPECT_TRUE(node(Act::OpenProject, 0)->expanded);
  const std::optional<App::A11yNode> entry = node(Act::ToggleProjectEntry, 0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->role, App::A11yRole::CheckBox);
  EXPECT_EQ(entry->name, "node_modules");
  EXPECT_TRUE(entry->checkable);
  EXPECT_TRUE(entry->checked);
  // Each project has a node_modules, so the name alone does not tell which one it is; the full
  // path in the description does.
  EXPECT_NE(entry->description.find(home.path("code/shop/node_modules")), std::string::npos);
}

TEST_F(ProjectsPageTest, OnlyTheRowsInViewAreRegistered) {
  // A copy, since a reference into rows would dangle once push_back moves them to new memory.
  const projects::Project first = app.m_projects.rows[0];
  for (int i = 0; i < 500; ++i) app.m_projects.rows.push_back(first);
  const Frame frame = render_frame(app);
  int registered = 0;
  for (const App::HitTarget& t : frame.targets)
    if (t.act == Act::ToggleProject) ++registered;
  EXPECT_GT(registered, 0);
  // Fewer than 10 targets for 502 rows shows that the number follows the view and not the list.
  EXPECT_LT(registered, 10);
}

}  // namespace
