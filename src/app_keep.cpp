// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping: the user marks an entry, or the project folder around it, as one
// never to offer. The list lives in the settings; keep_list hands it to the
// guard, which refuses it below the interface, and to the model, which marks
// the entries it covers.
#include <system_error>
#include <thread>

#include "app.h"
#include "keep_list.h"
#include "settings.h"
#include "strutil.h"

void resolve_kept_in_background() {
  // The disk may not answer where a kept path lies: the window never waits
  // for it, and the guard asks again before it judges.
  try {
    std::thread([] { keep_list::resolve(); }).detach();
  } catch (const std::system_error&) {
  }
}

std::string App::project_folder_of(const CatState& cat, const Item& item) {
  if (cat.def.listing != Recursive) return std::string();
  const std::string project = su::parent_of(item.path);
  // The projects folder itself is where every project lies, not one of them.
  const std::string& root = cat.def.path;
  if (project.size() <= root.size() + 1 || !su::starts_with(project, root + "/")) return std::string();
  return project;
}

void App::set_kept(const std::string& path, bool keep) {
  SettingsStore& store = SettingsStore::instance();
  const std::string normalized = keep_list::normalized(path);
  const bool changed = keep ? settings_util::add_kept(store.mutable_get(), normalized)
                            : settings_util::remove_kept(store.mutable_get(), normalized);
  if (!changed) return;
  store.save();
  resolve_kept_in_background();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    mark_kept();
    recount_projects();
  }
  request_redraw();
}
