// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_theme.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "app.h"
#include "desktop_session.h"
#include "settings.h"
#include "temp_home.h"

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";

class DesktopThemeTest : public DesktopSessionTest {
 protected:
  void SetUp() override {
    DesktopSessionTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    set_gtk_settings(false, "Adwaita");
    SettingsStore::instance().mutable_get().theme = "light";
  }
  void TearDown() override { m_session->stop_standin(m_portal, kPortal); }

  void start_portal(const std::vector<std::string>& args) {
    ASSERT_TRUE(m_session->start_standin(m_portal, "settings_portal.py", args));
  }
  void stop_portal() { m_session->stop_standin(m_portal, kPortal); }
  void command_portal(const std::string& command) {
    std::string line;
    ASSERT_TRUE(m_portal.write_line(command));
    ASSERT_TRUE(m_portal.read_line(line));
  }
  // The subscription's match rule goes to the bus without waiting; a call on
  // the same connection returns only after the bus has taken it.
  static void wait_for_subscription() { ASSERT_TRUE(bus_name_has_owner(kPortal)); }
  static bool gtk_prefers_dark() {
    // Must be a gboolean, which is an int: g_object_get writes through the pointer, and a C++ bool
    // would be too small for it.
    gboolean prefer_dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
    return prefer_dark;
  }
  static void set_theme_setting(const char* theme) { SettingsStore::instance().mutable_get().theme = theme; }
  static void set_gtk_settings(bool prefer_dark, const char* theme_name) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", prefer_dark, "gtk-theme-name",
                 theme_name, nullptr);
  }

  TempHome m_home;
  ChildProcess m_portal;
};

struct PreferenceCase {
  const char* name;
  std::vector<std::string> portal;  // stand-in arguments; empty: no portal on the bus
  bool gtk_prefer_dark;
  const char* gtk_theme;
  bool dark;
};

// Schemes 1 and 2 decide alone; 0, 3, a missing scheme or an answer of the wrong type leave the
// choice to GTK, where the preference flag or the theme name can make it dark. The name is matched
// without regard to case, as "HighContrastDARK" shows, but "Dracula" does not count. The number of
// variants wrapped around the answer makes no difference.
const PreferenceCase kPreferenceCases[] = {
    {"portal asks for dark", {"--scheme", "1"}, false, "Adwaita", true},
    {"portal asks for light over a dark GTK theme", {"--scheme", "2"}, true, "Adwaita-dark", false},
    {"portal without preference, dark theme name", {"--scheme", "0"}, false, "Yaru-Dark", true},
    {"portal without preference, light theme", {"--scheme", "0"}, false, "Adwaita", false},
    {"portal without preference, GTK prefers dark", {"--scheme", "0"}, true, "Adwaita", true},
    {"portal without preference, dark-looking name", {"--scheme", "0"}, false, "Dracula", false},
    {"portal answers an unknown scheme", {"--scheme", "3"}, false, "Adwaita-dark", true},
    {"portal answers a string", {"--scheme", "1", "--type", "s"}, false, "Adwaita", false},
    {"portal answers without the inner variant", {"--scheme", "1", "--depth", "1"}, false, "Adwaita", true},
    {"portal answers three variants deep", {"--scheme", "1", "--depth", "3"}, false, "Adwaita", true},
    {"portal has no colour scheme", {"--scheme", "none"}, false, "HighContrastDARK", true},
    {"no portal, dark theme", {}, false, "Adwaita-dark", true},
    {"no portal, light theme", {}, false, "Adwaita", false},
    {"no portal, GTK prefers dark", {}, true, "Adwaita", true},
};

TEST_F(DesktopThemeTest, PortalDecidesFirstThenGtkSettings) {
  for (const PreferenceCase& c : kPreferenceCases) {
    SCOPED_TRACE(c.name);
    if (!c.portal.empty()) start_portal(c.portal);
    set_gtk_settings(c.gtk_prefer_dark, c.gtk_theme);
    EXPECT_EQ(desktop_theme::prefers_dark(), c.dark);
    if (!c.portal.empty()) stop_portal();
  }
}

TEST_F(DesktopThemeTest, WatchRunsTheCallbackOnlyForTheColourScheme) {
  // Starts at light so that "set 1" below is a real change.
  start_portal({"--scheme", "2"});
  int changes = 0;
  desktop_theme::watch([&] { ++changes; });
  wait_for_subscription();

  // One sender's signals arrive in order: once the colour-scheme change has
  // been seen, the two signals before it have been seen and ignored.
  command_portal("emit-short org.freedesktop.appearance color-scheme");
  command_portal("emit org.freedesktop.appearance accent-color");
  command_portal("set 1");
  ASSERT_TRUE(pump_until([&] { return changes > 0; }));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(desktop_theme::prefers_dark());

  command_portal("set 2");
  ASSERT_TRUE(pump_until([&] { return changes > 1; }));
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(desktop_theme::prefers_dark());
  // The callback holds a reference to the local `changes`, so it must be removed before the test
  // returns.
  desktop_theme::unwatch();
}

