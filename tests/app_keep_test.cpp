// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping from the window, on frames drawn offscreen over real temporary
// trees: a card's keep control under the pointer, the key k on a focused
// card and the card's accessible action; kept cards that cannot be ticked
// and are left out of "Safe ones", of the totals and of a clean; and
// Settings' list of kept folders with a button per folder.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "format.h"
#include "i18n.h"
#include "keep_list.h"
#include "offscreen.h"
#include "sample_model.h"
#include "settings.h"
#include "temp_home.h"

namespace {

using Act = App::Act;
const GdkModifierType NO_MODS = GdkModifierType(0);

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

double centre_x(const RectF& r) { return r.x + r.w / 2; }
double centre_y(const RectF& r) { return r.y + r.h / 2; }

class KeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    I18n::instance().set_language("en");
    SettingsStore::instance().mutable_get() = Settings{};
    keep_list::set({});
    // Three projects with their dependency folders, found by the project search.
    CatState cat = sample_category("nodeModules", Projects, "node_modules", Folder, {});
    cat.def.listing = Recursive;
    cat.def.path = home.path("code");
    for (const char* project : {"shop", "game", "tool"}) {
      const std::string folder = home.mkdir(std::string("code/") + project + "/node_modules");
      home.write(std::string("code/") + project + "/node_modules/pkg/index.js", "x");
      cat.items.push_back(sample_item(folder, 1000, Safe));
    }
    app.m_cats = realistic_model();
    std::erase_if(app.m_cats, [](const CatState& c) { return c.def.id == "nodeModules"; });
    app.m_cats.push_back(std::move(cat));
    // Texts are recorded as an assistive technology would read them.
    app.m_a11y_listening = true;
    app.m_selection = app.m_cats.back().def.id;
  }
  void TearDown() override { keep_list::set({}); }

  CatState& projects() { return app.m_cats.back(); }
  Item& entry(int i) { return projects().items[static_cast<size_t>(i)]; }
  Frame frame(const std::string& language = "en") { return render_frame(app, FrameSetup{1100, 720, language, false}); }
  // Moves the pointer onto the card at index and draws the frame that shows.
  Frame hover_card(int index, const std::string& language = "en") {
    const Frame before = frame(language);
    const App::HitTarget* card = before.find(Act::ToggleItem, index);
    EXPECT_NE(card, nullptr);
    if (card) app.on_motion(card->rect.x + 40, card->rect.y + 12);
    return frame(language);
  }
  void click(const App::HitTarget& t, bool right = false) { app.on_click(centre_x(t.rect), centre_y(t.rect), right); }
  std::vector<std::string> stored() const {
    SettingsStore::instance().mutable_get() = Settings{};
    SettingsStore::instance().load();
    return SettingsStore::instance().get().kept;
  }

  TempHome home;
  App app;
};

TEST_F(KeepTest, TheControlUnderThePointerKeepsTheEntryOrItsProject) {
  for (const std::string language : {"ar", "en"}) {
    SCOPED_TRACE(language);
    app.m_hover_act = Act::None;
    EXPECT_EQ(frame(language).find(Act::KeepItem), nullptr) << "the list stays quiet without the pointer";
    const Frame shown = hover_card(1, language);
    const App::HitTarget* keep = shown.find(Act::KeepItem, 1);
    const App::HitTarget* project = shown.find(Act::KeepProject, 1);
    ASSERT_TRUE(keep && project);
    const App::HitTarget* card = shown.find(Act::ToggleItem, 1);
    ASSERT_NE(card, nullptr);
    // Both lie on the card, at its end edge.
    for (const App::HitTarget* t : {keep, project}) {
      EXPECT_TRUE(card->rect.contains(centre_x(t->rect), centre_y(t->rect)));
      EXPECT_EQ(centre_x(t->rect) > centre_x(card->rect), language == "en");
    }
    EXPECT_EQ(shown.find(Act::KeepItem, 0), nullptr) << "only on the card under the pointer";
    if (language == "ar") continue;

    click(*keep);
    EXPECT_EQ(stored(), std::vector<std::string>{entry(1).path});
    EXPECT_TRUE(entry(1).kept);
    EXPECT_FALSE(entry(1).selected) << "the click keeps; it does not tick";

    const Frame hovered = hover_card(0);
    const App::HitTarget* project_now = hovered.find(Act::KeepProject, 0);
    ASSERT_NE(project_now, nullptr);
    click(*project_now);
    EXPECT_EQ(stored(), (std::vector<std::string>{entry(1).path, home.path("code/shop")}));
    EXPECT_TRUE(entry(0).kept) << "covered by its project";
    EXPECT_FALSE(entry(2).kept);
  }
}

