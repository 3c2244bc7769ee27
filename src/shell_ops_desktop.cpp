// SPDX-License-Identifier: GPL-3.0-or-later

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "i18n.h"
#include "settings.h"
#include "shell_ops.h"
#include "strutil.h"

namespace shell_ops {
namespace {

constexpr int kBusTimeoutMs = 2000;
constexpr char kFileManagerName[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr char kPlaceholder[] = "%s";

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces each "%s" in word by path, searching on after the inserted text so
// that a "%s" inside the path stays as it is.
std::string expand_placeholder(std::string word, const std::string& path, bool& expanded) {
  for (size_t at = word.find(kPlaceholder); at != std::string::npos; at = word.find(kPlaceholder, at + path.size())) {
    word.replace(at, 2, path);
    expanded = true;
  }
  return word;
}

// The command is split like a shell would split it, but no shell ever runs:
// the path becomes (part of) one argument of its own, whatever it holds.
bool spawn_custom(const std::string& cmd, const std::string& path) {
  gchar** words = nullptr;
  gint count = 0;
  if (!g_shell_parse_argv(cmd.c_str(), &count, &words, nullptr) || count == 0) {
    g_strfreev(words);
    return false;
  }
  std::vector<std::string> args(words, words + count);
  g_strfreev(words);

  // The program word is left as written: the path only ever fills arguments.
  bool expanded = false;
  for (size_t i = 1; i < args.size(); ++i) args[i] = expand_placeholder(args[i], path, expanded);
  if (!expanded) args.push_back(path);

  std::vector<gchar*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
}

// Any reply counts, even from a file manager that could not select the item.
bool show_through_bus(const std::string& path, bool is_folder) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  bool shown = false;
  if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
    const gchar* uris[] = {uri, nullptr};
    GVariant* reply = g_dbus_connection_call_sync(bus, kFileManagerName, kFileManagerPath, kFileManagerName,
                                                  is_folder ? "ShowFolders" : "ShowItems",
                                                  g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                  kBusTimeoutMs, nullptr, nullptr);
    if (reply) {
      shown = true;
      g_variant_unref(reply);
    }
    g_free(uri);
  }
  g_object_unref(bus);
  return shown;
}

// The process name of whoever owns the file manager's bus name, with its
// first letter raised ("nautilus" gives "Nautilus"); empty if none.
std::string file_manager_comm() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return "";
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                g_variant_new("(s)", kFileManagerName), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr);
  std::string name;
  if (reply) {
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    if (pid != 0) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::getline(comm, name);
    }
  }
  g_object_unref(bus);
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  // Any process may name itself with any bytes; the name is shown as text.
  return su::sanitize_utf8(name);
}

}  // namespace

bool reveal_in_file_manager(const std::string& path) {
  // Callers pass absolute paths; anything else could be read as an option.
  if (path.empty() || path[0] != '/') return false;
  const std::string& command = SettingsStore::instance().get().file_manager_command;
  if (!command.empty()) return spawn_custom(command, path);

  const bool is_folder = is_dir(path);
  if (show_through_bus(path, is_folder)) return true;

  // The desktop's handler opens the folder but cannot select the item.
  const std::string folder = is_folder ? path : su::parent_of(path);
  if (folder.empty()) return false;
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return false;
  const bool opened = gtk_show_uri_on_window(nullptr, uri, GDK_CURRENT_TIME, nullptr);
  g_free(uri);
  return opened;
}

std::string detect_file_manager() {
  std::string name = file_manager_comm();
  if (!name.empty()) return name;
  GAppInfo* app = g_app_info_get_default_for_type("inode/directory", FALSE);
  if (!app) return "";
  if (const char* display_name = g_app_info_get_display_name(app)) name = display_name;
  g_object_unref(app);
  return name;
}

void open_url(const std::string& url) { gtk_show_uri_on_window(nullptr, url.c_str(), GDK_CURRENT_TIME, nullptr); }

std::string pick_folder(GtkWindow* parent) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(tr("Choose folder"), parent,
                                                              GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, tr("Choose"),
                                                              tr("Cancel"));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  std::string folder;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      folder = filename;
      g_free(filename);
    }
  }
  g_object_unref(chooser);
  return folder;
}

}  // namespace shell_ops
