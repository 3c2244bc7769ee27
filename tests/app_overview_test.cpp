// SPDX-License-Identifier: GPL-3.0-or-later
// The overview drawn offscreen: where its cards sit, the content height it
// publishes, which categories are ranked, the legend's percentages and
// highlight, the hero card's gradient, the waiting and empty pictures, and
// that a frame drawn from the text cache is the frame drawn without it.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app.h"
#include "offscreen.h"
#include "sample_model.h"

namespace {

using Act = App::Act;

int count_targets(const Frame& frame, Act act) {
  int n = 0;
  for (const App::HitTarget& t : frame.targets)
    if (t.act == act) ++n;
  return n;
}

TEST(AppOverview, CardsStackInOneColumnAndPublishTheirHeight) {
  App app;
  app.m_cats = realistic_model();
  // Tall enough for the first ranked row to show: rows below the content
  // take no clicks.
  const FrameSetup tall{1100, 1100};
  const Frame frame = render_frame(app, tall);
  // 11 groups hold something: the donut card is 11 × 26 + 74 high.
  const double donut_h = 11 * 26 + 74;
  const double ranking_h = 8 * 52 + 64;
  // Below the hero card the "Older than…" row, 34 high, for every category.
  const double older_h = 34 + 20;
  EXPECT_DOUBLE_EQ(app.m_content_height, 22 + 128 + 20 + older_h + donut_h + 20 + ranking_h + 22);
  const App::HitTarget* older = frame.find(Act::OlderThan, -1);
  ASSERT_NE(older, nullptr);
  EXPECT_FLOAT_EQ(older->rect.y, 46 + 22 + 128 + 20 + 2);
  EXPECT_FLOAT_EQ(older->rect.x + older->rect.w, 1100 - 22 - 6);

  // The first ranked row: card at x 268 + 22, rows inset by 12, first at
  // 46 + 22 + 128 + 20 + the older row + donut + 20 + 46.
  const App::HitTarget* first = frame.find(Act::TopConsumer, 0);
  ASSERT_NE(first, nullptr) << "System images is the largest";
  EXPECT_FLOAT_EQ(first->rect.x, 268 + 22 + 12);
  EXPECT_FLOAT_EQ(first->rect.y, static_cast<float>(46 + 22 + 128 + 20 + older_h + donut_h + 20 + 46));
  EXPECT_FLOAT_EQ(first->rect.w, 1100 - 268 - 44 - 6 - 24);
  EXPECT_FLOAT_EQ(first->rect.h, 48);

  // Scrolling moves every card up but keeps the published height.
  app.m_scroll = 50;
  const Frame scrolled = render_frame(app, tall);
  EXPECT_DOUBLE_EQ(app.m_content_height, 22 + 128 + 20 + older_h + donut_h + 20 + ranking_h + 22);
  ASSERT_NE(scrolled.find(Act::TopConsumer, 0), nullptr);
  EXPECT_FLOAT_EQ(scrolled.find(Act::TopConsumer, 0)->rect.y, first->rect.y - 50);

  // In the smallest window, scrolled past the "Older than…" row, the rows
  // below the fold are not registered, and the last one shown is cut at the
  // footer.
  app.m_scroll = older_h;
  const Frame small = render_frame(app);
  const App::HitTarget* last = nullptr;
  for (const App::HitTarget& t : small.targets)
    if (t.act == Act::TopConsumer) last = &t;
  ASSERT_NE(last, nullptr);
  EXPECT_FLOAT_EQ(last->rect.y + last->rect.h, 720 - 74);
  EXPECT_LT(count_targets(small, Act::TopConsumer), 8);
}

TEST(AppOverview, OnlyTheEightLargestCategoriesAreRanked) {
  App app;
  for (int i = 0; i < 9; ++i)
    app.m_cats.push_back(sample_category("c" + std::to_string(i), static_cast<GroupKind>(i), "Title", Box,
                                         {sample_item("/x/" + std::to_string(i), (i + 1) * 1000)}));
  // A category whose entries are all unmeasured or empty is not ranked.
  app.m_cats.push_back(sample_category("empty", Logs, "Title", Box, {sample_item("/y", -1), sample_item("/z", 0)}));
  const Frame frame = render_frame(app, {1100, 1400});  // every ranked row in view
  EXPECT_EQ(count_targets(frame, Act::TopConsumer), 8);
  EXPECT_EQ(frame.find(Act::TopConsumer, 0), nullptr) << "the smallest of nine";
  EXPECT_EQ(frame.find(Act::TopConsumer, 9), nullptr);
  for (int i = 1; i < 9; ++i) EXPECT_NE(frame.find(Act::TopConsumer, i), nullptr) << i;
  // Largest first.
  EXPECT_LT(frame.find(Act::TopConsumer, 8)->rect.y, frame.find(Act::TopConsumer, 7)->rect.y);
  // Nine groups with sizes, one legend entry each; the empty Logs has none.
  EXPECT_EQ(count_targets(frame, Act::LegendEntry), 9);
  EXPECT_EQ(frame.find(Act::LegendEntry, Logs), nullptr);
}

TEST(AppOverview, RankingKeepsTheLargestFirst) {
  struct Case {
    const char* label;
    std::vector<int64_t> totals;
    size_t limit;
    std::vector<int> expected;
  } cases[] = {
      {"none", {}, 8, {}},
      {"zeros are left out", {0, 5, 0, 7}, 8, {3, 1}},
      {"cut at the limit", {1, 2, 3, 4}, 2, {3, 2}},
      {"equal sizes keep model order", {5, 5, 9}, 8, {2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ranked_categories(c.totals, c.limit), c.expected);
  }
}

TEST(AppOverview, LegendPercentagesRoundHalfAwayFromZero) {
  struct Case {
    int64_t size, total;
    int expected;
  } cases[] = {
      {1, 200, 1},  // 0.5
      {1, 201, 0},  // 0.497
      {1, 3, 33},   {2, 3, 67}, {5, 1000, 1}, {4, 1000, 0},
      {7, 7, 100},  {0, 10, 0}, {3, 0, 0},
      {int64_t{1} << 50, int64_t{1} << 51, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " of " + std::to_string(c.total));
    EXPECT_EQ(legend_percent(c.size, c.total), c.expected);
  }
}

// A point on the donut ring at an angle from twelve o'clock, clockwise.
Frame::Pixel ring_pixel(const Frame& frame, double cx, double cy, double angle) {
  const double r = (110 + 63.8) / 2;
  const double a = -M_PI / 2 + angle;
  return frame.pixel(static_cast<int>(cx + r * std::cos(a)), static_cast<int>(cy + r * std::sin(a)));
}

TEST(AppOverview, HighlightingALegendEntryDimsTheOtherSlices) {
  App app;
  app.m_cats = realistic_model();
  const double cx = 268 + 22 + 24 + 110;
  const double cy = 46 + 22 + 128 + 20 + 34 + 20 + (11 * 26 + 74) / 2.0;
  const Palette light = Palette::light();
  // The largest slice, Android, starts at twelve o'clock.
  const Frame plain = render_frame(app);
  EXPECT_LT(colour_distance(ring_pixel(plain, cx, cy, 0.3), catalog::group_color(Android)), 6);

  app.m_highlight_group = Java;
  const Frame java = render_frame(app);
  EXPECT_LT(colour_distance(ring_pixel(java, cx, cy, 0.3), mix_hex(catalog::group_color(Android), light.bar, 0.3)),
            6)
      << "dimmed to 30 %";
  // Java & Gradle, second largest, follows Android's 34 %: just after 0.34 of the turn, clear of its label.
  EXPECT_LT(colour_distance(ring_pixel(java, cx, cy, 2 * M_PI * 0.37), catalog::group_color(Java)), 6)
      << "the highlighted group stays opaque";
  // Its legend row is tinted.
  const App::HitTarget* row = java.find(Act::LegendEntry, Java);
  ASSERT_NE(row, nullptr);
  EXPECT_LT(colour_distance(java.pixel(static_cast<int>(row->rect.x + row->rect.w / 2), static_cast<int>(row->rect.y + 3)),
                            mix_hex(catalog::group_color(Java), light.bar, 0.16)),
            6);
}

TEST(AppOverview, HeroCardRunsAlongTheBrandGradient) {
  App app;
  app.m_cats = realistic_model();
  const Frame frame = render_frame(app);
  const int x = 268 + 22, y = 46 + 22, w = 1100 - 268 - 50;
  EXPECT_LT(colour_distance(frame.pixel(x + 6, y + 64), Palette::light().brand_from), 8);
  EXPECT_LT(colour_distance(frame.pixel(x + w - 6, y + 64), Palette::light().brand_to), 8);
}

// The ring of the full-size chart: 110 outside, 63.8 inside (46 wide); a
// caption label is about 50 x 19 with its margin.
TEST(AppOverview, SliceLabelsGoOnlyWhereTheyFitInsideTheirSlice) {
  constexpr double inner = 63.8, outer = 110, top = -M_PI / 2;
  struct Case {
    const char* label;
    double share;  // of the turn, starting at twelve o'clock
    double w, h;
    bool fits;
  } cases[] = {
      {"a tiny slice", 0.01, 40, 19, false},
      {"a slice narrower than the label is tall", 0.035, 30, 19, false},
      {"a mid slice", 0.12, 40, 19, true},
      {"a dominant slice", 0.8, 50, 19, true},
      {"a label longer than the ring is wide, in a quarter from three o'clock", 0.25, 60, 19, true},
      {"a label wider than the ring in every direction", 0.5, 100, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const double a0 = top, a1 = top + c.share * 2 * M_PI;
    const std::optional<double> at = slice_label_angle(a0, a1, inner, outer, c.w, c.h);
    ASSERT_EQ(at.has_value(), c.fits);
    if (!at) continue;
    // Where it goes, the whole box is inside: corners and edge midpoints.
    const double r = (inner + outer) / 2, x = r * std::cos(*at), y = r * std::sin(*at);
    for (const double dx : {-c.w / 2, 0.0, c.w / 2})
      for (const double dy : {-c.h / 2, 0.0, c.h / 2}) {
        if (dx == 0 && dy == 0) continue;
        const double px = x + dx, py = y + dy, d = std::hypot(px, py);
        EXPECT_GE(d, inner);
        EXPECT_LE(d, outer);
        double a = std::atan2(py, px) - a0;
        a -= 2 * M_PI * std::floor(a / (2 * M_PI));
        EXPECT_LE(a, a1 - a0);
      }
  }
  // Radially along three o'clock the ring is 46 wide: a 60-pixel label
  // does not fit there but above or below it in the same slice.
  EXPECT_FALSE(fits_in_slice(-0.3, 0.3, inner, outer, (inner + outer) / 2, 0, 60, 19));
  EXPECT_TRUE(fits_in_slice(-0.3, 0.3, inner, outer, (inner + outer) / 2, 0, 40, 19));
  // The hole is not convex: a box whose corners lie on the ring but whose
  // inner edge crosses the hole does not fit.
  EXPECT_FALSE(fits_in_slice(-M_PI, 0, inner, outer, 0, -70, 140, 20));
}

// Labels read on their slice (3:1 at least, dark or light by the slice's
// colour) and give way to the legend elsewhere; in highlight mode the
// centre names the highlighted group and the dimmed slices lose theirs.
TEST(AppOverview, SliceLabelsReadOnTheirSliceAndHighlightNamesTheGroup) {
  App app;
  app.m_cats = realistic_model();
  app.m_a11y_listening = true;  // the frame records what it paints
  const auto painted = [&](const std::string& text) {
    for (const App::PaintedText& t : app.m_painted_texts)
      if (t.text == text) return true;
    return false;
  };
  render_frame(app);
  EXPECT_TRUE(painted("18.8 GB")) << "the dominant Android slice finds room for its label";
  EXPECT_TRUE(painted("total"));
  EXPECT_FALSE(painted("15 KB")) << "Logs is far too thin";
  for (int g = 0; g < _Count; ++g) {
    const std::string colour = slice_label_colour(catalog::group_color(static_cast<GroupKind>(g)));
    if (!colour.empty()) {
      EXPECT_GE(contrast_ratio(colour, catalog::group_color(static_cast<GroupKind>(g))), 3.0);
    }
  }

  app.m_highlight_group = Java;
  render_frame(app);
  EXPECT_FALSE(painted("18.8 GB")) << "a dimmed slice's label goes";
  EXPECT_FALSE(painted("total"));
  EXPECT_TRUE(painted("18 %")) << "the centre gives the group's share";
  EXPECT_TRUE(painted("9.96 GB")) << "and its size";
  EXPECT_TRUE(painted("Java & Gradle"));
}

TEST(AppOverview, WaitingAndEmptyPicturesFillTheContent) {
  for (bool scanning : {true, false}) {
    SCOPED_TRACE(scanning ? "scanning" : "nothing found");
    App app;
    app.m_cats = unscanned_model();
    app.m_scanning = scanning;
    app.m_content_height = 5000;
    const Frame frame = render_frame(app);
    EXPECT_DOUBLE_EQ(app.m_content_height, app.m_r_content.h);
    EXPECT_EQ(count_targets(frame, Act::TopConsumer), 0);
    EXPECT_EQ(count_targets(frame, Act::LegendEntry), 0);
    // The waiting picture's tinted disc, centred at 42 % of the height.
    const int cx = static_cast<int>(268 + 832 / 2.0), cy = static_cast<int>(46 + 600 * 0.42);
    const Frame::Pixel disc = frame.pixel(cx - 38, cy);
    EXPECT_EQ(colour_distance(disc, Palette::light().window) > 8, scanning);
  }
}

TEST(AppOverview, CachedFramesMatchFreshOnes) {
  App warm;
  warm.m_cats = realistic_model();
  warm.m_manual.push_back(sample_item("/home/dev/locked", 10));
  for (const char* language : {"en", "ar", "de"}) {
    SCOPED_TRACE(language);
    render_frame(warm, {1100, 720, language});
    const Frame cached = render_frame(warm, {1100, 720, language});
    App cold;
    cold.m_cats = warm.m_cats;
    cold.m_manual = warm.m_manual;
    const Frame fresh = render_frame(cold, {1100, 720, language});
    ASSERT_EQ(cached.targets.size(), fresh.targets.size());
    for (size_t i = 0; i < fresh.targets.size(); ++i) {
      EXPECT_EQ(cached.targets[i].act, fresh.targets[i].act);
      EXPECT_EQ(cached.targets[i].index, fresh.targets[i].index);
      EXPECT_FLOAT_EQ(cached.targets[i].rect.x, fresh.targets[i].rect.x);
      EXPECT_FLOAT_EQ(cached.targets[i].rect.w, fresh.targets[i].rect.w);
    }
    int differing = 0;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1100; ++x) {
        const Frame::Pixel a = cached.pixel(x, y), b = fresh.pixel(x, y);
        if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
      }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
