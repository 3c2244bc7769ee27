// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop_theme.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>
#include <optional>
#include <string>

#include "strutil.h"

namespace desktop_theme {
namespace {

// Finds out whether the desktop wants dark colours and reports later changes. prefers_dark asks
// the settings portal over the session bus and turns to the GTK settings when that gives no usable
// answer. watch subscribes to the portal's change signal; its handler runs the function held in
// g_callback without passing the new value, so a listener calls prefers_dark again to learn it.
constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColorScheme[] = "color-scheme";
constexpr int kPortalTimeoutMs = 500;

// Set once by watch and kept, with its bus, for the life of the process.
std::function<void()>* g_callback = nullptr;

// 1 asks for dark, 2 for light; 0 (no preference), anything else or no
// answer leaves the choice to the GTK settings.
std::optional<bool> portal_preference() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return std::nullopt;
  GVariant* reply = g_dbus_connection_call_sync(bus, kPortalName, kPortalPath, kSettingsInterface, "Read",
                                                g_variant_new("(ss)", kAppearance, kColorScheme),
                                                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMs,
                                                nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return std::nullopt;

  GVariant* value = nullptr;
  // The call accepts no reply type but (v), so this format fits; value is then a reference to be
  // dropped here.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  // The setting may come wrapped in further variants. The inner reference is taken before the
  // outer one is dropped.
  while (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<bool> dark;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    const guint32 scheme = g_variant_get_uint32(value);
    if (scheme == 1) dark = true;
    if (scheme == 2) dark = false;
  }
  g_variant_unref(value);
  return dark;
}

bool gtk_settings_prefer_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return false;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  bool dark = prefer_dark;
  // Without the flag, a theme name containing dark in any case counts: Adwaita-dark gives true.
  if (!dark && theme_name) dark = su::lower_ascii(theme_name).find("dark") != std::string::npos;
  g_free(theme_name);
  return dark;
}

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer) {
  // Anyone who owns the portal's name can send this; a malformed signal
  // must not reach g_variant_get.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // &s lends pointers into parameters, which must not be freed; v hands over a reference that must
  // be dropped.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  g_variant_unref(value);
  if (std::strcmp(name_space, kAppearance) == 0 && std::strcmp(key, kColorScheme) == 0 && g_callback && *g_callback)
    (*g_callback)();
}

}  // namespace

bool prefers_dark() {
  // An optional holding false is still an answer: a portal asking for light keeps the GTK settings
  // from being read.
  if (const std::optional<bool> portal = portal_preference()) return *portal;
  return gtk_settings_prefer_dark();
}

void watch(std::function<void()> on_change) {
  // Non-null means the subscription exists, even after unwatch, so swapping the function avoids a
  // second one.
  if (g_callback) {
    *g_callback = std::move(on_change);
    return;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  g_callback = new std::function<void()>(std::move(on_change));
  g_dbus_connection_signal_subscribe(bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, nullptr, nullptr);
}

void unwatch() {
  // Empties the function but keeps the pointer, which on_setting_changed tests along with its
  // content.
  if (g_callback) *g_callback = nullptr;
}

}  // namespace desktop_theme
