// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cairo.h>

#include <new>

#include "app.h"
#include "temp_home.h"

namespace {

// Exercises App without a GTK window: its initial state, the dirty flag that request_redraw sets
// and on_poll clears, and drawing into an in-memory cairo surface. The remaining tests cover size
// totals, rectangle edges and exceptions thrown inside at_c_edge. Each App is declared after its
// TempHome, so it is destroyed first, while that home object is still alive.
TEST(AppShellTest, ConstructsAndDestroysWithoutADisplay) {
  TempHome home;
  App app;
  EXPECT_EQ(app.m_window, nullptr);
  EXPECT_EQ(app.m_canvas, nullptr);
  EXPECT_TRUE(app.m_dirty.load()) << "the first poll tick always draws";
  EXPECT_EQ(app.m_mouse_x, -1.0);
  EXPECT_EQ(app.m_highlight_group, -1);
}

TEST(AppShellTest, PollConsumesTheDirtyFlagWithoutAWindow) {
  TempHome home;
  App app;
  app.on_poll();
  EXPECT_FALSE(app.m_dirty.load());
  app.request_redraw();
  EXPECT_TRUE(app.m_dirty.load());
}

TEST(AppShellTest, DrawsOnAnImageSurface) {
  TempHome home;
  App app;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1100, 720);
  cairo_t* cr = cairo_create(surface);
  app.m_width = 1100;
  app.m_height = 720;
  app.draw_all(cr);
  // Cairo requires a flush before the pixel bytes are read directly.
  cairo_surface_flush(surface);
  const unsigned char* px = cairo_image_surface_get_data(surface);
  // Pixels are native-endian 32-bit ARGB, so on a little-endian machine byte 3 is the first
  // pixel's alpha, which starts at 0.
  EXPECT_EQ(px[3], 0xFF) << "the background covers the window";
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST(AppShellTest, CategoryTotalCountsOnlyPositiveSizes) {
  CatState cat;
  EXPECT_EQ(cat.total_size(), 0);
  for (int64_t size : {10, -1, 0, 5}) {
    Item item;
    item.size = size;
    cat.items.push_back(item);
  }
  // 10 + 0 + 5: the -1 of an unmeasured item must not lower the sum.
  EXPECT_EQ(cat.total_size(), 15);
  CatState unmeasured;
  unmeasured.items.resize(3);
  EXPECT_EQ(unmeasured.items[0].size, -1);
  EXPECT_FALSE(unmeasured.items[0].size_known);
  EXPECT_EQ(unmeasured.total_size(), 0);
}

TEST(AppShellTest, RectContainsItsEdges) {
  RectF r{10, 20, 30, 40};
  EXPECT_TRUE(r.contains(10, 20));
  // The far corner is 10 + 30 = 40, 20 + 40 = 60, and counts as inside.
  EXPECT_TRUE(r.contains(40, 60));
  EXPECT_FALSE(r.contains(40.5, 60));
  EXPECT_FALSE(r.contains(9.9, 30));
  EXPECT_FALSE(r.empty());
  EXPECT_TRUE((RectF{0, 0, 0, 5}).empty());
  EXPECT_TRUE((RectF{0, 0, 5, -1}).empty());
}

}  // namespace

namespace {

TEST(AppShellTest, ExceptionsStopAtTheEdgeToGtk) {
  // Warnings go to standard error; a test run may make them fatal.
  const GLogLevelFlags fatal = g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK));
  int after = 0;
  at_c_edge("test", [] { throw std::bad_alloc(); });
  // An int does not derive from std::exception, so only a catch-all handler stops it.
  at_c_edge("test", [] { throw 42; });
  at_c_edge("test", [&] { after = 1; });
  g_log_set_always_fatal(fatal);
  EXPECT_EQ(after, 1);
}

}  // namespace
