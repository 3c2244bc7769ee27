// SPDX-License-Identifier: GPL-3.0-or-later
// The action table: one row per action under a name of its own, and a row
// for every target any screen draws; and controls reached through a drawn
// frame as a user reaches them, which fails for a control not drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "app.h"
#include "click.h"
#include "i18n.h"
#include "keep_list.h"
#include "offscreen.h"
#include "sample_model.h"
#include "settings.h"
#include "temp_home.h"

namespace {

using Act = App::Act;
using Overlay = App::Overlay;

TEST(ActionTable, EveryActionHasExactlyOneRowUnderANameOfItsOwn) {
  std::set<std::string> names;
  for (int value = 0; value < App::ACT_COUNT; ++value) {
    const Act act = static_cast<Act>(value);
    const App::ActionRow& row = App::action_row(act);
    SCOPED_TRACE(value);
    EXPECT_EQ(row.act, act);
    ASSERT_NE(row.name, nullptr);
    EXPECT_NE(std::string(row.name), "");
    EXPECT_TRUE(names.insert(row.name).second) << "two actions are named " << row.name;
    EXPECT_NE(row.run, nullptr);
    // A right click leads to another action, which has its own row.
    if (act != Act::None) {
      EXPECT_NE(row.right_click, act);
    }
  }
  // Past the table: the row of None, which does nothing.
  EXPECT_EQ(App::action_row(static_cast<Act>(App::ACT_COUNT)).act, Act::None);
}

class ActionFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    I18n::instance().set_language("en");
    SettingsStore::instance().mutable_get() = Settings{};
    SettingsStore::instance().mutable_get().kept = {home.path("kept")};
    keep_list::set({});
    app.m_cats = realistic_model();
    app.m_cats.push_back(sample_detail_category());
    app.m_manual = sample_manual_items();
  }
  void TearDown() override { keep_list::set({}); }

  TempHome home;
  App app;
};

// A target whose action has no row would be exposed as "None:0" and named
// "None" to the end-to-end scripts, and do nothing when clicked.
TEST_F(ActionFrameTest, EveryTargetOfEveryScreenHasItsRow) {
  struct Screen {
    const char* label;
    std::function<void(App&)> open;
  };
  const Screen screens[] = {
      {"overview", [](App& a) { a.m_selection.clear(); }},
      {"category", [](App& a) { a.m_selection = a.m_cats.back().def.id; }},
      {"category with the pointer on a card",
       [](App& a) {
         a.m_selection = a.m_cats.back().def.id;
         a.m_hover_act = Act::ToggleItem;
         a.m_hover_index = 0;
       }},
      {"manual list", [](App& a) { a.m_selection = App::MANUAL_SELECTION; }},
      {"projects", [](App& a) { a.m_selection = App::PROJECTS_SELECTION; }},
      {"settings", [](App& a) { a.m_overlay = Overlay::Settings; }},
      {"language", [](App& a) { a.m_overlay = Overlay::Language; }},
      {"about", [](App& a) { a.m_overlay = Overlay::About; }},
      {"dialog",
       [](App& a) { a.show_dialog("Title", "Message", {{App::CMD_CANCEL, "Close", false, true}}); }},
  };
  std::set<Act> seen;
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.label);
    app.m_overlay = Overlay::None;
    screen.open(app);
    const Frame frame = render_frame(app);
    EXPECT_FALSE(frame.targets.empty());
    for (const App::HitTarget& t : frame.targets) {
      EXPECT_NE(t.act, Act::None);
      EXPECT_EQ(App::action_row(t.act).act, t.act) << "no row for action " << static_cast<int>(t.act);
      seen.insert(t.act);
    }
  }
  // The sweep reaches every area of the table.
  for (Act act : {Act::SelectCategory, Act::ToggleItem, Act::KeepItem, Act::OpenManualItem, Act::SettingsTheme,
                  Act::SettingsLang, Act::UnkeepFolder, Act::LinkWebsite, Act::DialogButton, Act::Clean})
    EXPECT_TRUE(seen.count(act)) << App::action_row(act).name;
}

