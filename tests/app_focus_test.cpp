// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard focus on frames drawn offscreen: the order Tab walks in both
// directions and both writing directions, the focus following its target
// when the lists change or falling back to the nearest one, the arrows in
// the entry list and the sidebar, activation, the overlays taking and giving
// back the focus, and the ring painted where the focus is. Also what the
// accessibility tree of a frame holds.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app.h"
#include "i18n.h"
#include "offscreen.h"
#include "sample_model.h"
#include "settings.h"
#include "theme.h"

namespace {

using Act = App::Act;
using Key = App::TargetKey;
const GdkModifierType NO_MODS = GdkModifierType(0);

class FocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsStore::instance().mutable_get() = Settings{};
    app.m_cats = realistic_model();
  }
  Frame frame(const std::string& language = "en") { return render_frame(app, FrameSetup{1100, height, language, false}); }
  // A key, then the frame it asks for.
  Frame press(guint key, GdkModifierType mods = NO_MODS, const std::string& language = "en") {
    app.on_key(key, mods);
    return frame(language);
  }
  Key focus() const { return app.m_focus.key.value_or(Key{Act::None, -1}); }
  // Tab (step 1) or Shift+Tab (-1), then the frames the program asks for,
  // as a scroll shows with the next one.
  Key tab(int step, const std::string& language = "en") {
    if (step > 0)
      app.on_key(GDK_KEY_Tab, NO_MODS);
    else
      app.on_key(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    for (int i = 0; i < 20 && (i == 0 || app.m_focus.tab_pending || app.m_focus.reveal); ++i) frame(language);
    EXPECT_FALSE(app.m_focus.tab_pending);
    frame(language);
    return focus();
  }
  void show_category(CatState cat) {
    app.m_cats.push_back(std::move(cat));
    app.m_selection = app.m_cats.back().def.id;
  }
  int cat_index(const std::string& id) const {
    for (size_t i = 0; i < app.m_cats.size(); ++i)
      if (app.m_cats[i].def.id == id) return static_cast<int>(i);
    return -1;
  }

  App app;
  int height = 720;
};

int region(const RectF& r, bool rtl) {
  const double cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  if (cy < 46) return 0;
  if (cy > 1400 - 74) return 3;
  return (rtl ? cx > 1100 - 268 : cx < 268) ? 1 : 2;
}

// Tab from no focus walks every focusable target of the frame once, in
// reading order, and wraps; Shift+Tab walks the same stops backwards.
TEST_F(FocusTest, TabWalksEveryTargetInReadingOrderBothWaysAndBothDirections) {
  // Tall enough for the whole sidebar: every stop is a target of one frame.
  height = 1400;
  for (const std::string language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    const bool rtl = language == "ar";
    app.m_focus.key.reset();
    app.m_selection = app.m_cats[cat_index("gradleCaches")].def.id;
    Frame f = frame(language);
    std::set<std::pair<int, int>> expected;
    for (const App::HitTarget& t : f.targets)
      if (App::focusable(t.act)) expected.insert({static_cast<int>(t.act), t.index});
    ASSERT_GT(expected.size(), 10u);

    std::vector<App::HitTarget> forward;
    for (size_t i = 0; i < expected.size(); ++i) {
      press(GDK_KEY_Tab, NO_MODS, language);
      const App::HitTarget* t = app.focused_target();
      ASSERT_NE(t, nullptr);
      forward.push_back(*t);
    }
    std::set<std::pair<int, int>> visited;
    for (const App::HitTarget& t : forward) visited.insert({static_cast<int>(t.act), t.index});
    EXPECT_EQ(visited, expected);
    // Toolbar, sidebar, content, footer; within a row from the start edge.
    EXPECT_EQ(forward.front().act, Act::Rescan);
    EXPECT_EQ(forward.back().act, Act::Clean);
    for (size_t i = 1; i < forward.size(); ++i) {
      const RectF &a = forward[i - 1].rect, &b = forward[i].rect;
      ASSERT_LE(region(a, rtl), region(b, rtl)) << i;
      if (region(a, rtl) == region(b, rtl) && std::abs((a.y + a.h / 2) - (b.y + b.h / 2)) < 2) {
        EXPECT_TRUE(rtl ? a.x > b.x : a.x < b.x) << i;
      }
    }
    press(GDK_KEY_Tab, NO_MODS, language);
    EXPECT_EQ(focus(), (Key{forward.front().act, forward.front().index})) << "Tab wraps to the first stop";

    press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, language);
    for (size_t i = forward.size(); i-- > 0;) {
      EXPECT_EQ(focus(), (Key{forward[i].act, forward[i].index})) << i;
      press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, language);
    }
  }
}

