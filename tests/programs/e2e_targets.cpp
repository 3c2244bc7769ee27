// SPDX-License-Identifier: GPL-3.0-or-later
// Prints where the clickable things of the window are, so a script driving
// the real program with the mouse knows where to click:
//   e2e_targets [--lang L] [--dark] [--size WxH] COMMAND...
// It scans the home the environment names (HOME, XDG_*) the way the program
// does, brings an offscreen App into the state the commands describe, renders
// one frame and prints one line per hit target in paint order:
//   ACT INDEX CENTRE_X CENTRE_Y X Y W H NAME
// ACT is the action's name, NAME the category id, the entry's path or the
// dialog button's label, the theme (auto, light, dark) or the language code
// (empty when the target has none).
// Commands, applied in order:
//   scan            a full scan, waited for
//   tick-project P  tick what the project in folder P offers as safe
//   open-project P  show the leftovers of the project in folder P below its row
//   select ID       open category ID ("manual" for the manual list, "projects" for the projects)
//   tick ID PATH    tick the entry PATH of category ID
//   safe ID         "Safe ones" in category ID
//   hover ID PATH   the pointer on the card of entry PATH of category ID
//   kept            the kept paths of the home's settings, marked on the entries
//   sort            the sort control's click: the next order of the entries
//   older ID        the "Older than…" choice for category ID ("all": every one)
//   confirm         open the clean confirmation
//   overlay NAME    open settings, language or about
//   items           write "ID TAB PATH NUL" for every entry of every category
//                   (paths may hold any byte but NUL), then stop
//   bytes N         print N bytes the way the window writes sizes
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "format.h"
#include "i18n.h"
#include "offscreen.h"
#include "settings.h"

