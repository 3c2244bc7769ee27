// SPDX-License-Identifier: GPL-3.0-or-later
// The action table: one row per Act with its name, accessible role, focus,
// right-click counterpart and handler, and the handlers themselves grouped
// by area. A click, a key and an assistive technology all end in
// run_action, which only looks the row up. Main thread; every handler takes
// m_mutex itself for as long as it reads or changes the model, and lets it
// go before anything that takes the mutex again, joins the worker, runs a
// nested event loop, waits for another program or writes the settings file.
#include <array>
#include <ctime>
#include <iterator>
#include <mutex>

#include "app.h"
#include "build_info.h"
#include "deletion_guard.h"
#include "i18n.h"
#include "keep_list.h"
#include "paths.h"
#include "settings.h"
#include "shell_ops.h"

namespace {

using Act = App::Act;
using Role = App::A11yRole;
using Lock = std::unique_lock<std::mutex>;

bool valid_category(const App& app, int index) { return index >= 0 && static_cast<size_t>(index) < app.m_cats.size(); }

bool valid_project(const App& app, int index) {
  return index >= 0 && static_cast<size_t>(index) < app.m_projects.rows.size();
}

bool valid_manual(const App& app, int index) { return index >= 0 && static_cast<size_t>(index) < app.m_manual.size(); }

// The entry at index of the open category; null when none is open or the
// index is out of its list. m_mutex held.
Item* current_item(App& app, int index) {
  CatState* cat = app.current_category();
  return cat && index >= 0 && static_cast<size_t>(index) < cat->items.size() ? &cat->items[index] : nullptr;
}

void nothing(App&, int) {}

// Navigation: the screens, the overlays, the scan and the ways out to other
// programs.

void open_screen(App& app, const std::string& selection) {
  app.m_selection = selection;
  app.m_scroll = 0;
}

void select_overview(App& app, int) {
  Lock lock(app.m_mutex);
  open_screen(app, "");
}

void select_category(App& app, int index) {
  Lock lock(app.m_mutex);
  if (valid_category(app, index)) open_screen(app, app.m_cats[index].def.id);
}

void select_manual(App& app, int) {
  Lock lock(app.m_mutex);
  open_screen(app, App::MANUAL_SELECTION);
}

void select_projects(App& app, int) {
  Lock lock(app.m_mutex);
  open_screen(app, App::PROJECTS_SELECTION);
}

void highlight_legend(App& app, int index) { app.m_highlight_group = app.m_highlight_group == index ? -1 : index; }

void rescan(App& app, int) {
  Lock lock(app.m_mutex);
  if (app.m_scanning || app.m_cleaning) return;
  lock.unlock();
  app.start_scan();
}

void cancel_scan(App& app, int) { app.m_cancel->store(true); }

void toggle_settings(App& app, int) {
  if (app.m_overlay == App::Overlay::Settings) {
    app.m_overlay = App::Overlay::None;
    return;
  }
  app.m_fm_text = SettingsStore::instance().get().file_manager_command;
  app.m_fm_caret = app.m_fm_text.size();
  app.m_fm_editing = false;
  app.m_fm_detected_valid = false;
  app.m_overlay = App::Overlay::Settings;
}

void open_language(App& app, int) { app.m_overlay = App::Overlay::Language; }

void open_about(App& app, int) { app.m_overlay = App::Overlay::About; }

void close_overlay(App& app, int) { app.overlay_back(); }

void open_website(App&, int) { shell_ops::open_url(build_info::WEBSITE); }

void open_contact(App&, int) { shell_ops::open_url(std::string("mailto:") + build_info::CONTACT_EMAIL); }

void reveal_item(App& app, int index) {
  Lock lock(app.m_mutex);
  const Item* item = current_item(app, index);
  if (!item) return;
  const std::string path = item->path;
  lock.unlock();
  app.reveal_or_explain(path);
}

void reveal_category(App& app, int index) {
  Lock lock(app.m_mutex);
  if (!valid_category(app, index)) return;
  const std::string path = app.m_cats[index].def.path;
  lock.unlock();
  app.reveal_or_explain(path);
}

void reveal_manual_item(App& app, int index) {
  Lock lock(app.m_mutex);
  if (!valid_manual(app, index)) return;
  const std::string path = app.m_manual[index].path;
  lock.unlock();
  app.reveal_or_explain(path);
}

void copy_command(App& app, int index) {
  Lock lock(app.m_mutex);
  if (!valid_manual(app, index) || app.m_manual[index].extras().fix_command.empty()) return;
  const std::string command = app.m_manual[index].extras().fix_command;
  app.m_status_message = I18n::instance().trf("Copied: %s", command.c_str());
  app.m_status_failed = false;
  lock.unlock();
  app.copy_to_clipboard(command);
}

// Selection: what is ticked, in what order entries are listed, and what the
// user keeps.

void toggle_item(App& app, int index) {
  Lock lock(app.m_mutex);
  if (Item* item = current_item(app, index); item && App::tickable(*item)) item->selected = !item->selected;
}

void toggle_project(App& app, int index) {
  Lock lock(app.m_mutex);
  if (!valid_project(app, index)) return;
  // A ticked project is unticked whole; else it gets what "Safe ones" would tick.
  const projects::Project& project = app.m_projects.rows[static_cast<size_t>(index)];
  if (app.project_ticked(project)) {
    for (size_t e : project.entries)
      if (Item* item = app.project_item(e)) item->selected = false;
  } else if (!project.dirty()) {
    for (size_t e : project.entries)
      if (Item* item = app.project_item(e); item && App::offered_as_safe(*item)) item->selected = true;
  }
}

void toggle_project_entry(App& app, int index) {
  Lock lock(app.m_mutex);
  // The same rule as a category's own card.
  if (index < 0) return;
  if (Item* item = app.project_item(static_cast<size_t>(index)); item && App::tickable(*item))
    item->selected = !item->selected;
}

void reveal_project_entry(App& app, int index) {
  Lock lock(app.m_mutex);
  const Item* item = index >= 0 ? app.project_item(static_cast<size_t>(index)) : nullptr;
  if (!item) return;
  const std::string path = item->path;
  lock.unlock();
  app.reveal_or_explain(path);
}

void open_project(App& app, int index) {
  Lock lock(app.m_mutex);
  if (!valid_project(app, index)) return;
  const std::string& path = app.m_projects.rows[static_cast<size_t>(index)].path;
  if (!app.m_open_projects.erase(path)) app.m_open_projects.insert(path);
}

void select_all_safe(App& app, int) {
  Lock lock(app.m_mutex);
  if (CatState* cat = app.current_category()) app.select_all_safe(*cat);
}

void select_none(App& app, int) {
  Lock lock(app.m_mutex);
  if (CatState* cat = app.current_category()) app.select_none(*cat);
}

void ask_older_than(App& app, int index) { app.ask_older_than(index); }

void sort_entries(App& app, int) {
  SettingsStore& store = SettingsStore::instance();
  Lock lock(app.m_mutex);
  const EntryOrder next = static_cast<EntryOrder>((static_cast<int>(app.m_entry_order) + 1) % 3);
  app.set_entry_order(next);
  store.mutable_get().entry_order = entry_order_word(next);
  lock.unlock();
  store.save();
}

// KeepItem and KeepProject: on a kept entry the control stops keeping what
// keeps it, the entry itself or the project folder around it.
void keep_entry(App& app, int index, bool project) {
  Lock lock(app.m_mutex);
  const Item* item = current_item(app, index);
  if (!item) return;
  const bool keep = !item->kept;
  const std::string path = !keep    ? keep_list::covering(item->path)
                           : project ? App::project_folder_of(*app.current_category(), *item)
                                     : item->path;
  lock.unlock();
  if (!path.empty()) app.set_kept(path, keep);
}

void keep_item(App& app, int index) { keep_entry(app, index, false); }

void keep_project(App& app, int index) { keep_entry(app, index, true); }

void keep_project_row(App& app, int index) {
  Lock lock(app.m_mutex);
  if (!valid_project(app, index)) return;
  // The control stops keeping what keeps the project, or keeps its folder.
  const std::string folder = app.m_projects.rows[static_cast<size_t>(index)].path;
  const std::string covering = keep_list::covering(folder);
  lock.unlock();
  app.set_kept(covering.empty() ? folder : covering, covering.empty());
}

void unkeep_folder(App& app, int index) {
  const std::vector<std::string>& kept = SettingsStore::instance().get().kept;
  if (index < 0 || static_cast<size_t>(index) >= kept.size()) return;
  const std::string path = kept[index];
  app.set_kept(path, false);
}

// The clean and the dialog's buttons.

void clean(App& app, int) { app.confirm_clean(); }

void press_dialog_button(App& app, int id) {
  Lock lock(app.m_mutex);
  app.m_overlay = App::Overlay::None;
  const int choices = static_cast<int>(std::size(App::OLDER_THAN_DAYS));
  if (id >= App::CMD_OLDER_THAN_FIRST && id < App::CMD_OLDER_THAN_FIRST + choices) {
    const int days = App::OLDER_THAN_DAYS[id - App::CMD_OLDER_THAN_FIRST];
    const time_t now = ::time(nullptr);
    for (size_t c = 0; c < app.m_cats.size(); ++c)
      if (app.m_older_than_scope < 0 || static_cast<size_t>(app.m_older_than_scope) == c)
        app.select_older_than(app.m_cats[c], days, now);
  } else if (id == App::CMD_SHOW_MANUAL) {
    open_screen(app, App::MANUAL_SELECTION);
  } else if (id == App::CMD_CLEAN_CONFIRM) {
    lock.unlock();
    app.start_clean();
  }
}

// Settings.

void choose_theme(App& app, int id) {
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get().theme = id == App::CMD_THEME_LIGHT ? "light" : id == App::CMD_THEME_DARK ? "dark" : "auto";
  store.save();
  app.apply_theme();
}

void choose_language(App& app, int id) {
  SettingsStore& store = SettingsStore::instance();
  Lock lock(app.m_mutex);
  std::string& language = store.mutable_get().language;
  if (id == App::CMD_LANG_AUTO) {
    language = "auto";
  } else {
    const std::vector<LanguageInfo> languages = I18n::instance().available();
    const int n = id - App::CMD_LANG_FIRST;
    if (n >= 0 && static_cast<size_t>(n) < languages.size()) language = languages[n].code;
  }
  I18n::instance().set_language(language);
  if (app.m_overlay == App::Overlay::Language) app.m_overlay = App::Overlay::Settings;
  lock.unlock();
  store.save();
}

void choose_projects(App& app, int) {
  const std::string picked = shell_ops::pick_folder(GTK_WINDOW(app.m_window));
  if (picked.empty()) return;
  if (const char* refusal = deletion_guard::projects_folder_refusal(picked, real_home())) {
    app.show_dialog(tr("Projects folder"), tr(refusal), {{App::CMD_CANCEL, tr("Close"), false, true}});
    return;
  }
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get().projects_root = picked;
  store.save();
  // The catalog may change only while no scan thread runs. A clean reads no
  // catalog and is not waited for.
  if (!app.m_cleaning) app.cancel_scan();
  catalog::set_projects_root(picked);
  app.request_scan();
}

// The file-manager command field.

void edit_file_manager(App& app, int) { app.fm_begin_edit(); }

void clear_file_manager(App& app, int) {
  app.m_fm_text.clear();
  app.m_fm_caret = 0;
  app.m_fm_editing = false;
  SettingsStore& store = SettingsStore::instance();
  store.mutable_get().file_manager_command.clear();
  store.save();
}

void test_file_manager(App& app, int) {
  if (!shell_ops::reveal_in_file_manager(real_home()))
    app.show_dialog(tr("File manager"),
                    tr("The file manager could not be started. Check the command, or empty the field to use the "
                       "system default."),
                    {{App::CMD_CANCEL, tr("Close"), false, true}}, true);
}

// Tab skips None and the panel's MenuItem (it catches stray clicks between
// an overlay's controls), and a card's keep controls: they show with the
// pointer or the focus on the card, so Tab would find them only there, and
// the key k on the card is their way from the keyboard.
constexpr bool TAB = true, NO_TAB = false;

constexpr std::array<App::ActionRow, App::ACT_COUNT> ACTIONS = {{
    {Act::None, "None", Role::PushButton, NO_TAB, Act::None, nothing},
    {Act::SelectOverview, "SelectOverview", Role::PageTab, TAB, Act::None, select_overview},
    {Act::SelectCategory, "SelectCategory", Role::PageTab, TAB, Act::RevealCategory, select_category},
    {Act::SelectManual, "SelectManual", Role::PageTab, TAB, Act::None, select_manual},
    {Act::OpenManualItem, "OpenManualItem", Role::PushButton, TAB, Act::None, reveal_manual_item},
    {Act::Rescan, "Rescan", Role::PushButton, TAB, Act::None, rescan},
    {Act::CancelScan, "CancelScan", Role::PushButton, TAB, Act::None, cancel_scan},
    {Act::AppMenu, "AppMenu", Role::PushButton, TAB, Act::None, toggle_settings},
    {Act::SettingsTheme, "SettingsTheme", Role::RadioButton, TAB, Act::None, choose_theme},
    {Act::OpenLanguage, "OpenLanguage", Role::PushButton, TAB, Act::None, open_language},
    {Act::SettingsLang, "SettingsLang", Role::RadioButton, TAB, Act::None, choose_language},
    {Act::ChooseProjects, "ChooseProjects", Role::PushButton, TAB, Act::None, choose_projects},
    {Act::ResetProjects, "ResetProjects", Role::PushButton, TAB, Act::None, nothing},
    {Act::EditFileManager, "EditFileManager", Role::Entry, TAB, Act::None, edit_file_manager},
    {Act::ClearFileManager, "ClearFileManager", Role::PushButton, TAB, Act::None, clear_file_manager},
    {Act::TestFileManager, "TestFileManager", Role::PushButton, TAB, Act::None, test_file_manager},
    {Act::About, "About", Role::PushButton, TAB, Act::None, open_about},
    {Act::LinkWebsite, "LinkWebsite", Role::Link, TAB, Act::None, open_website},
    {Act::LinkContact, "LinkContact", Role::Link, TAB, Act::None, open_contact},
    {Act::ToggleItem, "ToggleItem", Role::CheckBox, TAB, Act::RevealItem, toggle_item},
    {Act::SelectAllSafe, "SelectAllSafe", Role::PushButton, TAB, Act::None, select_all_safe},
    {Act::SelectNone, "SelectNone", Role::PushButton, TAB, Act::None, select_none},
    {Act::RevealItem, "RevealItem", Role::PushButton, TAB, Act::None, reveal_item},
    {Act::RevealCategory, "RevealCategory", Role::PushButton, TAB, Act::None, reveal_category},
    {Act::Clean, "Clean", Role::PushButton, TAB, Act::None, clean},
    {Act::TopConsumer, "TopConsumer", Role::ListItem, TAB, Act::None, select_category},
    {Act::LegendEntry, "LegendEntry", Role::ListItem, TAB, Act::None, highlight_legend},
    {Act::DialogButton, "DialogButton", Role::PushButton, TAB, Act::None, press_dialog_button},
    {Act::MenuItem, "MenuItem", Role::PushButton, NO_TAB, Act::None, nothing},
    {Act::CloseOverlay, "CloseOverlay", Role::PushButton, TAB, Act::None, close_overlay},
    {Act::KeepItem, "KeepItem", Role::PushButton, NO_TAB, Act::None, keep_item},
    {Act::KeepProject, "KeepProject", Role::PushButton, NO_TAB, Act::None, keep_project},
    {Act::UnkeepFolder, "UnkeepFolder", Role::PushButton, TAB, Act::None, unkeep_folder},
    {Act::SortEntries, "SortEntries", Role::PushButton, TAB, Act::None, sort_entries},
    {Act::OlderThan, "OlderThan", Role::PushButton, TAB, Act::None, ask_older_than},
    {Act::CopyCommand, "CopyCommand", Role::PushButton, TAB, Act::None, copy_command},
    {Act::SelectProjects, "SelectProjects", Role::PageTab, TAB, Act::None, select_projects},
    {Act::ToggleProject, "ToggleProject", Role::CheckBox, TAB, Act::None, toggle_project},
    {Act::KeepProjectRow, "KeepProjectRow", Role::PushButton, TAB, Act::None, keep_project_row},
    {Act::OpenProject, "OpenProject", Role::PushButton, TAB, Act::None, open_project},
    {Act::ToggleProjectEntry, "ToggleProjectEntry", Role::CheckBox, TAB, Act::RevealProjectEntry,
     toggle_project_entry},
    {Act::RevealProjectEntry, "RevealProjectEntry", Role::PushButton, TAB, Act::None, reveal_project_entry},
}};

// Row i is the row of the action of value i, so a lookup is an index.
constexpr bool rows_in_order() {
  for (size_t i = 0; i < ACTIONS.size(); ++i)
    if (static_cast<size_t>(ACTIONS[i].act) != i || ACTIONS[i].run == nullptr) return false;
  return true;
}
static_assert(rows_in_order(), "the action table needs one row per Act, in the order of their values");

}  // namespace

const App::ActionRow& App::action_row(Act act) {
  const auto i = static_cast<size_t>(act);
  return i < ACTIONS.size() ? ACTIONS[i] : ACTIONS[0];
}

void App::run_action(Act act, int index) { action_row(act).run(*this, index); }
