// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_table.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "format.h"
#include "i18n.h"
#include "keep_list.h"
#include "sample_model.h"
#include "settings.h"
#include "tool_removal.h"

namespace {

void scanned(App& app) { app.m_cats = realistic_model(); }

// Twelve entries to remove by hand: the sidebar shows its subtitle beside a
// two-digit badge.
void with_manual_list(App& app) {
  scanned(app);
  for (int i = 0; i < 12; ++i) app.m_manual.push_back(sample_item("/home/dev/locked/" + std::to_string(i), 10));
}

// Downloaded models beside the rest: their group in the sidebar, the donut
// and the biggest consumers.
void with_models(App& app) {
  scanned(app);
  app.m_cats.push_back(sample_category(
      "huggingfaceHub", Models, "Hugging Face", Network,
      {sample_item("/home/dev/.cache/huggingface/hub/models--meta-llama--Llama-3.1-8B", 16060LL << 20, Caution),
       sample_item("/home/dev/.cache/huggingface/hub/datasets--HuggingFaceFW--fineweb-edu", 5210LL << 20, Caution)}));
  app.m_cats.push_back(sample_category("ollamaModels", Models, "Ollama", Network,
                                       {sample_item("/home/dev/.ollama/models", 8700LL << 20, Caution)}));
}

void detail(App& app) {
  scanned(app);
  app.m_cats.push_back(sample_detail_category());
  app.m_selection = app.m_cats.back().def.id;
}

// Installed versions: the default, one a project uses, the newest, one
// holding environments, and the old ones that may go.
void versions(App& app) {
  scanned(app);
  const std::string root = "/home/dev/.pyenv/versions/";
  auto version = [&](const char* name, int64_t size, SafetyLevel safety) {
    Item item = sample_item(root + name, size, safety);
    item.name = name;
    item.modified = std::time(nullptr) - 86400 * 40;
    return item;
  };
  std::vector<Item> items = {version("3.13.1", 212LL << 20, Risky), version("3.12.8", 198LL << 20, Risky),
                             version("3.11.9", 187LL << 20, Risky), version("3.10.13", 176LL << 20, Risky),
                             version("3.9.18", 160LL << 20, Caution)};
  items[0].keep_hint = true;
  items[1].keep_hint = true;
  items[1].set_extras().in_use = {in_use::Reason::Kind::Default, "pyenv"};
  items[1].set_extras().environments = {"shop", "blog"};
  items[2].keep_hint = true;
  items[2].set_extras().in_use = {in_use::Reason::Kind::Project, "/home/dev/code/customer-portal/.python-version"};
  items[3].set_extras().environments = {"old-api"};
  CatState cat = sample_category("pyenvVersions", Python, "pyenv", Snake, std::move(items));
  cat.def.subtitle = "Installed Python versions and environments";
  cat.def.path = "/home/dev/.pyenv/versions";
  cat.def.safety = Caution;
  cat.def.keep_newest = true;
  app.m_cats.push_back(std::move(cat));
  app.m_selection = app.m_cats.back().def.id;
}

// Dependency folders in projects: each card's age line says when its project
// was last worked on beside the folder's own age.
void projects(App& app) {
  scanned(app);
  std::erase_if(app.m_cats, [](const CatState& cat) { return cat.def.id == "nodeModules"; });
  app.m_cats.push_back(sample_projects_category());
  app.m_selection = app.m_cats.back().def.id;
}

// The page of projects over the same entries, each project the folder
// holding them: one ticked, one with uncommitted changes.
void project_rows(App& app) {
  projects(app);
  group_by_parent_folder(app);
  App::ProjectRows& grouped = app.m_projects;
  const time_t now = ::time(nullptr);
  for (size_t r = 0; r < grouped.rows.size(); ++r)
    grouped.rows[r].last_activity = now - static_cast<time_t>(40 + 170 * r) * 86400;
  std::stable_sort(grouped.rows.begin(), grouped.rows.end(),
                   [](const projects::Project& a, const projects::Project& b) { return a.total > b.total; });
  if (grouped.rows.size() > 1) grouped.rows[1].work_tree = projects::WorkTree::Dirty;
  if (!grouped.rows.empty()) app.select_project(grouped, grouped.rows[0]);
  app.m_selection = App::PROJECTS_SELECTION;
}

// The largest project opened: its leftovers below its row, each with its
// own tick, size, age and verdict, one of them kept by the user and counted
// apart on the row.
void project_open(App& app) {
  project_rows(app);
  App::ProjectRows& grouped = app.m_projects;
  projects::Project& first = grouped.rows.front();
  const size_t category = grouped.where[first.entries.front()].first;
  std::vector<Item>& items = app.m_cats[category].items;
  const Item model = items[grouped.where[first.entries.front()].second];
  const auto add = [&](const char* kind, int64_t size, provenance::State state, const char* reason,
                       const char* subject) {
    Item item = model;
    item.path = first.path + "/" + kind;
    item.name = first.name + "/" + kind;
    item.size = size;
    item.selected = false;
    item.verdict = provenance::Verdict{state, reason, subject, 0};
    item.safety = state == provenance::State::Proven ? Safe : Caution;
    items.push_back(item);
    grouped.leftovers.push_back({item.path, size, item.activity, true});
    grouped.where.emplace_back(category, items.size() - 1);
    first.entries.push_back(grouped.leftovers.size() - 1);
    first.kinds.push_back(kind);
  };
  add("dist", 48 * 1024 * 1024, provenance::State::Proven, "Made by %s", "Vite");
  add(".parcel-cache", 210 * 1024 * 1024, provenance::State::Unproven, "No sign of a build tool beside or inside it",
      nullptr);
  std::sort(first.kinds.begin(), first.kinds.end());
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get().kept = {first.path + "/dist"};
  keep_list::set(store.get().kept);
  app.mark_kept();
  app.recount_projects();
  app.m_open_projects.insert(grouped.rows.front().path);
}

// The same with a project kept whole and one entry kept by itself: faded
// cards with their pill and the control that stops keeping them.
void kept_projects(App& app) {
  projects(app);
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get().kept = {"/home/dev/code/design-system", "/home/dev/code/api-server/node_modules"};
  keep_list::set(store.get().kept);
  app.mark_kept();
  // The pointer on the first card: its offer to keep shows.
  app.m_hover_act = App::Act::ToggleItem;
  app.m_hover_index = 0;
}

void node_modules(App& app) {
  scanned(app);
  app.m_cats.push_back(long_list_category(30));
  app.m_selection = app.m_cats.back().def.id;
}

void manual(App& app) {
  scanned(app);
  app.m_manual = sample_manual_items();
  app.m_selection = App::MANUAL_SELECTION;
}

// A container store: its entries name the tool's command and cannot be
// ticked, and "Safe ones" has nothing to tick.
void store(App& app) {
  scanned(app);
  std::vector<Item> items = {sample_item("/home/dev/.local/share/containers/storage/overlay", 2300LL << 20, Risky),
                             sample_item("/home/dev/.local/share/containers/storage/volumes", 640LL << 20, Risky),
                             sample_item("/home/dev/.local/share/containers/storage/overlay-images", 2LL << 20, Risky)};
  for (Item& item : items) item.set_extras().tool_command = "podman system reset";
  CatState cat = sample_category("podmanStorage", Containers, "Podman", Layers, std::move(items));
  cat.def.subtitle = "Images and layers of your local containers";
  cat.def.tool_command = "podman system reset";
  app.m_cats.push_back(std::move(cat));
  app.m_selection = app.m_cats.back().def.id;
}

// Ollama's models where Ollama is installed: each card says the command
// that removes it; the part two models share is kept.
void models_removed_by_ollama(App& app) {
  scanned(app);
  std::vector<Item> items;
  for (const auto& [name, size] : {std::pair<const char*, int64_t>{"llama3:latest", 4700LL << 20},
                                   {"ana/assistant:q4", 2100LL << 20}}) {
    Item item = sample_item(std::string("/home/dev/.ollama/models/manifests/registry.ollama.ai/") + name, size, Risky);
    item.name = name;
    item.set_extras().removal = {"/usr/local/bin/ollama", "rm", name};
    items.push_back(item);
  }
  Item shared = sample_item("/home/dev/.ollama/models/blobs/sha256-6a0746a1ec1a", 310LL << 20, Risky);
  shared.keep_hint = true;
  shared.set_extras().in_use = {in_use::Reason::Kind::Shared, "ana/assistant:q4, llama3:latest"};
  shared.set_extras().tool_command = "ollama rm";
  items.push_back(shared);
  items[0].selected = true;
  CatState cat = sample_category("ollamaModels", Models, "Ollama", Network, std::move(items));
  cat.def.subtitle = "Downloaded models";
  cat.def.tool_command = "ollama rm";
  app.m_cats.push_back(std::move(cat));
  app.m_selection = app.m_cats.back().def.id;
}

// A model Ollama did not remove, because its server does not run: the
// manual list gives Ollama's words and its command.
void model_not_removed(App& app) {
  scanned(app);
  Item item = sample_item("/home/dev/.ollama/models/manifests/registry.ollama.ai/library/llama3/latest", 4700LL << 20,
                          Risky);
  item.name = "llama3:latest";
  const tool_removal::Outcome refused{tool_removal::Outcome::Kind::Failed,
                                      "Error: could not connect to ollama app, is it running?", {}};
  item.set_extras().detail = tool_removal::reason(refused, "ollama");
  item.set_extras().failure.cause = shell_ops::Cause::Other;
  item.set_extras().tool_command = "ollama rm llama3:latest";
  item.set_extras().fix_command = item.extras().tool_command;
  app.m_manual = {item};
  app.m_selection = App::MANUAL_SELECTION;
}

// What a clean that could not delete everything says: what it freed, what
// stayed, and what is true of what stayed.
void failed(App& app) {
  manual(app);
  app.m_selection.clear();
  for (const Item& item : app.m_manual) app.m_failed_paths.push_back(item.path);
  app.m_status_message = I18n::instance().trf("%s freed, %s could not be deleted", fmt::bytes(68900LL << 10).c_str(),
                                              fmt::bytes(412LL << 20).c_str());
  app.m_status_failed = true;
  app.m_failed_dialog_pending = true;
  app.show_failed_items_dialog();
}

// The confirmation a click on the footer's delete button opens.
void confirm_dialog(App& app) {
  detail(app);
  app.confirm_clean();
}

// A confirmation of twelve entries: five named, the rest counted.
void long_confirm_dialog(App& app) {
  scanned(app);
  app.m_cats.push_back(long_list_category(12));
  for (Item& item : app.m_cats.back().items) item.selected = true;
  app.m_selection = app.m_cats.back().def.id;
  app.confirm_clean();
}

void settings(App& app) {
  scanned(app);
  catalog::set_projects_root("/home/dev/projects");
  app.m_overlay = App::Overlay::Settings;
  app.m_fm_detected = "Files";
  app.m_fm_detected_valid = true;
  app.m_fm_text = "nautilus --new-window --select %s";
  app.m_fm_caret = app.m_fm_text.size();
  app.m_fm_editing = true;
}

// Settings with more kept folders than it shows at once.
void settings_with_kept(App& app) {
  settings(app);
  app.m_fm_editing = false;
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get().kept = {"/home/dev/code/design-system", "/home/dev/code/api-server/node_modules",
                              "/home/dev/.cache/huggingface/hub/models--meta-llama--Llama-3.1-8B",
                              "/home/dev/work/clients/northwind-logistics/customer-portal/node_modules",
                              "/home/dev/.gradle/caches"};
  keep_list::set(store.get().kept);
  app.mark_kept();
}

// Every screen and overlay in both themes and the three languages that try
// the layout hardest: English, German (long words) and Arabic (mirrored).
void add_every_screen(std::vector<Screen>& table) {
  struct Kind {
    const char* name;
    std::function<void(App&)> prepare;
  };
  const Kind kinds[] = {
      {"detail", detail},
      {"projects", projects},
      {"project-rows", project_rows},
      {"project-open", project_open},
      {"kept", kept_projects},
      {"settings-kept", settings_with_kept},
      {"manual", manual},
      {"store", store},
      {"failed", failed},
      {"model-not-removed", model_not_removed},
      {"models-ollama", models_removed_by_ollama},
      {"dialog", confirm_dialog},
      {"older-than", [](App& app) {
         projects(app);
         app.ask_older_than(static_cast<int>(app.m_cats.size()) - 1);
       }},
      {"about", [](App& app) {
         scanned(app);
         app.m_overlay = App::Overlay::About;
       }},
      {"settings", settings},
      {"language", [](App& app) {
         scanned(app);
         app.m_overlay = App::Overlay::Language;
       }},
  };
  const char* languages[] = {"en", "de", "ar"};
  for (const Kind& kind : kinds)
    for (const char* language : languages)
      for (const bool dark : {false, true}) {
        // Field by field: GCC 12 at -O3 takes the braced temporary's string
        // for one that may be used uninitialised.
        Screen screen;
        screen.name = std::string(kind.name) + "-" + language + (dark ? "-dark" : "-light");
        screen.setup.language = language;
        screen.setup.dark = dark;
        screen.prepare = kind.prepare;
        table.push_back(std::move(screen));
      }
}

}  // namespace