// At the smallest window the sidebar and the overview hold more than they
// show. Tab still reaches every control of each, scrolling it into view,
// and leaves a view only after its last control; Shift+Tab walks back.
TEST_F(FocusTest, TabReachesEveryControlOfAScrolledViewAndShowsItWhole) {
  for (const std::string language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    app.m_scroll = app.m_sidebar_scroll = 0;
    std::set<std::pair<int, int>> every;
    height = 3000;
    for (const App::HitTarget& t : frame(language).targets)
      if (App::focusable(t.act)) every.insert({static_cast<int>(t.act), t.index});
    height = 720;
    const Frame small = frame(language);
    size_t shown = 0;
    for (const auto& key : every) shown += small.find(static_cast<Act>(key.first), key.second) != nullptr;
    ASSERT_LT(shown + 5, every.size()) << "the small window must hide some controls";

    const auto regions = {app.mirror(app.m_r_toolbar), app.mirror(app.m_r_sidebar), app.mirror(app.m_r_content),
                          app.mirror(app.m_r_footer)};
    for (const int step : {1, -1}) {
      SCOPED_TRACE(step > 0 ? "Tab" : "Shift+Tab");
      app.m_focus.key.reset();
      std::set<std::pair<int, int>> visited;
      std::optional<Key> first;
      for (size_t presses = 0; presses < 3 * every.size(); ++presses) {
        const Key now = tab(step, language);
        if (first && now == *first) break;
        if (!first) first = now;
        visited.insert({static_cast<int>(now.act), now.index});
        ASSERT_TRUE(app.m_focus.drawn.key == now);
        const RectF& whole = app.m_focus.drawn.whole;
        const bool inside = std::any_of(regions.begin(), regions.end(), [&](const RectF& r) {
          return whole.x >= r.x - 0.5 && whole.y >= r.y - 0.5 && whole.x + whole.w <= r.x + r.w + 0.5 &&
                 whole.y + whole.h <= r.y + r.h + 0.5;
        });
        EXPECT_TRUE(inside) << static_cast<int>(now.act) << ":" << now.index << " at " << whole.x << "," << whole.y
                            << " " << whole.w << "x" << whole.h;
      }
      EXPECT_EQ(visited, every);
    }
  }
}

// In a window held below its minimum height (tiling window managers may
// do so) the language chooser shows only part of its list; Tab walks every
// language, each scrolled into the chooser's view.
TEST_F(FocusTest, TabWalksEveryLanguageOfTheScrolledChooser) {
  height = 420;
  app.m_overlay = App::Overlay::Language;
  frame();
  const App::OverlayScroll& scroll = app.m_overlay_scroll;
  ASSERT_GT(scroll.height, scroll.view.h + 100) << "the chooser must scroll at this size";
  const RectF view = app.mirror(scroll.view);
  std::set<int> languages;
  for (int presses = 0; presses < 200; ++presses) {
    const Key now = tab(1);
    if (now.act != Act::SettingsLang) continue;
    if (!languages.insert(now.index).second) break;
    const RectF& whole = app.m_focus.drawn.whole;
    EXPECT_TRUE(whole.y >= view.y - 0.5 && whole.y + whole.h <= view.y + view.h + 0.5) << now.index;
  }
  EXPECT_EQ(languages.size(), I18n::instance().available().size() + 1) << "every language and Automatic";
}

