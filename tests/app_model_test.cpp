// SPDX-License-Identifier: GPL-3.0-or-later
// Sidebar groups, totals, selection commands and the current category on a
// hand-made model.
#include <gtest/gtest.h>

#include "app.h"
#include "keep_list.h"

namespace {

// A negative size stands for an entry not measured yet: item("/a2", -1) gets size_known false,
// while a size of 0 counts as measured and empty. The name is the whole path, so tests that order
// by name compare full paths.
Item item(const std::string& path, int64_t size, SafetyLevel safety = Safe, bool selected = false) {
  Item it;
  it.path = path;
  it.name = path;
  it.size = size;
  it.size_known = size >= 0;
  it.safety = safety;
  it.selected = selected;
  return it;
}

// By default the category has finished its scan, so an empty item list means nothing was found.
// Pass did_scan as false for one still waiting, and scanning as true as well for one in progress.
// The folder becomes "/x/" plus the id, which the project folder test relies on.
CatState cat(const std::string& id, GroupKind group, std::vector<Item> items, bool did_scan = true,
             bool scanning = false) {
  CatState c;
  c.def.id = id;
  c.def.group = group;
  c.def.path = "/x/" + id;
  c.items = std::move(items);
  c.did_scan = did_scan;
  c.scanning = scanning;
  return c;
}

// Reduces the groups to their kinds, so that one comparison checks both which groups are listed
// and their order.
std::vector<int> group_order(const std::vector<App::VisibleGroup>& groups) {
  std::vector<int> out;
  for (const App::VisibleGroup& g : groups) out.push_back(g.group);
  return out;
}

// The expected numbers are positions in m_cats, so the order of the push_back calls matters: logsA
// is 0, ideWaiting 2, javaNow 3, ideBig 5 and ideSmall 6. Inserting a category in between shifts
// them.
TEST(VisibleGroups, ListsUnscannedAndScanningHidesScannedEmpty) {
  App app;
  app.m_cats.push_back(cat("logsA", Logs, {item("/l/a", 5)}));
  app.m_cats.push_back(cat("ideEmpty", Ides, {}));                             // scanned, empty: hidden
  app.m_cats.push_back(cat("ideWaiting", Ides, {}, false));                     // not scanned yet
  app.m_cats.push_back(cat("javaNow", Java, {}, false, true));                  // being scanned
  app.m_cats.push_back(cat("pyEmpty", Python, {}));                             // whole group hidden
  app.m_cats.push_back(cat("ideBig", Ides, {item("/i/a", 300), item("/i/b", -1)}));
  app.m_cats.push_back(cat("ideSmall", Ides, {item("/i/c", 20), item("/i/d", 0)}));

  const std::vector<App::VisibleGroup> groups = app.visible_groups();
  EXPECT_EQ(group_order(groups), (std::vector<int>{Ides, Java, Logs}));
  // Fatal on purpose: the lines below index three groups and would read past the end if one were
  // missing.
  ASSERT_EQ(groups.size(), 3u);
  // Largest category first; the unscanned one (total 0) last.
  EXPECT_EQ(groups[0].categories, (std::vector<int>{5, 6, 2}));
  // 300 from ideBig plus 20 from ideSmall. The unmeasured entry of size -1 adds nothing; summed as
  // it stands it would give 319.
  EXPECT_EQ(groups[0].size, 320);
  EXPECT_EQ(groups[1].categories, (std::vector<int>{3}));
  EXPECT_EQ(groups[1].size, 0);
  EXPECT_EQ(groups[2].size, 5);
}

TEST(VisibleGroups, GroupsKeepCatalogOrderWhateverTheirSize) {
  App app;
  app.m_cats.push_back(cat("logs", Logs, {item("/a", 1000)}));
  app.m_cats.push_back(cat("android", Android, {item("/b", 1)}));
  app.m_cats.push_back(cat("ides", Ides, {item("/c", 10)}));
  // The sizes are 10, 1 and 1000, so this order is neither ascending nor descending by size, nor
  // the order in which the categories were added.
  EXPECT_EQ(group_order(app.visible_groups()), (std::vector<int>{Ides, Android, Logs}));
}

TEST(VisibleGroups, BeforeTheFirstResultEveryGroupIsListedEmpty) {
  App app;
  // did_scan has to be false here: a scanned category without entries is hidden, and its group
  // would go with it. Here each group holds a single waiting category.
  for (int g = 0; g < _Count; ++g) app.m_cats.push_back(cat("c" + std::to_string(g), GroupKind(g), {}, false));
  const std::vector<App::VisibleGroup> groups = app.visible_groups();
  ASSERT_EQ(groups.size(), size_t(_Count));
  for (const App::VisibleGroup& g : groups) EXPECT_EQ(g.size, 0);
}

TEST(Totals, OnlyPositiveSizesCount) {
  App app;
  // The entries cover each way of being left out of a sum: a2 is unmeasured, a3 is empty, a4 is
  // not ticked. Total: 10 + 5 + 100 + 7 = 122. Safe: 10 + 7 = 17, ticked or not. Selected: 10 +
  // 100 = 110, whatever the safety level. The count takes a1, a2, a3 and b1.
  app.m_cats.push_back(cat("a", Ides,
                           {item("/a1", 10, Safe, true), item("/a2", -1, Safe, true), item("/a3", 0, Caution, true),
                            item("/a4", 5, Risky)}));
  app.m_cats.push_back(cat("b", Java, {item("/b1", 100, Caution, true), item("/b2", 7, Safe)}));
  EXPECT_EQ(app.total_reclaimable(), 122);
  EXPECT_EQ(app.safe_reclaimable(), 17);
  EXPECT_EQ(app.selected_size(), 110);
  // Unmeasured and empty entries still count as selected.
  EXPECT_EQ(app.selected_count(), 4);
}

TEST(Totals, EmptyModelIsZero) {
  App app;
  EXPECT_EQ(app.total_reclaimable(), 0);
  EXPECT_EQ(app.safe_reclaimable(), 0);
  EXPECT_EQ(app.selected_size(), 0);
  EXPECT_EQ(app.selected_count(), 0);
  EXPECT_TRUE(app.visible_groups().empty());
}

TEST(Selection, SelectAllSafeSkipsKeptCautionAndRiskyAndKeepsExistingSelection) {
  App app;
  Item kept = item("/v/2.0", 50, Risky);
  kept.keep_hint = true;
  Item kept_safe = item("/v/odd", 50, Safe);  // a keep mark alone is enough to stay unselected
  kept_safe.keep_hint = true;
  app.m_cats.push_back(cat("v", Android,
                           {item("/v/1.0", 10), kept, kept_safe, item("/v/c", 5, Caution),
                            item("/v/r", 5, Risky, true), item("/v/1.5", -1)}));
  app.m_cats.push_back(cat("other", Java, {item("/o/1", 10)}));

  app.select_all_safe(app.m_cats[0]);
  std::vector<bool> selected;
  for (const Item& it : app.m_cats[0].items) selected.push_back(it.selected);
  // In order: 1.0 is ticked; the two with a keep mark and the Caution one are passed over; the
  // Risky one stays ticked because it was so before, as the command only adds ticks; 1.5 is ticked
  // although its size is unknown.
  EXPECT_EQ(selected, (std::vector<bool>{true, false, false, false, true, true}));
  // The command works on the category it is given, so an equally safe entry elsewhere stays as it
  // was.
  EXPECT_FALSE(app.m_cats[1].items[0].selected);

  // Clearing is not limited to what the bulk command ticked: the Risky entry ticked beforehand is
  // cleared too.
  app.select_none(app.m_cats[0]);
  for (const Item& it : app.m_cats[0].items) EXPECT_FALSE(it.selected);
}

TEST(Selection, SelectAllSafeTakesOnlyProvenEntriesOfAProjectCategory) {
  // As a project search leaves them: proven ones keep the category's Safe,
  // unproven, vetoed and unknown ones are held at Caution, and entries whose
  // verdict has not arrived still carry Safe.
  auto found = [](const std::string& path, provenance::State state, SafetyLevel safety) {
    // State and safety level are set independently, so the list below can also hold pairs in which
    // the two disagree, such as Unproven with Safe.
    Item it = item(path, 10, safety);
    it.verdict.state = state;
    return it;
  };
  using provenance::State;
  App app;
  app.m_cats.push_back(cat("buildDirs", Projects,
                           {found("/p/a/build", State::Proven, Safe), found("/p/b/out", State::Unproven, Caution),
                            found("/p/c/dist", State::Pending, Safe), found("/p/d/dist", State::Vetoed, Caution),
                            found("/p/e/target", State::Unknown, Caution), found("/p/f/build", State::Proven, Safe),
                            found("/p/g/out", State::Unproven, Safe)}));
  app.select_all_safe(app.m_cats[0]);
  std::vector<bool> selected;
  for (const Item& it : app.m_cats[0].items) selected.push_back(it.selected);
  // Only the two Proven entries, a and f, are ticked. The Pending one and the last one, Unproven,
  // both carry Safe, so the level alone is not enough in a project category.
  EXPECT_EQ(selected, (std::vector<bool>{true, false, false, false, false, true, false}));
}

// What the user keeps stays listed but is never ticked, by hand or in bulk,
// and counts apart from what can be freed.
TEST(Selection, KeptEntriesAreNeverTickedAndCountApart) {
  App app;
  app.m_cats.push_back(cat("caches", Ides,
                           {item("/p/app/node_modules", 100, Safe, true), item("/p/app/node_modules/x", 7),
                            item("/p/app2/node_modules", 10), item("/p/other", 20, Caution, true)}));
  // The keep list lives outside the App, and setting it does not touch entries already in the
  // model. mark_kept() carries it over to their kept flags and must follow each change made this
  // way.
  keep_list::set({"/p/app/node_modules"});
  app.mark_kept();
  std::vector<bool> kept, selected;
  for (const Item& it : app.m_cats[0].items) kept.push_back(it.kept);
  // A kept folder covers itself and whatever lies below it, hence the first two. The node_modules
  // of app2 is a different folder and stays free.
  EXPECT_EQ(kept, (std::vector<bool>{true, true, false, false}));
  EXPECT_FALSE(app.m_cats[0].items[0].selected) << "keeping unticks";

  app.select_all_safe(app.m_cats[0]);
  for (const Item& it : app.m_cats[0].items) selected.push_back(it.selected);
  // The third entry is newly ticked by the command. The fourth is Caution and was ticked from the
  // start; marking unticks only entries that are kept.
  EXPECT_EQ(selected, (std::vector<bool>{false, false, true, true}));
  EXPECT_FALSE(App::tickable(app.m_cats[0].items[1]));
  EXPECT_FALSE(App::offered_as_safe(app.m_cats[0].items[0]));

  // Free entries: 10 + 20 = 30. Kept ones: 100 + 7 = 107. Of the 30, only the 10 is Safe, as the
  // 20 is Caution.
  EXPECT_EQ(app.m_cats[0].total_size(), 30);
  EXPECT_EQ(app.m_cats[0].kept_size(), 107);
  EXPECT_EQ(app.total_reclaimable(), 30);
  EXPECT_EQ(app.safe_reclaimable(), 10);
  EXPECT_EQ(app.kept_total(), 107);
  EXPECT_EQ(app.visible_groups().front().size, 30);

  // The frame's sums agree with the model's.
  app.sum_frame_totals();
  // sum_frame_totals() stores its sums in m_frame, apart from the methods checked above, so
  // leaving out kept entries has to hold in both places.
  EXPECT_EQ(app.m_frame.total, 30);
  EXPECT_EQ(app.m_frame.safe, 10);
  EXPECT_EQ(app.m_frame.kept, 107);
  EXPECT_EQ(app.m_frame.size_of(0), 30);

  // The list outlives this App, so it is emptied before the test ends or later tests would start
  // with a kept folder. It also shows that mark_kept() removes marks as well as setting them:
  // everything counts again, 100 + 7 + 10 + 20 = 137.
  keep_list::set({});
  app.mark_kept();
  EXPECT_EQ(app.kept_total(), 0);
  EXPECT_EQ(app.total_reclaimable(), 137);
}

TEST(Selection, KeepThisProjectIsOfferedOnlyInsideTheProjectsFolder) {
  CatState projects = cat("nodeModules", Projects, {});
  // Both the recursive listing and the folder are needed: the first marks entries as found by the
  // project search, the second is the limit the project folder must lie strictly inside.
  projects.def.listing = Recursive;
  projects.def.path = "/home/ana/code";
  auto found = [](const std::string& path) { return item(path, 1); };
  // The answer is the folder that holds the entry, however deep it is: a/b/build gives a/b, not a.
  EXPECT_EQ(App::project_folder_of(projects, found("/home/ana/code/app/node_modules")), "/home/ana/code/app");
  EXPECT_EQ(App::project_folder_of(projects, found("/home/ana/code/a/b/build")), "/home/ana/code/a/b");
  EXPECT_EQ(App::project_folder_of(projects, found("/home/ana/code/node_modules")), "") << "the projects folder";
  // "/home/ana/codex" begins with the same letters as "/home/ana/code" but is another folder, so a
  // plain prefix comparison would wrongly accept it.
  EXPECT_EQ(App::project_folder_of(projects, found("/home/ana/codex/app/node_modules")), "");
  // The helper sets this category's folder to /x/pip, so the entry does lie in a subfolder of it.
  // Its place therefore cannot be the reason for the empty answer.
  CatState caches = cat("pip", Python, {});
  EXPECT_EQ(App::project_folder_of(caches, found("/x/pip/app/wheels")), "") << "not found by the project search";
}

TEST(Selection, SelectAllSafeInCautionCategorySelectsNothing) {
  App app;
  app.m_cats.push_back(cat("c", Java, {item("/c/1", 10, Caution), item("/c/2", 10, Caution)}));
  app.select_all_safe(app.m_cats[0]);
  EXPECT_EQ(app.selected_count(), 0);
}

TEST(CurrentCategory, FollowsSelection) {
  App app;
  app.m_cats.push_back(cat("a", Ides, {}));
  app.m_cats.push_back(cat("b", Ides, {}));
  // Calls through this reference pick the const overload of current_category(), so both overloads
  // are held to the same answers.
  const App& const_app = app;

  struct Case {
    const char* selection;
    int expected;  // index into m_cats, -1 for none
  };
  for (const Case& c : {Case{"", -1}, Case{"__manual__", -1}, Case{"b", 1}, Case{"a", 0}, Case{"gone", -1}}) {
    app.m_selection = c.selection;
    // The addresses are compared, so the result must be the element inside m_cats and not a copy.
    // An id that matches no category, like "gone", gives null.
    const CatState* want = c.expected < 0 ? nullptr : &app.m_cats[c.expected];
    EXPECT_EQ(app.current_category(), want) << c.selection;
    EXPECT_EQ(const_app.current_category(), want) << c.selection;
  }
}

TEST(HitTesting, LaterTargetWinsAndEdgesCount) {
  App app;
  // Targets are searched in the reverse of the order they were added, so what is drawn on top must
  // be registered last.
  app.m_targets.push_back({RectF{0, 0, 100, 100}, App::Act::CloseOverlay, 0});
  app.m_targets.push_back({RectF{10, 10, 20, 20}, App::Act::ToggleItem, 4});

  struct Case {
    double x, y;
    App::Act act;
    int index;
  };
  // The small target spans 10 to 10 + 20 = 30 with both ends included: at 30 it still answers, at
  // 30.5 the large one beneath does. A point outside both gives Act::None with index 0.
  for (const Case& c : {Case{15, 15, App::Act::ToggleItem, 4}, Case{10, 10, App::Act::ToggleItem, 4},
                        Case{30, 30, App::Act::ToggleItem, 4}, Case{30.5, 30, App::Act::CloseOverlay, 0},
                        Case{100, 100, App::Act::CloseOverlay, 0}, Case{100.5, 50, App::Act::None, 0},
                        Case{-1, -1, App::Act::None, 0}}) {
    const App::HitTarget hit = app.target_at(c.x, c.y);
    EXPECT_EQ(hit.act, c.act) << c.x << "," << c.y;
    EXPECT_EQ(hit.index, c.index) << c.x << "," << c.y;
  }
}

TEST(Dialog, ReplacesAnyOverlayAndRequestsRedraw) {
  App app;
  app.m_overlay = App::Overlay::Settings;
  // Cleared first, so that the flag found set at the end can only come from show_dialog().
  app.m_dirty = false;
  app.show_dialog("T", "line 1\nline 2", {{App::CMD_CLEAN_CONFIRM, "Go", true, false}, {App::CMD_CANCEL, "No", false, true}});
  EXPECT_EQ(app.m_overlay, App::Overlay::Dialog);
  EXPECT_EQ(app.m_dialog_title, "T");
  EXPECT_EQ(app.m_dialog_message, "line 1\nline 2");
  ASSERT_EQ(app.m_dialog_buttons.size(), 2u);
  EXPECT_EQ(app.m_dialog_buttons[0].id, App::CMD_CLEAN_CONFIRM);
  EXPECT_TRUE(app.m_dialog_buttons[0].destructive);
  EXPECT_TRUE(app.m_dialog_buttons[1].cancel);
  EXPECT_TRUE(app.m_dirty.load());
}

}  // namespace