namespace {

CatState* category(App& app, const std::string& id) {
  for (CatState& c : app.m_cats)
    if (c.def.id == id) return &c;
  std::fprintf(stderr, "e2e_targets: no category %s\n", id.c_str());
  std::exit(2);
}

std::string target_name(App& app, const App::HitTarget& t) {
  switch (t.act) {
    case App::Act::SelectCategory:
    case App::Act::TopConsumer:
    case App::Act::RevealCategory:
      if (t.index >= 0 && t.index < static_cast<int>(app.m_cats.size())) return app.m_cats[t.index].def.id;
      return {};
    case App::Act::OpenManualItem:
      if (t.index >= 0 && t.index < static_cast<int>(app.m_manual.size())) return app.m_manual[t.index].path;
      return {};
    case App::Act::UnkeepFolder: {
      const std::vector<std::string>& kept = SettingsStore::instance().get().kept;
      return t.index >= 0 && static_cast<size_t>(t.index) < kept.size() ? kept[t.index] : std::string();
    }
    case App::Act::ToggleItem:
    case App::Act::RevealItem:
    case App::Act::KeepItem:
    case App::Act::KeepProject:
      for (const CatState& c : app.m_cats)
        if (c.def.id == app.m_selection && t.index >= 0 && t.index < static_cast<int>(c.items.size()))
          return c.items[t.index].path;
      return {};
    case App::Act::ToggleProject:
    case App::Act::OpenProject:
    case App::Act::KeepProjectRow:
      if (t.index >= 0 && static_cast<size_t>(t.index) < app.m_projects.rows.size())
        return app.m_projects.rows[static_cast<size_t>(t.index)].path;
      return {};
    case App::Act::ToggleProjectEntry:
      if (t.index >= 0 && static_cast<size_t>(t.index) < app.m_projects.leftovers.size())
        return app.m_projects.leftovers[static_cast<size_t>(t.index)].path;
      return {};
    case App::Act::SettingsTheme:
      return t.index == App::CMD_THEME_AUTO    ? "auto"
             : t.index == App::CMD_THEME_LIGHT ? "light"
             : t.index == App::CMD_THEME_DARK  ? "dark"
                                               : "";
    case App::Act::SettingsLang: {
      if (t.index == App::CMD_LANG_AUTO) return "auto";
      const std::vector<LanguageInfo> languages = I18n::instance().available();
      const int n = t.index - App::CMD_LANG_FIRST;
      return n >= 0 && static_cast<size_t>(n) < languages.size() ? languages[n].code : "";
    }
    case App::Act::DialogButton:
      for (const App::DialogButton& b : app.m_dialog_buttons)
        if (b.id == t.index) return b.label;
      return {};
    default:
      return {};
  }
}

void scan(App& app) {
  app.start_scan();
  for (int i = 0; i < 6000 && app.m_worker_running.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (app.m_worker_running.load()) {
    std::fprintf(stderr, "e2e_targets: the scan did not end\n");
    std::exit(2);
  }
  app.on_poll();
}

}  // namespace

int main(int argc, char** argv) {
  FrameSetup setup;
  std::vector<std::string> args(argv + 1, argv + argc);
  App app;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto next = [&]() -> const std::string& {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "e2e_targets: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return args[++i];
    };
    if (a == "--lang") {
      setup.language = next();
    } else if (a == "--dark") {
      setup.dark = true;
    } else if (a == "--size") {
      if (std::sscanf(next().c_str(), "%dx%d", &setup.width, &setup.height) != 2) return 2;
    } else if (a == "scan") {
      scan(app);
    } else if (a == "select") {
      const std::string& id = next();
      app.m_selection = id == "manual" ? App::MANUAL_SELECTION : id == "projects" ? App::PROJECTS_SELECTION : id;
      app.m_scroll = 0;
    } else if (a == "tick") {
      CatState* c = category(app, next());
      const std::string& path = next();
      bool found = false;
      for (Item& item : c->items)
        if (item.path == path) item.selected = found = true;
      if (!found) {
        std::fprintf(stderr, "e2e_targets: no entry %s\n", path.c_str());
        return 2;
      }
    } else if (a == "hover") {
      CatState* c = category(app, next());
      const std::string& path = next();
      const auto at = std::find_if(c->items.begin(), c->items.end(), [&](const Item& item) { return item.path == path; });
      if (at == c->items.end()) {
        std::fprintf(stderr, "e2e_targets: no entry %s\n", path.c_str());
        return 2;
      }
      app.m_hover_act = App::Act::ToggleItem;
      app.m_hover_index = static_cast<int>(at - c->items.begin());
    } else if (a == "kept") {
      SettingsStore::instance().load_read_only();
      std::lock_guard<std::mutex> lock(app.m_mutex);
      app.mark_kept();
    } else if (a == "tick-project") {
      const std::string& path = next();
      const auto row = std::find_if(app.m_projects.rows.begin(), app.m_projects.rows.end(),
                                    [&](const projects::Project& p) { return p.path == path; });
      if (row == app.m_projects.rows.end()) {
        std::fprintf(stderr, "e2e_targets: no project %s\n", path.c_str());
        return 2;
      }
      app.select_project(app.m_projects, *row);
    } else if (a == "open-project") {
      app.m_open_projects.insert(next());
    } else if (a == "safe") {
      app.select_all_safe(*category(app, next()));
    } else if (a == "sort") {
      std::lock_guard<std::mutex> lock(app.m_mutex);
      app.set_entry_order(static_cast<EntryOrder>((static_cast<int>(app.m_entry_order) + 1) % 3));
    } else if (a == "older") {
      const std::string& id = next();
      app.ask_older_than(id == "all" ? -1 : static_cast<int>(category(app, id) - app.m_cats.data()));
    } else if (a == "confirm") {
      render_frame(app, setup);
      app.confirm_clean();
    } else if (a == "overlay") {
      const std::string& name = next();
      app.m_overlay = name == "settings" ? App::Overlay::Settings
                      : name == "language" ? App::Overlay::Language
                      : name == "about"    ? App::Overlay::About
                                           : App::Overlay::None;
    } else if (a == "items") {
      for (const CatState& c : app.m_cats)
        for (const Item& item : c.items) std::printf("%s\t%s%c", c.def.id.c_str(), item.path.c_str(), '\0');
      return 0;
    } else if (a == "bytes") {
      I18n::instance().set_language(setup.language);
      std::printf("%s\n", fmt::bytes(std::stoll(next())).c_str());
      return 0;
    } else {
      std::fprintf(stderr, "e2e_targets: unknown command %s\n", a.c_str());
      return 2;
    }
  }
  const Frame frame = render_frame(app, setup);
  // The page of projects asked for its rows' work trees: the answer is let
  // in before the program ends, as the window lets it in.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app.m_work_tree_ask && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app.on_poll();
  }
  for (const App::HitTarget& t : frame.targets) {
    const RectF& r = t.rect;
    std::printf("%s %d %d %d %d %d %d %d %s\n", App::action_row(t.act).name, t.index, static_cast<int>(r.x + r.w / 2),
                static_cast<int>(r.y + r.h / 2), static_cast<int>(r.x), static_cast<int>(r.y),
                static_cast<int>(r.w), static_cast<int>(r.h), target_name(app, t).c_str());
  }
  return 0;
}