// The focus ring's two lines outside the left edge of r, at its middle:
// the light one next to the edge, the dark one around it.
Frame::Pixel ring_light(const Frame& f, const RectF& r) {
  return f.pixel(static_cast<int>(r.x) - 1, static_cast<int>(r.y + r.h / 2));
}
Frame::Pixel ring_dark(const Frame& f, const RectF& r) {
  return f.pixel(static_cast<int>(r.x) - 3, static_cast<int>(r.y + r.h / 2));
}
bool ring_at(const Frame& f, const RectF& r) {
  return colour_distance(ring_light(f, r), "#FFFFFF") < 40 && colour_distance(ring_dark(f, r), "#111111") < 40;
}

std::string hex_of(Frame::Pixel p) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", p.r, p.g, p.b);
  return hex;
}

// Around the pink delete button and a plain one, in both themes, one of the
// ring's lines stands at least 3:1 against the button and one against what
// lies behind it.
TEST_F(FocusTest, TheRingStandsOutFromTheButtonAndFromWhatIsBehindIt) {
  app.m_cats[cat_index("gradleCaches")].items[0].selected = true;
  for (const bool dark : {false, true})
    for (const Act act : {Act::Clean, Act::About}) {
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(static_cast<int>(act)));
      app.m_focus.key = Key{act, 0};
      app.m_focus.ring = true;
      const Frame f = render_frame(app, FrameSetup{1100, 720, "en", dark});
      const App::HitTarget* target = f.find(act);
      ASSERT_NE(target, nullptr);
      const RectF& r = target->rect;
      const std::string light = hex_of(ring_light(f, r)), outer = hex_of(ring_dark(f, r));
      const std::string button = hex_of(f.pixel(static_cast<int>(r.x) + 4, static_cast<int>(r.y + r.h / 2)));
      const std::string behind = hex_of(f.pixel(static_cast<int>(r.x) - 8, static_cast<int>(r.y + r.h / 2)));
      EXPECT_GE(std::max(contrast_ratio(light, button), contrast_ratio(outer, button)), 3.0)
          << light << " " << outer << " on " << button;
      EXPECT_GE(std::max(contrast_ratio(light, behind), contrast_ratio(outer, behind)), 3.0)
          << light << " " << outer << " on " << behind;
      EXPECT_GE(contrast_ratio(light, outer), 3.0) << "the two lines themselves";
    }
}

TEST_F(FocusTest, FocusFollowsItsCategoryWhenTheSidebarReorders) {
  // The second category of a group; grown past the first, it moves up.
  int second = -1, first = -1;
  for (const App::VisibleGroup& group : app.visible_groups())
    if (group.categories.size() >= 2 && second < 0) {
      first = group.categories[0];
      second = group.categories[1];
    }
  ASSERT_GE(second, 0);
  const int gradle = second;
  app.m_focus.key = Key{Act::SelectCategory, gradle};
  app.m_focus.ring = true;
  Frame before = frame();
  const App::HitTarget* was = before.find(Act::SelectCategory, gradle);
  ASSERT_NE(was, nullptr);
  EXPECT_TRUE(ring_at(before, was->rect));

  // It grows past the first of its group.
  app.m_cats[gradle].items.push_back(sample_item("/home/u/.gradle/huge", app.m_cats[first].total_size() + 1));
  Frame after = frame();
  const App::HitTarget* now = after.find(Act::SelectCategory, gradle);
  ASSERT_NE(now, nullptr);
  ASSERT_LT(now->rect.y, was->rect.y) << "the sample must move the entry";
  EXPECT_EQ(focus(), (Key{Act::SelectCategory, gradle}));
  EXPECT_TRUE(ring_at(after, now->rect));
  EXPECT_FALSE(ring_at(after, was->rect));
}