TEST_F(ActionFrameTest, AClickThroughTheFrameOpensACategoryAndTicksAnEntry) {
  const int detail = static_cast<int>(app.m_cats.size()) - 1;
  ASSERT_TRUE(click(app, Act::SelectCategory, detail));
  EXPECT_EQ(app.m_selection, app.m_cats[detail].def.id);
  const bool was = app.m_cats[detail].items[1].selected;
  ASSERT_TRUE(click(app, Act::ToggleItem, 1));
  EXPECT_NE(app.m_cats[detail].items[1].selected, was);
}

TEST_F(ActionFrameTest, AClickOnAControlTheFrameDoesNotDrawFails) {
  // The overview has no entry cards; an overlay covers every control below it.
  const ::testing::AssertionResult on_overview = click(app, Act::ToggleItem, 0);
  EXPECT_FALSE(on_overview);
  EXPECT_NE(std::string(on_overview.message()).find("ToggleItem:0 is not drawn"), std::string::npos)
      << on_overview.message();
  app.m_overlay = Overlay::About;
  EXPECT_FALSE(click(app, Act::AppMenu));
  EXPECT_EQ(app.m_overlay, Overlay::About) << "nothing was clicked";
}

// The delete button with nothing selected: drawn faded, known by its
// identity and its flag, in any language.
TEST_F(ActionFrameTest, ADisabledControlTakesNoClickHoverOrFocusAndIsUnavailableToAScreenReader) {
  for (CatState& cat : app.m_cats)
    for (Item& item : cat.items) item.selected = false;
  for (const char* language : {"en", "de", "ar"}) {
    SCOPED_TRACE(language);
    app.m_a11y_listening = true;
    const Frame frame = render_frame(app, FrameSetup{1100, 720, language, false});
    const App::HitTarget* clean = frame.find(Act::Clean);
    ASSERT_NE(clean, nullptr);
    EXPECT_FALSE(clean->enabled);
    const double x = clean->rect.x + clean->rect.w / 2, y = clean->rect.y + clean->rect.h / 2;
    app.on_motion(x, y);
    EXPECT_FALSE(app.hovered(Act::Clean));
    for (const App::HitTarget& t : app.focus_order()) EXPECT_NE(t.act, Act::Clean);
    const std::vector<App::A11yNode> tree = app.accessible_tree();
    const auto node = std::find_if(tree.begin(), tree.end(), [](const App::A11yNode& n) { return n.act == Act::Clean; });
    ASSERT_NE(node, tree.end());
    EXPECT_EQ(node->role, App::A11yRole::PushButton);
    EXPECT_FALSE(node->sensitive);
    EXPECT_FALSE(node->focusable);
    EXPECT_EQ(node->name, tr("Delete permanently"));
    EXPECT_FALSE(click(app, Act::Clean));
    EXPECT_EQ(app.m_overlay, Overlay::None) << "no confirmation opened";
    app.m_mouse_x = app.m_mouse_y = -1;
  }
}

TEST_F(ActionFrameTest, TheBackdropIsNoControlAndAClickOnItClosesTheOverlay) {
  app.m_overlay = Overlay::About;
  app.m_a11y_listening = true;
  const Frame frame = render_frame(app);
  ASSERT_FALSE(frame.targets.empty());
  EXPECT_TRUE(App::is_backdrop(frame.targets.front()));
  const App::HitTarget* close = frame.find(Act::CloseOverlay, 0);
  ASSERT_NE(close, nullptr) << "the panel's own close button";
  EXPECT_FALSE(App::is_backdrop(*close));
  for (const App::HitTarget& t : app.focus_order()) EXPECT_FALSE(App::is_backdrop(t));
  const std::vector<App::A11yNode> tree = app.accessible_tree();
  ASSERT_EQ(tree.size(), 1u);
  for (const App::A11yNode& n : tree.front().children)
    EXPECT_FALSE(n.act == Act::CloseOverlay && n.index == App::BACKDROP_INDEX);
  const App::HitTarget backdrop = frame.targets.front();
  app.on_click(backdrop.rect.x + 2, backdrop.rect.y + 2, false);
  EXPECT_EQ(app.m_overlay, Overlay::None);
  EXPECT_FALSE(app.m_focus.key && app.m_focus.key->act == Act::CloseOverlay) << "the backdrop takes no focus";
}

}  // namespace
