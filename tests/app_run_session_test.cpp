// SPDX-License-Identifier: GPL-3.0-or-later
// The whole life of the program on a private display and bus: App::run from
// start-up to a close request, and what may still arrive on the main loop
// once run has returned or the App is gone.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "build_info.h"
#include "desktop_session.h"
#include "settings.h"
#include "temp_home.h"

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";

class AppRunTest : public DesktopSessionTest {
 protected:
  void SetUp() override {
    DesktopSessionTest::SetUp();
    if (HasFatalFailure()) return;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    SettingsStore::instance().mutable_get().theme = "auto";
  }
  void TearDown() override { m_session->stop_standin(m_portal, kPortal); }

  static int run_until_closed(App& app) {
    // The close request arrives the way a window manager's does.
    g_timeout_add(300, [](gpointer self) {
      gtk_window_close(GTK_WINDOW(static_cast<App*>(self)->m_window));
      return G_SOURCE_REMOVE;
    }, &app);
    char name[] = "brellvane";
    char* argv[] = {name, nullptr};
    return app.run(1, argv);
  }
  static bool gtk_prefers_dark() {
    gboolean prefer_dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
    return prefer_dark;
  }

  TempHome m_home;
  ChildProcess m_portal;
};

// What run has built by the time the main loop turns: the window, the drawing
// area with its events and handlers, and the poll tick that collects the
// first scan's worker.
struct StartedWindow {
  App* app = nullptr;
  std::string title;
  std::string icon_name;
  int default_width = 0;
  int default_height = 0;
  bool canvas_is_the_child = false;
  bool canvas_has_focus = false;
  GdkEventMask canvas_events = GdkEventMask(0);
  std::vector<std::string> missing_handlers;
  bool tick_collected_the_scan = false;
  bool drawn_at_window_size = false;
  // The tick disarms itself once the worker is joined; a rescan arms it
  // again, and its end disarms it again.
  bool idle_after_scan = false;
  bool armed_by_rescan = false;
  bool idle_after_rescan = false;
  int checks_left = 500;
};

bool has_handler(GtkWidget* widget, const char* signal, App* app) {
  const guint id = g_signal_lookup(signal, G_OBJECT_TYPE(widget));
  return id != 0 && g_signal_handler_find(widget, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), id, 0,
                                          nullptr, nullptr, app) != 0;
}