TEST_F(KeepTest, AKeptCardCannotBeTickedAndCountsApart) {
  app.set_kept(entry(0).path, true);
  Frame f = frame();
  const App::HitTarget* card = f.find(Act::ToggleItem, 0);
  ASSERT_NE(card, nullptr);
  app.on_click(card->rect.x + 30, card->rect.y + 40, false);
  EXPECT_FALSE(entry(0).selected);
  {
    std::lock_guard<std::mutex> lock(app.m_mutex);
    app.select_all_safe(projects());
  }
  EXPECT_FALSE(entry(0).selected) << "Safe ones";
  EXPECT_TRUE(entry(1).selected && entry(2).selected);
  EXPECT_EQ(projects().total_size(), 2000);
  EXPECT_EQ(projects().kept_size(), 1000);

  // Shown dimmed, with its pill, a summary that names what is kept, and the
  // control that stops keeping it without the pointer on it.
  f = frame();
  const auto painted = [&](const std::string& text) {
    return std::any_of(app.m_painted_texts.begin(), app.m_painted_texts.end(),
                       [&](const App::PaintedText& p) { return p.text.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(painted("kept by you"));
  const std::string summary = "3 entries · " + fmt::bytes(2000) + " in total · " + fmt::bytes(1000) + " kept";
  EXPECT_TRUE(painted(summary)) << "apart from the total: " << summary;
  const App::HitTarget* stop = f.find(Act::KeepItem, 0);
  ASSERT_NE(stop, nullptr);
  click(*stop);
  EXPECT_FALSE(entry(0).kept);
  EXPECT_TRUE(stored().empty());
}

// The clean started from the footer leaves a kept entry that was ticked a
// moment before it was kept, and takes the rest.
TEST_F(KeepTest, ACleanAfterKeepingLeavesTheKeptEntryOnDisk) {
  entry(0).selected = true;
  entry(2).selected = true;
  app.set_kept(entry(0).path, true);
  EXPECT_FALSE(entry(0).selected) << "keeping unticks";
  entry(0).selected = true;  // as if ticked in a frame drawn before the keeping
  app.start_clean();
  while (app.m_worker.joinable()) {
    if (app.m_worker_running) std::this_thread::yield();
    app.on_poll();
  }
  EXPECT_TRUE(exists(entry(0).path + "/pkg/index.js"));
  EXPECT_FALSE(exists(home.path("code/tool/node_modules")));
}

TEST_F(KeepTest, TheKeyKAndTheAccessibleActionKeepTheFocusedCard) {
  frame();
  app.m_focus.key = App::TargetKey{Act::ToggleItem, 2};
  app.on_key(GDK_KEY_k, NO_MODS);
  EXPECT_TRUE(entry(2).kept);
  frame();
  app.on_key(GDK_KEY_k, NO_MODS);
  EXPECT_FALSE(entry(2).kept) << "k again stops keeping it";
  EXPECT_TRUE(stored().empty());

  // Typing in the file-manager command field is never keeping.
  app.m_overlay = App::Overlay::Settings;
  frame();
  app.fm_begin_edit();
  app.on_key(GDK_KEY_k, NO_MODS);
  EXPECT_EQ(app.m_fm_text, "k");
  EXPECT_TRUE(stored().empty());
  app.fm_commit();
  app.m_overlay = App::Overlay::None;

  frame();
  const std::vector<App::A11yNode> tree = app.accessible_tree();
  const auto card = std::find_if(tree.begin(), tree.end(),
                                 [](const App::A11yNode& n) { return n.act == Act::ToggleItem && n.index == 1; });
  ASSERT_NE(card, tree.end());
  EXPECT_EQ(card->keep, Act::KeepItem) << "every card offers keeping, shown or not";
  app.activate(card->keep, card->index);
  EXPECT_TRUE(entry(1).kept);
  frame();
  const std::vector<App::A11yNode> after = app.accessible_tree();
  const auto stop = std::find_if(after.begin(), after.end(),
                                 [](const App::A11yNode& n) { return n.act == Act::KeepItem && n.index == 1; });
  ASSERT_NE(stop, after.end());
  EXPECT_EQ(stop->name, "Stop keeping");
  const auto kept_card = std::find_if(after.begin(), after.end(),
                                      [](const App::A11yNode& n) { return n.act == Act::ToggleItem && n.index == 1; });
  ASSERT_NE(kept_card, after.end());
  EXPECT_NE(kept_card->description.find("kept by you"), std::string::npos);
}

TEST_F(KeepTest, SettingsListsTheKeptFoldersWithAButtonEach) {
  app.m_overlay = App::Overlay::Settings;
  app.m_fm_detected_valid = true;
  EXPECT_EQ(frame().find(Act::UnkeepFolder), nullptr) << "no list while nothing is kept";
  std::vector<std::string> kept;
  for (int i = 0; i < 7; ++i) kept.push_back(home.path("kept/folder-" + std::to_string(i)));
  for (const std::string& p : kept) app.set_kept(p, true);

  Frame f = frame();
  std::vector<int> shown;
  for (const App::HitTarget& t : f.targets)
    if (t.act == Act::UnkeepFolder) shown.push_back(t.index);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3})) << "four rows, the rest scrolled to";
  const App::HitTarget* close = nullptr;
  for (const App::HitTarget& t : f.targets)
    if (t.act == Act::CloseOverlay && t.rect.w < 1100) close = &t;
  ASSERT_NE(close, nullptr);
  const App::HitTarget* fourth = f.find(Act::UnkeepFolder, 3);
  ASSERT_NE(fourth, nullptr);
  EXPECT_GT(close->rect.y, fourth->rect.y) << "the close button below the list";

  // The wheel over the list scrolls it; the keyboard walks it row by row.
  const App::HitTarget first = *f.find(Act::UnkeepFolder, 0);
  app.on_scroll(centre_x(first.rect), centre_y(first.rect), 200);
  f = frame();
  EXPECT_NE(f.find(Act::UnkeepFolder, 6), nullptr);
  EXPECT_EQ(f.find(Act::UnkeepFolder, 0), nullptr);
  app.on_scroll(centre_x(first.rect), centre_y(first.rect), -200);
  f = frame();
  app.m_focus.key = App::TargetKey{Act::UnkeepFolder, 3};
  app.on_key(GDK_KEY_Down, NO_MODS);
  f = frame();
  EXPECT_NE(f.find(Act::UnkeepFolder, 4), nullptr) << "the row reached is scrolled into view";
  EXPECT_EQ(app.m_focus.key->index, 4);

  const App::HitTarget* fifth = f.find(Act::UnkeepFolder, 4);
  ASSERT_NE(fifth, nullptr);
  click(*fifth);
  kept.erase(kept.begin() + 4);
  EXPECT_EQ(stored(), kept);
  EXPECT_EQ(keep_list::paths(), kept) << "the guard follows at once";
}

}  // namespace