TEST_F(FocusTest, FocusFallsBackToTheNearestTargetWhenItsOwnIsGone) {
  show_category(sample_detail_category());
  CatState& cat = app.m_cats.back();
  cat.items.resize(3);
  const int last = 2;
  app.m_focus.key = Key{Act::ToggleItem, last};
  Frame f = frame();
  const App::HitTarget* card = f.find(Act::ToggleItem, last);
  ASSERT_NE(card, nullptr);
  cat.items.pop_back();
  frame();
  EXPECT_EQ(focus(), (Key{Act::ToggleItem, last - 1})) << "the card above is the nearest";

  // A screen without entries: the nearest control, not nothing.
  app.m_selection.clear();
  frame();
  ASSERT_TRUE(app.m_focus.key.has_value());
  EXPECT_NE(app.focused_target(), nullptr);
}

TEST_F(FocusTest, ArrowsWalkTheEntriesAndScrollThemIntoView) {
  show_category(long_list_category(40));
  app.m_focus.key = Key{Act::ToggleItem, 0};
  frame();
  for (int i = 1; i <= 12; ++i) {
    Frame f = press(GDK_KEY_Down);
    ASSERT_EQ(focus(), (Key{Act::ToggleItem, i}));
    const App::HitTarget* card = f.find(Act::ToggleItem, i);
    ASSERT_NE(card, nullptr) << i;
    EXPECT_GE(card->rect.h, ITEM_H - 8) << "entry " << i << " shows whole";
  }
  EXPECT_GT(app.m_scroll, 0);
  press(GDK_KEY_Up);
  EXPECT_EQ(focus(), (Key{Act::ToggleItem, 11}));

  // Space ticks the focused entry, as a click does; Return again unticks it.
  const bool was = app.m_cats.back().items[11].selected;
  press(GDK_KEY_space);
  EXPECT_NE(app.m_cats.back().items[11].selected, was);
  press(GDK_KEY_Return);
  EXPECT_EQ(app.m_cats.back().items[11].selected, was);

  // Tab onto a card the list shows only in part scrolls it in as well.
  app.m_focus.key = Key{Act::SelectNone, 0};
  app.m_scroll = ITEM_H / 2;
  Frame half = frame();
  ASSERT_NE(half.find(Act::ToggleItem, 0), nullptr);
  ASSERT_LT(half.find(Act::ToggleItem, 0)->rect.h, ITEM_H - 8);
  press(GDK_KEY_Tab);  // Open folder
  Frame whole = press(GDK_KEY_Tab);
  ASSERT_EQ(focus(), (Key{Act::ToggleItem, 0}));
  EXPECT_EQ(app.m_scroll, 0);
  EXPECT_GE(whole.find(Act::ToggleItem, 0)->rect.h, ITEM_H - 8);
}

TEST_F(FocusTest, ArrowsWalkTheManualListToo) {
  std::vector<Item> manual;
  for (int i = 0; i < 20; ++i) manual.push_back(sample_item("/srv/left/" + std::to_string(i), 1000));
  app.m_manual = manual;
  app.m_selection = App::MANUAL_SELECTION;
  app.m_focus.key = Key{Act::OpenManualItem, 0};
  frame();
  for (int i = 1; i < 20; ++i) {
    Frame f = press(GDK_KEY_Down);
    ASSERT_EQ(focus(), (Key{Act::OpenManualItem, i}));
    ASSERT_NE(f.find(Act::OpenManualItem, i), nullptr) << "the button of entry " << i << " is in view";
  }
  EXPECT_GT(app.m_scroll, 0);
}

TEST_F(FocusTest, ArrowsWalkTheSidebarPastWhatIsScrolledAway) {
  app.m_focus.key = Key{Act::SelectOverview, 0};
  frame();
  std::vector<Key> seen{focus()};
  for (int i = 0; i < 40; ++i) {
    press(GDK_KEY_Down);
    frame();  // the frame a scrolled sidebar asks for
    if (focus() == seen.back()) break;
    seen.push_back(focus());
  }
  // The overview and every category of the sample, each once, in order.
  EXPECT_EQ(seen.size(), app.m_cats.size() + 1);
  EXPECT_GT(app.m_sidebar_scroll, 0);
  const App::HitTarget* last = app.focused_target();
  ASSERT_NE(last, nullptr);
  EXPECT_GE(last->rect.h, ROW_H - 0.5) << "the last entry shows whole";
  // Without a focus in a list, the arrows scroll the content as before.
  app.m_focus.key.reset();
  show_category(long_list_category(40));
  frame();
  press(GDK_KEY_Down);
  EXPECT_EQ(app.m_scroll, 60);
}

