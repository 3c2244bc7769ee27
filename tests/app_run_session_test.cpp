// The whole life of the program on a private display and bus: App::run from
// start-up to a close request, and what may still arrive on the main loop
// once run has returned or the App is gone.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "app.h"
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
