// SPDX-License-Identifier: GPL-3.0-or-later
// The main thread keeps selecting and deselecting, as a user clicking rows
// would, while the clean worker and then the scan worker run. Meant for the
// ThreadSanitizer build; in every build the model must match the disk.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include "app.h"
#include "i18n.h"
#include "offscreen.h"
#include "temp_home.h"

namespace {

using Act = App::Act;

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// What the detail screen registers for the first rows and its header buttons.
void register_detail(App& app, int rows) {
  app.m_targets.clear();
  for (int i = 0; i < rows; ++i) app.m_targets.push_back({RectF{300, 100.0f + 10 * i, 700, 9}, Act::ToggleItem, i});
  app.m_targets.push_back({RectF{300, 20, 60, 20}, Act::SelectAllSafe, 0});
  app.m_targets.push_back({RectF{380, 20, 60, 20}, Act::SelectNone, 0});
}

// One round of clicking while a worker runs; returns once it has finished.
void click_until_collected(App& app, int rows) {
  int round = 0;
  while (app.m_worker.joinable()) {
    register_detail(app, rows);
    app.on_click(310, 100 + 10 * (round % rows) + 1, false);
    if (round % 7 == 0) app.on_click(310, 25, false);
    if (round % 11 == 0) app.on_click(390, 25, false);
    {
      std::lock_guard<std::mutex> lock(app.m_mutex);
      (void)app.visible_groups();
      (void)app.selected_size();
    }
    ++round;
    std::this_thread::yield();
    app.on_poll();
  }
}

TEST(ControllerConcurrency, SelectionWhileACleanAndThenAScanRun) {
  TempHome home;
  I18n::instance().set_language("en");
  for (int i = 0; i < 30; ++i) home.write(".gradle/caches/v" + std::to_string(i) + "/file");

  // The clean takes the selection of "junk"; the clicks go to "shown", whose
  // entries the clean may or may not catch selected.
  App app;
  std::vector<std::string> junk_paths, shown_paths;
  for (const char* id : {"junk", "shown"}) {
    CatState cat;
    cat.def.id = id;
    cat.def.path = home.path(id);
    cat.did_scan = true;
    const int count = cat.def.id == "junk" ? 300 : 40;
    for (int i = 0; i < count; ++i) {
      const std::string dir = home.mkdir(cat.def.id + "/" + std::to_string(i));
      home.write(cat.def.id + "/" + std::to_string(i) + "/a");
      home.write(cat.def.id + "/" + std::to_string(i) + "/b/c");
      Item item;
      item.path = dir;
      item.size = 4096;
      item.selected = cat.def.id == "junk" && i % 3 != 0;
      cat.items.push_back(item);
      (cat.def.id == "junk" ? junk_paths : shown_paths).push_back(dir);
    }
    app.m_cats.push_back(cat);
  }
  app.m_selection = "shown";

  app.start_clean();
  click_until_collected(app, 40);
  EXPECT_FALSE(app.m_cleaning);
  std::set<std::string> listed;
  for (const CatState& cat : app.m_cats)
    for (const Item& item : cat.items) listed.insert(item.path);
  for (size_t i = 0; i < junk_paths.size(); ++i) {
    EXPECT_EQ(exists(junk_paths[i]), i % 3 == 0) << junk_paths[i];
    EXPECT_EQ(listed.count(junk_paths[i]), i % 3 == 0 ? 1u : 0u) << junk_paths[i];
  }
  for (const std::string& path : shown_paths) EXPECT_EQ(exists(path), listed.count(path) == 1) << path;

  app.on_key(GDK_KEY_F5, GdkModifierType(0));
  EXPECT_TRUE(app.m_scanning);
  app.m_selection = "gradleCaches";
  click_until_collected(app, 30);
  EXPECT_FALSE(app.m_scanning);
  std::lock_guard<std::mutex> lock(app.m_mutex);
  const CatState* gradle = app.current_category();
  ASSERT_NE(gradle, nullptr);
  EXPECT_TRUE(gradle->did_scan);
  EXPECT_EQ(gradle->items.size(), 30u);
}

}  // namespace

namespace {

// Frames drawn one after the other while the scan thread fills the model,
// as the poll tick's redraws do: drawing reads the model under the mutex.
TEST(ControllerConcurrency, FramesDrawnWhileAScanFillsTheModel) {
  TempHome home;
  I18n::instance().set_language("en");
  for (int i = 0; i < 40; ++i) {
    home.write(".gradle/caches/v" + std::to_string(i) + "/file", std::string(5000, 'x'));
    home.write(".cache/pip/wheels/w" + std::to_string(i), std::string(3000, 'y'));
    home.write(".npm/_cacache/c" + std::to_string(i) + "/f", "z");
  }
  App app;
  {
    std::lock_guard<std::mutex> lock(app.m_mutex);
    app.m_cats = unscanned_categories();
  }
  app.start_scan();
  int frames = 0;
  while (app.m_worker_running.load()) {
    render_frame(app);
    ++frames;
  }
  app.on_poll();
  EXPECT_GE(frames, 1);
  const Frame done = render_frame(app);
  EXPECT_NE(done.find(Act::TopConsumer), nullptr) << "the overview stands once the scan is collected";
  EXPECT_NE(done.find(Act::Rescan), nullptr);
}

}  // namespace