TEST_F(FocusTest, OverlaysTakeTheFocusAndGiveItBack) {
  show_category(sample_detail_category());
  app.m_focus.key = Key{Act::ToggleItem, 0};
  app.m_focus.ring = true;
  frame();
  app.show_dialog("Delete permanently?", "Gone for good.",
                  {{App::CMD_CLEAN_CONFIRM, "Delete permanently", true, false}, {App::CMD_CANCEL, "Cancel", false, true}});
  frame();
  EXPECT_EQ(focus(), (Key{Act::DialogButton, App::CMD_CANCEL})) << "a dialog starts on its safe button";
  press(GDK_KEY_Tab);
  EXPECT_EQ(focus(), (Key{Act::DialogButton, App::CMD_CLEAN_CONFIRM})) << "only the dialog's buttons are stops";
  // Return on the focused button closes the dialog; a second Return before
  // the next frame finds no stale button to press again.
  app.m_dialog_buttons[0].id = App::CMD_CANCEL + 7;  // a command that does nothing
  app.m_focus.key = Key{Act::DialogButton, App::CMD_CANCEL + 7};
  frame();
  app.on_key(GDK_KEY_Return, NO_MODS);
  ASSERT_EQ(app.m_overlay, App::Overlay::None);
  app.show_dialog("Again", "?", {{App::CMD_CANCEL, "Cancel", false, true}});
  app.on_key(GDK_KEY_Return, NO_MODS);
  EXPECT_EQ(app.m_overlay, App::Overlay::Dialog) << "a Return before the dialog is drawn presses nothing";
  frame();
  press(GDK_KEY_Return);
  EXPECT_EQ(app.m_overlay, App::Overlay::None) << "once drawn, Return presses its Cancel";
  app.show_dialog("Delete permanently?", "Gone for good.",
                  {{App::CMD_CLEAN_CONFIRM, "Delete permanently", true, false}, {App::CMD_CANCEL, "Cancel", false, true}});
  frame();
  press(GDK_KEY_Tab);
  press(GDK_KEY_Tab);
  EXPECT_EQ(focus(), (Key{Act::DialogButton, App::CMD_CANCEL}));
  press(GDK_KEY_Escape);
  EXPECT_EQ(app.m_overlay, App::Overlay::None);
  EXPECT_EQ(focus(), (Key{Act::ToggleItem, 0})) << "closing gives the focus back";

  // Settings, then the language chooser and back: the chooser's field.
  app.m_focus.key = Key{Act::AppMenu, 0};
  press(GDK_KEY_Return);
  ASSERT_EQ(app.m_overlay, App::Overlay::Settings);
  app.m_focus.key = Key{Act::OpenLanguage, 0};
  press(GDK_KEY_Return);
  ASSERT_EQ(app.m_overlay, App::Overlay::Language);
  ASSERT_TRUE(app.focused_target());
  EXPECT_EQ(app.focused_target()->act, Act::SettingsLang);
  press(GDK_KEY_Escape);
  EXPECT_EQ(focus(), (Key{Act::OpenLanguage, 0}));
  press(GDK_KEY_Escape);
  EXPECT_EQ(focus(), (Key{Act::AppMenu, 0}));
}

TEST_F(FocusTest, TabLeavesTheCommandFieldCommittedAndTheFieldKeepsItsKeys) {
  app.m_overlay = App::Overlay::Settings;
  frame();
  app.m_focus.key = Key{Act::EditFileManager, 0};
  press(GDK_KEY_Return);
  ASSERT_TRUE(app.m_fm_editing);
  press(GDK_KEY_space);  // typed, not an activation
  press(GDK_KEY_a);
  EXPECT_EQ(app.m_fm_text, " a");
  press(GDK_KEY_Tab);
  EXPECT_FALSE(app.m_fm_editing);
  EXPECT_EQ(app.m_fm_text, "a");
  EXPECT_NE(focus(), (Key{Act::EditFileManager, 0}));
}

