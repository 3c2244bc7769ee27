// SPDX-License-Identifier: GPL-3.0-or-later
// One whole frame drawn offscreen: the four regions, the toolbar, sidebar
// and footer targets at their places and mirrored in a right-to-left
// language, the delete button only with a selection, the published sidebar
// height, and the window background in both palettes.
#include <gtest/gtest.h>

#include "app.h"
#include "format.h"
#include "i18n.h"
#include "offscreen.h"
#include "sample_model.h"

namespace {

using Act = App::Act;

void expect_rect(const RectF& r, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(r.x, x);
  EXPECT_FLOAT_EQ(r.y, y);
  EXPECT_FLOAT_EQ(r.w, w);
  EXPECT_FLOAT_EQ(r.h, h);
}

TEST(AppLayout, RegionsFollowTheWindowSize) {
  struct Case {
    const char* label;
    int width, height;
    float sidebar_w, middle_h;
  } cases[] = {
      {"default size", 1100, 720, 268, 600},
      {"600 wide: a third for the sidebar", 600, 720, 204, 600},
      {"789 wide: the sidebar reaches its widest", 789, 720, 268, 600},
      {"below 120 high: no middle", 800, 100, 268, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    App app;
    app.m_cats = realistic_model();
    const Frame frame = render_frame(app, {c.width, c.height});
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    expect_rect(app.m_r_toolbar, 0, 0, w, 46);
    expect_rect(app.m_r_footer, 0, h - 74, w, 74);
    EXPECT_NEAR(app.m_r_sidebar.w, c.sidebar_w, 0.01);
    EXPECT_FLOAT_EQ(app.m_r_sidebar.h, c.middle_h);
    EXPECT_FLOAT_EQ(app.m_r_content.x, app.m_r_sidebar.w);
    EXPECT_NEAR(app.m_r_content.w, w - c.sidebar_w, 0.01);
    EXPECT_FLOAT_EQ(app.m_r_content.y, 46);
    // Toolbar and footer are there whatever the height; the middle only with room.
    EXPECT_NE(frame.find(Act::About), nullptr);
    EXPECT_EQ(frame.find(Act::SelectOverview) != nullptr, c.middle_h > 0);
    EXPECT_EQ(frame.find(Act::LegendEntry) != nullptr, c.middle_h > 0);
  }
}

TEST(AppLayout, ToolbarButtonsLineUpFromTheEndEdge) {
  App app;
  const Frame frame = render_frame(app);
  const App::HitTarget* about = frame.find(Act::About);
  const App::HitTarget* settings = frame.find(Act::AppMenu);
  const App::HitTarget* rescan = frame.find(Act::Rescan);
  ASSERT_TRUE(about && settings && rescan);
  EXPECT_NEAR(about->rect.x + about->rect.w, 1100 - 13.2, 0.01);
  EXPECT_NEAR(settings->rect.x + settings->rect.w, about->rect.x - 8, 0.01);
  EXPECT_NEAR(rescan->rect.x + rescan->rect.w, settings->rect.x - 8, 0.01);
  for (const App::HitTarget* t : {about, settings, rescan}) {
    EXPECT_FLOAT_EQ(t->rect.y, 8);
    EXPECT_FLOAT_EQ(t->rect.h, 30);
  }
  EXPECT_EQ(frame.find(Act::CancelScan), nullptr);
}

TEST(AppLayout, TheScanButtonCancelsWhileAScanOrACleanRuns) {
  for (bool cleaning : {false, true}) {
    SCOPED_TRACE(cleaning ? "clean" : "scan");
    App app;
    (cleaning ? app.m_cleaning : app.m_scanning) = true;
    const Frame frame = render_frame(app);
    EXPECT_NE(frame.find(Act::CancelScan), nullptr) << "faded during a clean, but still registered";
    EXPECT_EQ(frame.find(Act::Rescan), nullptr);
  }
}

TEST(AppLayout, RightToLeftMirrorsTheChrome) {
  App ltr_app, rtl_app;
  ltr_app.m_cats = rtl_app.m_cats = realistic_model();
  const Frame ltr = render_frame(ltr_app, {1100, 720, "en"});
  const Frame rtl = render_frame(rtl_app, {1100, 720, "ar"});
  EXPECT_TRUE(rtl_app.m_rtl);
  EXPECT_FALSE(ltr_app.m_rtl);

  // The sidebar's entries at the right edge, the overview entry first.
  const App::HitTarget* overview = rtl.find(Act::SelectOverview);
  ASSERT_NE(overview, nullptr);
  expect_rect(overview->rect, 1100 - 8 - 248, 54, 248, 46);
  expect_rect(ltr.find(Act::SelectOverview)->rect, 8, 54, 248, 46);
  for (const App::HitTarget& t : rtl.targets) {
    if (t.act == Act::SelectCategory) {
      EXPECT_GE(t.rect.x, 1100 - 268);
    }
  }

  // Toolbar buttons start from the left edge.
  const App::HitTarget* about = rtl.find(Act::About);
  ASSERT_NE(about, nullptr);
  EXPECT_NEAR(about->rect.x, 13.2, 0.01);
  // The footer's delete button sits at the left.
  const App::HitTarget* clean = rtl.find(Act::Clean);
  ASSERT_NE(clean, nullptr);
  EXPECT_NEAR(clean->rect.x, 22, 0.01);
  EXPECT_NEAR(ltr.find(Act::Clean)->rect.x + ltr.find(Act::Clean)->rect.w, 1100 - 22, 0.01);

  // The sidebar's edge line is on its inner side: left of the sidebar in
  // right-to-left, right of it otherwise.
  const Palette light = Palette::light();
  EXPECT_LT(colour_distance(rtl.pixel(1100 - 268, 400), light.divider), 4);
  EXPECT_LT(colour_distance(ltr.pixel(267, 400), light.divider), 4);
}

TEST(AppLayout, TheDeleteButtonAnswersOnlyWithASelection) {
  App app;
  app.m_cats = realistic_model();
  Frame frame = render_frame(app);
  const App::HitTarget* clean = frame.find(Act::Clean);
  ASSERT_NE(clean, nullptr);
  EXPECT_FLOAT_EQ(clean->rect.y, 646 + (74 - 36) / 2.0f);
  EXPECT_FLOAT_EQ(clean->rect.h, 36);

  for (CatState& cat : app.m_cats)
    for (Item& item : cat.items) item.selected = false;
  frame = render_frame(app);
  // Drawn faded, it takes no click.
  clean = frame.find(Act::Clean);
  ASSERT_NE(clean, nullptr);
  EXPECT_FALSE(clean->enabled);
  EXPECT_EQ(app.target_at(clean->rect.x + clean->rect.w / 2, clean->rect.y + clean->rect.h / 2).act, Act::None);
}

TEST(AppLayout, SidebarPublishesItsFullHeightAndRegistersOnlyVisibleRows) {
  App app;
  app.m_cats = realistic_model();
  app.m_manual.push_back(sample_item("/home/dev/locked", 10));
  render_frame(app);
  double expected = 8 + 50 + 50;  // overview and manual entries
  {
    std::lock_guard<std::mutex> lock(app.m_mutex);
    for (const App::VisibleGroup& g : app.visible_groups()) expected += 26 + 46.0 * g.categories.size() + 6;
  }
  expected += 10;
  EXPECT_DOUBLE_EQ(app.m_sidebar_height, expected);
  EXPECT_GT(app.m_sidebar_height, app.m_r_sidebar.h) << "the sample is long enough to scroll";

  app.m_sidebar_scroll = app.m_sidebar_height - app.m_r_sidebar.h;
  const Frame scrolled = render_frame(app);
  EXPECT_DOUBLE_EQ(app.m_sidebar_height, expected) << "scrolling does not change the height";
  EXPECT_EQ(scrolled.find(Act::SelectOverview), nullptr) << "scrolled out of sight";
  int rows = 0;
  for (const App::HitTarget& t : scrolled.targets) {
    if (t.act != Act::SelectCategory) continue;
    ++rows;
    EXPECT_GE(t.rect.y, app.m_r_sidebar.y);
    EXPECT_LE(t.rect.y + t.rect.h, app.m_r_sidebar.y + app.m_r_sidebar.h);
  }
  EXPECT_GT(rows, 5);
  EXPECT_LT(rows, static_cast<int>(app.m_cats.size()));
}

TEST(AppLayout, SidebarRowsCarryTheirCategoryIndex) {
  App app;
  app.m_cats = realistic_model();
  const Frame frame = render_frame(app);
  // Android holds the largest category, System images, index 0 in the model.
  const App::HitTarget* images = frame.find(Act::SelectCategory, 0);
  ASSERT_NE(images, nullptr);
  int categories = 0;
  for (const App::HitTarget& t : frame.targets)
    if (t.act == Act::SelectCategory) ++categories;
  EXPECT_GT(categories, 8);
}

TEST(AppLayout, WindowBackgroundFollowsThePalette) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    App app;
    const Frame frame = render_frame(app, {1100, 720, "en", dark});
    const Palette palette = Palette::for_theme(dark);
    // Beside the empty-state picture, inside the content region.
    EXPECT_EQ(colour_distance(frame.pixel(300, 80), palette.window), 0);
    EXPECT_EQ(colour_distance(frame.pixel(100, 30), palette.bar), 0) << "the toolbar";
    EXPECT_EQ(colour_distance(frame.pixel(300, 46), palette.divider), 0) << "the toolbar's hairline";
  }
}