namespace {

constexpr time_t kDay = 86400;
// A fixed present keeps the ages below independent of the clock; select_older_than() takes it as
// an argument.
const time_t kNow = 1'800'000'000;

// A time of 0 means that no date is known. activity is when the project was last worked on, and
// where it is set it outweighs modified.
Item dated(const std::string& path, int64_t size, time_t modified, time_t activity = 0) {
  Item it = item(path, size);
  it.modified = modified;
  it.activity = activity;
  return it;
}

std::vector<std::string> paths_of(const std::vector<Item>& items) {
  std::vector<std::string> paths;
  for (const Item& it : items) paths.push_back(it.path);
  return paths;
}

TEST(EntryOrder, SortsBySizeByAgeAndByName) {
  // "proj/node_modules" changed today, but its project was last worked on
  // long ago: by age it comes first.
  const std::vector<Item> items = {
      dated("/c/b10", 30, kNow - 5 * kDay),
      dated("/c/proj/node_modules", 10, kNow, kNow - 900 * kDay),
      dated("/c/b9", 30, kNow - 40 * kDay),
      dated("/c/unknown", -1, 0),
      dated("/c/a", 50, kNow - 40 * kDay),
  };
  struct Case {
    EntryOrder order;
    std::vector<std::string> paths;
  };
  // Two ties are built in. b10 and b9 are both 30 in size, and a and b9 are both 40 days old. By
  // name, b9 comes before b10 because the digits are compared as a number. The unmeasured, undated
  // entry comes last in each order.
  const Case cases[] = {
      {EntryOrder::Size, {"/c/a", "/c/b10", "/c/b9", "/c/proj/node_modules", "/c/unknown"}},
      {EntryOrder::Age, {"/c/proj/node_modules", "/c/a", "/c/b9", "/c/b10", "/c/unknown"}},
      {EntryOrder::Name, {"/c/a", "/c/b9", "/c/b10", "/c/proj/node_modules", "/c/unknown"}},
  };
  for (const Case& c : cases) {
    std::vector<Item> sorted = items;
    sort_entries(sorted, c.order);
    EXPECT_EQ(paths_of(sorted), c.paths) << entry_order_word(c.order);
    // The result depends on the entries alone, not on the order they came in.
    std::vector<Item> reversed(items.rbegin(), items.rend());
    sort_entries(reversed, c.order);
    EXPECT_EQ(paths_of(reversed), c.paths) << entry_order_word(c.order);
  }
  for (const EntryOrder order : {EntryOrder::Size, EntryOrder::Age, EntryOrder::Name})
    EXPECT_EQ(entry_order_from_word(entry_order_word(order)), order);
  // Words must match exactly, capitals included. An unknown word gives no order at all, which
  // leaves the choice of a fallback to the caller.
  EXPECT_EQ(entry_order_from_word("Age"), std::nullopt);
}

// Old and new, Safe and Caution, proven and unproven, kept and not: older
// than 90 days ticks the old ones "Safe ones" would tick, and nothing else.
TEST(Selection, OlderThanTicksTheOldOnesSafeOnesWouldTick) {
  using provenance::State;
  auto found = [](const std::string& path, SafetyLevel safety, State state, time_t modified, time_t activity) {
    Item it = dated(path, 10, modified, activity);
    it.safety = safety;
    it.verdict.state = state;
    return it;
  };
  // Well to either side of the 90 day limit; the entries at the limit itself are written out
  // below.
  const time_t old = kNow - 200 * kDay, fresh = kNow - 10 * kDay;
  App app;
  app.m_cats.push_back(cat("buildDirs", Projects,
                           {found("/p/old-proven", Safe, State::Proven, kNow, old),
                            found("/p/new-proven", Safe, State::Proven, old, fresh),
                            found("/p/old-unproven", Caution, State::Unproven, old, old),
                            found("/p/old-pending", Safe, State::Pending, old, old),
                            found("/p/old-undated", Safe, State::Proven, old, 0),
                            found("/p/just-over", Safe, State::Proven, kNow, kNow - 90 * kDay - 1),
                            found("/p/just-under", Safe, State::Proven, kNow, kNow - 90 * kDay)}));
  // Unchanged for long, but read last week: in use.
  Item used = dated("/v/used", 10, old);
  used.last_used = fresh;
  Item kept = dated("/v/2.0", 10, old);
  kept.keep_hint = true;
  app.m_cats.push_back(cat("versions", Android,
                           {dated("/v/1.0", 10, old), kept, dated("/v/caution", 10, old), dated("/v/unknown", 10, 0),
                            dated("/v/new", 10, fresh), used}));
  // dated() builds Safe entries, so the level is changed afterwards. Index 2 is "/v/caution"; keep
  // the two in step when entries are added.
  app.m_cats[1].items[2].safety = Caution;

  // The three are old-proven, whose activity outweighs today's modification; old-undated, which
  // falls back on its modification time; and just-over, at 90 days and one second. Exactly 90 days
  // is not yet older, and new-proven is held back by its recent activity.
  EXPECT_EQ(app.select_older_than(app.m_cats[0], 90, kNow), 3);
  // Only 1.0 qualifies. The others are stopped by a keep mark, the Caution level, a missing date,
  // a recent change and a recent use, in that order.
  EXPECT_EQ(app.select_older_than(app.m_cats[1], 90, kNow), 1);
  std::vector<std::string> ticked;
  for (const CatState& c : app.m_cats)
    for (const Item& it : c.items)
      if (it.selected) ticked.push_back(it.path);
  EXPECT_EQ(ticked, (std::vector<std::string>{"/p/old-proven", "/p/old-undated", "/p/just-over", "/v/1.0"}));
  EXPECT_EQ(app.select_older_than(app.m_cats[0], 90, kNow), 0) << "what is ticked stays ticked and counts once";
}

}  // namespace
