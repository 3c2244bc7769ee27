#include "desktop_theme.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "desktop_session.h"
#include "temp_home.h"

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";

class DesktopThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_session = &DesktopSession::get(BRELLVANE_SOURCE_DIR "/tests/standins");
    ASSERT_EQ(m_session->error, "");
    m_session->enter();
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    set_gtk_settings(false, "Adwaita");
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
  static void set_gtk_settings(bool prefer_dark, const char* theme_name) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", prefer_dark, "gtk-theme-name",
                 theme_name, nullptr);
  }

  TempHome m_home;
  DesktopSession* m_session = nullptr;
  ChildProcess m_portal;
};

struct PreferenceCase {
  const char* name;
  std::vector<std::string> portal;  // stand-in arguments; empty: no portal on the bus
  bool gtk_prefer_dark;
  const char* gtk_theme;
  bool dark;
};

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
  start_portal({"--scheme", "2"});
  int changes = 0;
  desktop_theme::watch([&] { ++changes; });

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
  desktop_theme::watch([] {});
}

}  // namespace