TEST(AppLayout, ScrollIndicatorShowsOnlyWhenTheContentIsTaller) {
  App app;
  app.m_cats = realistic_model();
  Frame frame = render_frame(app);
  ASSERT_GT(app.m_content_height, app.m_r_content.h);
  const Palette light = Palette::light();
  // The thumb at the top of its track, 8 pixels from the end edge.
  EXPECT_GT(colour_distance(frame.pixel(1100 - 6, 46 + 10), light.window), 10);
  App empty;
  frame = render_frame(empty);
  EXPECT_EQ(colour_distance(frame.pixel(1100 - 6, 46 + 10), light.window), 0);
}

}  // namespace

namespace {

// No ink in the columns just before x, over the rows of an entry.
bool clear_before(const Frame& frame, int x, int top, int bottom, const std::string& background) {
  for (int cx = x - 5; cx < x; ++cx)
    for (int y = top; y < bottom; ++y)
      if (colour_distance(frame.pixel(cx, y), background) > 40) return false;
  return true;
}

TEST(AppLayout, SidebarTextsStopShortOfTheirBadges) {
  App app;
  std::vector<Item> items;
  for (int i = 0; i < 1200; ++i) items.push_back(sample_item("/p/" + std::to_string(i), 10, Safe, true));
  app.m_cats.push_back(sample_category("long", Projects,
                                       "A category title far too long for any sidebar, and then some more words",
                                       Folder, items));
  for (int i = 0; i < 1500; ++i) app.m_manual.push_back(sample_item("/m/" + std::to_string(i), 10));
  for (const char* language : {"en", "fi", "ru"}) {
    SCOPED_TRACE(language);
    const Frame frame = render_frame(app, {1100, 720, language});
    const Palette light = Palette::light();
    // Both badges: "1,200" and "1,500" in a pill ending 8 pixels before the
    // entry's end (8 + 248); the texts end at least 6 pixels before the pill.
    for (const auto& [act, count] : {std::pair{Act::SelectCategory, 1200}, std::pair{Act::SelectManual, 1500}}) {
      const App::HitTarget* row = frame.find(act);
      ASSERT_NE(row, nullptr);
      const int top = static_cast<int>(row->rect.y), bottom = static_cast<int>(row->rect.y + row->rect.h);
      const double badge_w = app.measure_text(fmt::count(count), App::Font::CaptionBold) + 12;
      const int badge_x = static_cast<int>(8 + 248 - badge_w - 8);
      EXPECT_GT(colour_distance(frame.pixel(badge_x + 3, top + 23), light.bar), 40) << "the badge is there";
      EXPECT_TRUE(clear_before(frame, badge_x - 1, top + 4, bottom - 4, light.bar));
      EXPECT_FALSE(clear_before(frame, 60, top + 4, bottom - 4, light.bar)) << "and the title too";
    }
  }
}

// The footer's status line: a clean's freed size in the success colour, a
// refused deletion in the danger colour, in both palettes.
TEST(AppLayout, FooterStatusIsColouredByOutcome) {
  struct Case {
    bool failed, dark;
    const char* colour;
    const char* other;
  } cases[] = {
      {false, false, "#1E8E3E", "#C4342A"},
      {true, false, "#C4342A", "#1E8E3E"},
      {false, true, "#4CD964", "#FF6B60"},
      {true, true, "#FF6B60", "#4CD964"},
  };
  for (const Case& c : cases) {
    App app;
    app.m_cats = realistic_model();
    app.m_status_message = "MMMMMMMMMMMM";
    app.m_status_failed = c.failed;
    const Frame frame = render_frame(app, {1100, 720, "en", c.dark});
    int in_colour = 0, in_other = 0;
    // The second line of the footer's text column: (tx, fy + 38, 340, 18).
    for (int y = 720 - 74 + 38; y < 720 - 74 + 56; ++y)
      for (int x = 230; x < 400; ++x) {
        if (colour_distance(frame.pixel(x, y), c.colour) < 40) ++in_colour;
        if (colour_distance(frame.pixel(x, y), c.other) < 40) ++in_other;
      }
    EXPECT_GT(in_colour, 20) << "failed " << c.failed << " dark " << c.dark;
    EXPECT_EQ(in_other, 0) << "failed " << c.failed << " dark " << c.dark;
  }
}

}  // namespace