const std::vector<Screen>& screens() {
  static const std::vector<Screen> table = [] {
  std::vector<Screen> table = {
      {"overview-light", {}, scanned},
      {"overview-models", {}, with_models},
      {"detail-models-german-dark", {1100, 720, "de", true}, [](App& app) {
         with_models(app);
         app.m_selection = "huggingfaceHub";
         app.m_sidebar_scroll = 340;
       }},
      {"overview-dark", {1100, 720, "en", true}, scanned},
      {"overview-arabic", {1100, 720, "ar"}, scanned},
      {"overview-german", {1100, 720, "de"}, scanned},
      {"overview-narrow", {600, 720, "en"}, scanned},
      {"overview-kept", {1100, 720, "en"}, [](App& app) {
         kept_projects(app);
         app.m_selection.clear();
       }},
      {"overview-highlight", {}, [](App& app) {
         scanned(app);
         app.m_highlight_group = Java;
       }},
      {"overview-end", {}, [](App& app) {
         scanned(app);
         app.m_scroll = 420;  // the last consumers show above the footer
       }},
      {"overview-scrolled", {1100, 720, "fr"}, [](App& app) {
         scanned(app);
         app.m_scroll = 300;
         app.m_sidebar_scroll = 200;
       }},
      {"scanning", {}, [](App& app) {
         app.m_cats = unscanned_model();
         app.m_cats[0].scanning = true;
         app.m_scanning = true;
       }},
      {"scanning-partial", {1100, 720, "ru"}, [](App& app) {
         app.m_cats = realistic_model();
         for (size_t i = 5; i < app.m_cats.size(); ++i) {
           app.m_cats[i].items.clear();
           app.m_cats[i].did_scan = false;
         }
         app.m_cats[5].scanning = true;
         app.m_scanning = true;
       }},
      {"empty", {}, [](App&) {}},
      {"manual-badge-finnish", {1100, 720, "fi"}, with_manual_list},
      {"manual-badge-german", {1100, 720, "de"}, with_manual_list},
      {"manual-badge-french", {1100, 720, "fr"}, with_manual_list},
      {"manual-badge-portuguese", {1100, 720, "pt"}, with_manual_list},
      {"manual-badge-russian", {1100, 720, "ru"}, with_manual_list},
      {"manual-badge-greek", {1100, 720, "el"}, with_manual_list},
      {"overview-turkish", {1100, 720, "tr"}, scanned},
      {"detail-lithuanian", {1100, 720, "lt"}, detail},
      {"detail-hungarian", {1100, 720, "hu"}, detail},
      {"dialog-ukrainian", {1100, 720, "uk"}, confirm_dialog},
      {"manual-romanian", {1100, 720, "ro"}, manual},
      {"greek-dark", {1100, 720, "el", true}, scanned},
      {"scripts-hebrew", {1100, 720, "he"}, scanned},
      {"scripts-hindi", {1100, 720, "hi"}, scanned},
      {"scripts-bengali", {1100, 720, "bn"}, scanned},
      {"scripts-thai", {1100, 720, "th"}, scanned},
      {"scripts-chinese", {1100, 720, "zh"}, scanned},
      {"scripts-japanese", {1100, 720, "ja"}, scanned},
      {"scripts-korean", {1100, 720, "ko"}, scanned},
      {"overview-persian", {1100, 720, "fa"}, scanned},
      {"detail-urdu", {1100, 720, "ur"}, detail},
      {"manual-badge-tagalog", {1100, 720, "tl"}, with_manual_list},
      {"detail-norwegian", {1100, 720, "nb"}, detail},
      {"dialog-swahili", {1100, 720, "sw"}, confirm_dialog},
      {"language-hindi", {1100, 720, "hi"}, [](App& app) {
         scanned(app);
         app.m_overlay = App::Overlay::Language;
       }},
      {"language-thai", {1100, 720, "th"}, [](App& app) {
         scanned(app);
         app.m_overlay = App::Overlay::Language;
       }},
      {"language-japanese", {1100, 720, "ja"}, [](App& app) {
         scanned(app);
         app.m_overlay = App::Overlay::Language;
       }},
      {"language-korean", {1100, 720, "ko"}, [](App& app) {
         scanned(app);
         app.m_overlay = App::Overlay::Language;
       }},
      {"detail-scrolled", {}, [](App& app) {
         scanned(app);
         app.m_cats.push_back(long_list_category(10000));
         app.m_selection = app.m_cats.back().def.id;
         app.m_scroll = 5000 * ITEM_H + 37;
       }},
      // Subtitles that end in how to get the folders back wrap before they are cut.
      {"detail-node-modules-japanese", {1100, 720, "ja"}, node_modules},
      {"detail-node-modules-russian", {1100, 720, "ru", true}, node_modules},
      {"detail-node-modules-hindi", {1100, 720, "hi"}, node_modules},
      {"detail-node-modules-arabic", {1100, 720, "ar"}, node_modules},
      {"detail-scanning", {}, [](App& app) {
         detail(app);
         app.m_cats.back().items.clear();
         app.m_cats.back().did_scan = false;
         app.m_cats.back().scanning = true;
         app.m_scanning = true;
       }},
      {"detail-nothing-found", {1100, 720, "de"}, [](App& app) {
         detail(app);
         app.m_cats.back().items.clear();
       }},
      {"detail-narrow", {600, 720, "en"}, detail},
      {"detail-versions", {}, versions},
      {"detail-versions-dark", {1100, 720, "en", true}, versions},
      {"detail-versions-arabic", {1100, 720, "ar"}, versions},
      {"detail-hover", {}, [](App& app) {
         detail(app);
         app.m_hover_act = App::Act::ToggleItem;
         app.m_hover_index = 3;
       }},
      {"manual-scrolled-dark", {1100, 720, "en", true}, [](App& app) {
         manual(app);
         for (int i = 0; i < 30; ++i)
           app.m_manual.push_back(sample_item("/home/dev/.cache/locked/folder-" + std::to_string(i), 1 << 20));
         app.m_scroll = 420;
       }},
      {"dialog-narrow", {600, 720, "de"}, confirm_dialog},
      {"dialog-long-list", {}, long_confirm_dialog},
      {"dialog-long-list-arabic", {1100, 720, "ar", true}, long_confirm_dialog},
      {"dialog-long-list-japanese", {1100, 720, "ja"}, long_confirm_dialog},
      {"dialog-long-list-short-window", {1100, 380, "ru"}, long_confirm_dialog},
      // The hint ends in what %s becomes: it wraps rather than lose that.
      {"settings-greek", {1100, 720, "el"}, settings},
      {"settings-tagalog-dark", {1100, 720, "tl", true}, settings},
      {"settings-snap", {}, [](App& app) {
         setenv("SNAP", "/snap/brellvane/12", 1);
         settings(app);
         app.m_fm_text.clear();
         app.m_fm_editing = false;
       }},
      {"settings-long-command-arabic", {1100, 720, "ar"}, [](App& app) {
         settings(app);
         app.m_fm_text = "/opt/some/rather/long/path/to/a/file-manager --with --many --options --select %s";
         app.m_fm_caret = 20;
       }},
      {"about-snap", {1100, 720, "de"}, [](App& app) {
         setenv("SNAP", "/snap/brellvane/12", 1);
         setenv("SNAP_VERSION", "1.1.0", 1);
         setenv("SNAP_REVISION", "12", 1);
         app.m_overlay = App::Overlay::About;
       }},
      {"language-short-window", {1100, 420, "en"}, [](App& app) {
         scanned(app);
         app.m_overlay = App::Overlay::Language;
       }},
  };
  add_every_screen(table);
  return table;
  }();
  return table;
}


void prepare_screen(const Screen& screen, App& app) {
  // A screen inside a Snap must not leave the ones after it there.
  for (const char* name : {"SNAP", "SNAP_VERSION", "SNAP_REVISION"}) unsetenv(name);
  // Texts made while preparing (a dialog's) are in the screen's language.
  I18n::instance().set_language(screen.setup.language);
  app.m_rtl = I18n::instance().is_rtl();
  SettingsStore::instance().mutable_get().theme = screen.setup.dark ? "dark" : "auto";
  SettingsStore::instance().mutable_get().kept.clear();
  keep_list::set({});
  screen.prepare(app);
}
