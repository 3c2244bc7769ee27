// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window opens: a stored position is used only while enough of the
// window would lie on a monitor of the private 1280 x 800 display, and the
// program starts from its stored settings and remembers its geometry.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <climits>
#include <string>

#include "app.h"
#include "catalog.h"
#include "desktop_session.h"
#include "i18n.h"
#include "settings.h"
#include "temp_home.h"
#include "window_manager.h"

namespace {

// Checks where the window may open and what survives a run of the program, on a real GDK display.
// SetUp reads the work area of the first monitor into m_area, and the first test builds its
// boundary cases from that rectangle. The second test writes settings and geometry, runs the whole
// application loop, and lets two chained timers measure, resize and close the window. Only after
// the loop has returned does it compare the loaded settings and the saved size.
class AppGeometryTest : public DesktopSessionTest {
 protected:
  void SetUp() override {
    DesktopSessionTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so the result has to be
    // tested here before the display is used.
    if (HasFatalFailure()) return;
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    ASSERT_NE(monitor, nullptr);
    gdk_monitor_get_workarea(monitor, &m_area);
  }

  TempHome m_home;
  GdkRectangle m_area{};
};

TEST_F(AppGeometryTest, StoredPositionNeedsSixtyByHundredTwentyPixelsOnAMonitor) {
  ASSERT_EQ(gdk_display_get_n_monitors(gdk_display_get_default()), 1);
  // Both edges are exclusive. With a work area 1280 wide at x 0, right is 1280, and a window at
  // 1160 covers columns 1160 to 1279, exactly 120.
  const int right = m_area.x + m_area.width;
  const int bottom = m_area.y + m_area.height;
  struct Case {
    const char* name;
    int x, y, w, h;
    bool on_monitor;
  };
  // On the left edge x is 120 - 1100 = -980 when the area starts at 0, so the window ends at
  // column 120. One pixel less must fail, which pins both limits exactly.
  const Case cases[] = {
      {"inside", 40, 30, 1100, 720, true},
      {"120 x 60 in the bottom right corner", right - 120, bottom - 60, 1100, 720, true},
      {"119 wide in the corner", right - 119, bottom - 60, 1100, 720, false},
      {"59 high in the corner", right - 120, bottom - 59, 1100, 720, false},
      {"120 wide on the left edge", m_area.x + 120 - 1100, 0, 1100, 720, true},
      {"119 wide on the left edge", m_area.x + 119 - 1100, 0, 1100, 720, false},
      {"60 high above the top", 0, m_area.y + 60 - 720, 1100, 720, true},
      {"59 high above the top", 0, m_area.y + 59 - 720, 1100, 720, false},
      {"larger than the monitor", -500, -500, 4000, 3000, true},
      {"far off", 5000, 4000, 1200, 800, false},
      {"far off to the left", -100000, 0, 1200, 800, false},
      // A hand-edited file may hold any int: the sums must not wrap round.
      {"at the end of the int range", INT_MAX - 50, INT_MAX - 50, 200, 200, false},
      {"size at the end of the int range", INT_MAX - 50, 0, INT_MAX, 720, false},
      {"at the start of the int range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, false},
  };
  App app;
  for (const Case& c : cases)
    EXPECT_EQ(app.position_on_a_monitor(c.x, c.y, c.w, c.h), c.on_monitor) << c.name;
}

// The program starts from the stored settings and remembers the window.
TEST_F(AppGeometryTest, StartsFromTheStoredSettingsAndSavesTheGeometryOnClose) {
  const std::string projects = m_home.mkdir("code");
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get() = Settings{"de", "dark", projects, "", {}};
  ASSERT_TRUE(store.save());
  // Resetting the copy in memory, and the language below, means that the German and dark values
  // checked after the run can only come from the saved file.
  store.mutable_get() = Settings();
  I18n::instance().set_language("en");
  ASSERT_TRUE(WindowManager::instance().save(30, 40, 1200, 760, false));

  App app;
  // Lives on this stack frame and is handed to the timer by address, which holds because the timer
  // fires inside app.run, before the frame ends.
  struct Seen {
    App* app;
    int width = 0, height = 0;
  } seen{&app};
  // The callback has no captures so that it converts to a C function pointer. It reads m_window
  // only when it fires, since the window is not there yet when the timer is registered.
  g_timeout_add(300, [](gpointer data) {
    Seen* seen = static_cast<Seen*>(data);
    gtk_window_get_size(GTK_WINDOW(seen->app->m_window), &seen->width, &seen->height);
    gtk_window_resize(GTK_WINDOW(seen->app->m_window), 1250, 780);
    // The extra 200 ms let the window system carry out the resize before the close, so that the
    // saved size is 1250 x 780 and not 1200 x 760.
    g_timeout_add(200, [](gpointer window) {
      gtk_window_close(GTK_WINDOW(window));
      return G_SOURCE_REMOVE;
    }, seen->app->m_window);
    return G_SOURCE_REMOVE;
  }, &seen);
  char name[] = "brellvane";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(app.run(1, argv), 0);

  EXPECT_EQ(store.get(), (Settings{"de", "dark", projects, "", {}}));
  EXPECT_EQ(I18n::instance().effective_language(), "de");
  EXPECT_EQ(catalog::projects_root(), projects);
  EXPECT_TRUE(app.m_dark);
  EXPECT_EQ(app.m_palette, Palette::dark_());
  EXPECT_EQ(seen.width, 1200) << "opened at the stored size";
  EXPECT_EQ(seen.height, 760);
  const WindowGeometry saved = WindowManager::instance().load();
  EXPECT_EQ(saved.width, 1250) << "saved at the size it was closed with";
  EXPECT_EQ(saved.height, 780);
  EXPECT_FALSE(saved.maximized);
}

}  // namespace
