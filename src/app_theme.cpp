// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"
#include "desktop_theme.h"
#include "settings.h"

namespace {

constexpr char kPreferDark[] = "gtk-application-prefer-dark-theme";

}  // namespace

void App::apply_theme() {
  GtkSettings* gtk = gtk_settings_get_default();
  if (gtk && !m_desktop_prefer_dark) {
    gboolean prefer_dark = FALSE;
    g_object_get(gtk, kPreferDark, &prefer_dark, nullptr);
    m_desktop_prefer_dark = prefer_dark;
  }

  const std::string& theme = SettingsStore::instance().get().theme;
  if (theme == "dark") {
    m_dark = true;
  } else if (theme == "light") {
    m_dark = false;
  } else {
    // The flag holds this program's last choice; "auto" asks the desktop.
    if (gtk) g_object_set(gtk, kPreferDark, *m_desktop_prefer_dark, nullptr);
    m_dark = desktop_theme::prefers_dark();
  }
  m_palette = Palette::for_theme(m_dark);
  // Window decorations and the folder chooser follow the same choice.
  if (gtk) g_object_set(gtk, kPreferDark, m_dark, nullptr);
  request_redraw();
}

void App::follow_desktop_theme() {
  apply_theme();
  desktop_theme::watch([this] { apply_theme(); });
  m_follows_desktop = true;
}