TEST_F(FocusTest, AClickHidesTheRingAndTabGoesOnFromTheClickedTarget) {
  Frame f = frame();
  const App::HitTarget* about = f.find(Act::About);
  ASSERT_NE(about, nullptr);
  app.m_focus.ring = true;
  app.on_click(about->rect.x + 2, about->rect.y + 2, false);
  EXPECT_FALSE(app.m_focus.ring);
  EXPECT_EQ(focus(), (Key{Act::About, 0}));
  app.on_key(GDK_KEY_Escape, NO_MODS);
  frame();
  press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_EQ(focus(), (Key{Act::AppMenu, 0}));
  EXPECT_TRUE(app.m_focus.ring);
}

const App::A11yNode* node_of(const std::vector<App::A11yNode>& nodes, Act act, int index) {
  for (const App::A11yNode& n : nodes)
    if (n.act == act && n.index == index && n.role != App::A11yRole::Label) return &n;
  return nullptr;
}

TEST_F(FocusTest, TheTreeNamesEveryControlAsPaintedAndTheTextsAsLabels) {
  app.m_a11y_listening = true;
  show_category(sample_detail_category());
  CatState& cat = app.m_cats.back();
  cat.items[0].selected = true;
  frame();
  const std::vector<App::A11yNode> tree = app.accessible_tree();
  // The status line stays empty until something happens.
  for (const App::A11yNode& n : tree) {
    if (n.role == App::A11yRole::Status) continue;
    EXPECT_FALSE(n.name.empty()) << static_cast<int>(n.act) << ":" << n.index;
  }
  const App::A11yNode* first = node_of(tree, Act::ToggleItem, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->role, App::A11yRole::CheckBox);
  EXPECT_EQ(first->name, cat.items[0].name);
  EXPECT_TRUE(first->checked);
  EXPECT_NE(first->description.find(cat.items[0].path), std::string::npos);
  const App::A11yNode* second = node_of(tree, Act::ToggleItem, 3);  // android-31, not ticked
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->checked);
  const App::A11yNode* tab = node_of(tree, Act::SelectCategory, static_cast<int>(app.m_cats.size()) - 1);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->role, App::A11yRole::PageTab);
  EXPECT_TRUE(tab->selected);
  const App::A11yNode* clean = node_of(tree, Act::Clean, 0);
  ASSERT_NE(clean, nullptr);
  EXPECT_EQ(clean->name, "Delete permanently");
  const auto labelled = [&](const std::string& text) {
    return std::any_of(tree.begin(), tree.end(),
                       [&](const App::A11yNode& n) { return n.role == App::A11yRole::Label && n.name == text; });
  };
  EXPECT_TRUE(labelled("TO BE FREED"));
  EXPECT_TRUE(labelled(tr(cat.def.title.c_str()))) << "the screen's heading";
  for (const App::A11yNode& n : tree)
    if (n.role == App::A11yRole::Label) {
      EXPECT_NE(n.name, cat.items[0].name) << n.rect.x << "," << n.rect.y;
    }

  // An overlay: one dialog with its buttons, nothing of the screen below.
  app.show_dialog("Title", "Message", {{App::CMD_CANCEL, "Cancel", false, true}});
  frame();
  const std::vector<App::A11yNode> overlay = app.accessible_tree();
  ASSERT_EQ(overlay.size(), 1u);
  EXPECT_EQ(overlay[0].role, App::A11yRole::Dialog);
  EXPECT_EQ(overlay[0].name, "Title");
  EXPECT_EQ(overlay[0].description, "Message");
  ASSERT_EQ(overlay[0].children.size(), 1u);
  EXPECT_EQ(overlay[0].children[0].name, "Cancel");
}

}  // namespace