gboolean inspect_started_window(gpointer data) {
  StartedWindow& seen = *static_cast<StartedWindow*>(data);
  App& app = *seen.app;
  GtkWindow* window = GTK_WINDOW(app.m_window);
  seen.title = gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
  seen.icon_name = gtk_window_get_icon_name(window) ? gtk_window_get_icon_name(window) : "";
  gtk_window_get_default_size(window, &seen.default_width, &seen.default_height);
  seen.canvas_is_the_child = app.m_canvas && GTK_IS_DRAWING_AREA(app.m_canvas) &&
                             gtk_bin_get_child(GTK_BIN(window)) == app.m_canvas;
  seen.canvas_has_focus = gtk_window_get_focus(window) == app.m_canvas;
  seen.canvas_events = GdkEventMask(gtk_widget_get_events(app.m_canvas));
  for (const char* signal : {"draw", "button-press-event", "motion-notify-event", "leave-notify-event", "scroll-event"})
    if (!has_handler(app.m_canvas, signal, &app)) seen.missing_handlers.push_back(std::string("canvas ") + signal);
  for (const char* signal : {"key-press-event", "configure-event", "delete-event"})
    if (!has_handler(app.m_window, signal, &app)) seen.missing_handlers.push_back(std::string("window ") + signal);

  // Only the poll tick joins a finished worker while the window is open.
  g_timeout_add(10, [](gpointer data) -> gboolean {
    StartedWindow& seen = *static_cast<StartedWindow*>(data);
    App& app = *seen.app;
    const bool collected = !app.m_worker.joinable() && !app.m_scanning && !app.m_worker_running;
    if (!seen.tick_collected_the_scan) {
      seen.tick_collected_the_scan = collected;
      seen.idle_after_scan = collected && !app.poll_armed();
    }
    seen.drawn_at_window_size = app.m_width == 1100 && app.m_height == 720;
    if (seen.tick_collected_the_scan && seen.drawn_at_window_size && !seen.armed_by_rescan) {
      app.start_scan();
      seen.armed_by_rescan = app.poll_armed();
    } else if (seen.armed_by_rescan && collected) {
      seen.idle_after_rescan = !app.poll_armed();
    }
    if (seen.idle_after_rescan || --seen.checks_left == 0) {
      gtk_window_close(GTK_WINDOW(app.m_window));
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }, &seen);
  return G_SOURCE_REMOVE;
}

TEST_F(AppRunTest, RunBuildsTheWindowAndArmsThePollTickOnlyWhileAWorkerRuns) {
  App app;
  StartedWindow seen;
  seen.app = &app;
  g_idle_add(inspect_started_window, &seen);
  char name[] = "brellvane";
  char* argv[] = {name, nullptr};
  ASSERT_EQ(app.run(1, argv), 0);

  EXPECT_EQ(seen.title, "Brellvane");
  EXPECT_EQ(seen.icon_name, build_info::APP_ID);
  EXPECT_EQ(seen.default_width, 1100);
  EXPECT_EQ(seen.default_height, 720);
  EXPECT_TRUE(seen.canvas_is_the_child) << "one drawing area fills the window";
  EXPECT_TRUE(seen.canvas_has_focus) << "keys reach the window with the drawing area focused";
  const int wanted = GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK |
                     GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK;
  EXPECT_EQ(seen.canvas_events & wanted, wanted);
  EXPECT_EQ(seen.missing_handlers, std::vector<std::string>{});
  EXPECT_TRUE(seen.tick_collected_the_scan) << "the first scan's worker was never joined while the window was open";
  EXPECT_TRUE(seen.drawn_at_window_size) << "no frame was drawn at the drawing area's size";
  EXPECT_TRUE(seen.idle_after_scan) << "the poll tick stayed armed after the scan";
  EXPECT_TRUE(seen.armed_by_rescan) << "a rescan did not arm the poll tick";
  EXPECT_TRUE(seen.idle_after_rescan) << "the poll tick stayed armed after the rescan";
}

TEST_F(AppRunTest, AfterTheWindowClosedNothingReachesTheDestroyedWidgets) {
  App app;
  ASSERT_EQ(run_until_closed(app), 0);
  EXPECT_EQ(app.m_window, nullptr) << "GTK destroyed the window";
  EXPECT_EQ(app.m_canvas, nullptr) << "and the drawing area with it";

  // A tick due in the same main-loop pass as the close, or a theme change,
  // still asks for a redraw; the canvas it would queue it on is gone.
  app.m_dirty = true;
  pump_until([] { return false; }, 500);
  EXPECT_TRUE(app.m_dirty.load()) << "a poll tick ran after run returned";
  app.on_poll();
  app.apply_theme();
}

TEST_F(AppRunTest, ADesktopChangeAfterTheAppIsGoneReachesNothing) {
  ASSERT_TRUE(m_session->start_standin(m_portal, "settings_portal.py", {"--scheme", "2"}));
  auto app = std::make_unique<App>();
  app->follow_desktop_theme();
  ASSERT_TRUE(bus_name_has_owner(kPortal));  // the subscription has reached the bus
  ASSERT_FALSE(app->m_dark);
  app.reset();

  // Subscribed after the App's own handler, so it runs after that one.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  bool seen = false;
  const guint id = g_dbus_connection_signal_subscribe(
      bus, kPortal, "org.freedesktop.portal.Settings", "SettingChanged", "/org/freedesktop/portal/desktop", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer seen) {
        *static_cast<bool*>(seen) = true;
      },
      &seen, nullptr);
  ASSERT_TRUE(bus_name_has_owner(kPortal));
  std::string line;
  ASSERT_TRUE(m_portal.write_line("set 1"));
  ASSERT_TRUE(m_portal.read_line(line));
  ASSERT_TRUE(pump_until([&] { return seen; }));
  EXPECT_FALSE(gtk_prefers_dark()) << "the destroyed App applied the dark theme";
  g_dbus_connection_signal_unsubscribe(bus, id);
  g_object_unref(bus);
}

}  // namespace