struct ApplyCase {
  const char* theme;
  std::vector<std::string> portal;
  const char* gtk_theme;
  bool dark;
};

// The forced themes are each set against a desktop that asks for the opposite; the "auto" rows
// follow the portal, then the GTK theme name when the portal has no preference or is absent.
const ApplyCase kApplyCases[] = {
    {"dark", {"--scheme", "2"}, "Adwaita", true},
    {"light", {"--scheme", "1"}, "Adwaita-dark", false},
    {"auto", {"--scheme", "1"}, "Adwaita", true},
    {"auto", {"--scheme", "2"}, "Adwaita-dark", false},
    {"auto", {"--scheme", "0"}, "Adwaita-dark", true},
    {"auto", {}, "Adwaita", false},
    {"auto", {}, "Adwaita-dark", true},
};

TEST_F(DesktopThemeTest, ApplyThemeFollowsTheSettingThenTheDesktop) {
  for (const ApplyCase& c : kApplyCases) {
    SCOPED_TRACE(std::string(c.theme) + " over " + c.gtk_theme + (c.portal.empty() ? "" : " with " + c.portal[1]));
    if (!c.portal.empty()) start_portal(c.portal);
    // apply_theme writes its choice into GTK's preference flag, as checked below, so the flag is
    // put back for each case; otherwise a dark case could sway the next "auto" one.
    set_gtk_settings(false, c.gtk_theme);
    set_theme_setting(c.theme);
    App app;
    // Cleared first, so that finding it set afterwards shows that apply_theme asked for a redraw.
    app.m_dirty = false;
    app.apply_theme();
    EXPECT_EQ(app.m_dark, c.dark);
    EXPECT_EQ(app.m_palette, Palette::for_theme(c.dark));
    EXPECT_EQ(gtk_prefers_dark(), c.dark);
    EXPECT_TRUE(app.m_dirty);
    if (!c.portal.empty()) stop_portal();
  }
}

TEST_F(DesktopThemeTest, AutoAfterDarkFollowsTheDesktopAgain) {
  App app;
  set_theme_setting("dark");
  app.apply_theme();
  ASSERT_TRUE(app.m_dark);
  ASSERT_TRUE(gtk_prefers_dark());

  // The GTK flag is now true only because the app set it. "auto" must not take that for the
  // desktop's wish, or a forced dark theme could never be left again.
  set_theme_setting("auto");
  app.apply_theme();
  EXPECT_FALSE(app.m_dark);
  EXPECT_EQ(app.m_palette, Palette::light());
  EXPECT_FALSE(gtk_prefers_dark());
}

TEST_F(DesktopThemeTest, DesktopChangeSwitchesThePaletteLive) {
  start_portal({"--scheme", "2"});
  set_theme_setting("auto");
  App app;
  app.follow_desktop_theme();
  wait_for_subscription();
  ASSERT_FALSE(app.m_dark);

  app.m_dirty = false;
  command_portal("set 1");
  ASSERT_TRUE(pump_until([&] { return app.m_dark; }));
  EXPECT_EQ(app.m_palette, Palette::dark_());
  EXPECT_TRUE(app.m_dirty);

  app.m_dirty = false;
  command_portal("set 2");
  ASSERT_TRUE(pump_until([&] { return !app.m_dark; }));
  EXPECT_EQ(app.m_palette, Palette::light());
  EXPECT_TRUE(app.m_dirty);
}

TEST_F(DesktopThemeTest, ForcedThemeIgnoresTheDesktopButRedrawsOnItsChange) {
  start_portal({"--scheme", "1"});
  set_theme_setting("light");
  App app;
  app.follow_desktop_theme();
  wait_for_subscription();
  ASSERT_FALSE(app.m_dark);

  app.m_dirty = false;
  // Repeats the scheme already in place. The portal still sends its signal, and since m_dark must
  // not change, the redraw flag is the only thing to wait for.
  command_portal("set 1");
  ASSERT_TRUE(pump_until([&] { return app.m_dirty.load(); }));
  EXPECT_FALSE(app.m_dark);
  EXPECT_EQ(app.m_palette, Palette::light());
}

}  // namespace
