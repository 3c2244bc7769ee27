// SPDX-License-Identifier: GPL-3.0-or-later
// Input: clicks routed to the action of the target under the pointer,
// hovering, keys, the wheel, and the single-line editor of the custom
// file-manager command in the Settings overlay.
#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app.h"
#include "build_info.h"
#include "deletion_guard.h"
#include "i18n.h"
#include "keep_list.h"
#include "paths.h"
#include "settings.h"
#include "shell_ops.h"
#include "strutil.h"

namespace {

constexpr double SCROLL_STEP = 60;
constexpr size_t FM_MAX_BYTES = 300;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Adds step to offset, stopping at 0 and at the last position that still
// fills the visible height.
double scrolled(double offset, double step, double content_height, double visible_height) {
  const double moved = offset + step;
  if (moved < 0) return 0;
  return std::min(moved, std::max(0.0, content_height - visible_height));
}

}  // namespace

void App::on_motion(double x, double y) {
  m_mouse_x = x;
  m_mouse_y = y;
  const HitTarget hit = target_at(x, y);
  if (hit.act != m_hover_act || hit.index != m_hover_index) {
    m_hover_act = hit.act;
    m_hover_index = hit.index;
    request_redraw();
    return;
  }
  // The chart follows the pointer within a legend entry.
  if (m_hover_act == Act::LegendEntry || m_highlight_group != -1) request_redraw();
}

void App::request_scan() {
  if (m_cleaning)
    m_rescan_pending = true;
  else
    start_scan();
}

void App::on_click(double x, double y, bool right_button) {
  const HitTarget hit = target_at(x, y);
  Act act = hit.act;
  if (right_button) {
    if (act == Act::ToggleItem) act = Act::RevealItem;
    else if (act == Act::SelectCategory) act = Act::RevealCategory;
  }
  // Any click but one on the field ends its editing, so no action below
  // finds the field focused.
  if (m_fm_editing && act != Act::EditFileManager) fm_commit();
  focus_on_click(hit);
  if (m_overlay != Overlay::None && act == Act::None) {
    overlay_back();
    request_redraw();
    return;
  }
  run_action(act, hit.index);
  request_redraw();
}

void App::run_action(Act act, int index) {
  // Held while the action reads or changes the model; released before
  // anything that takes the mutex itself, joins the worker, runs a nested
  // event loop, waits for another program or writes the settings file.
  std::unique_lock<std::mutex> lock(m_mutex);
  const auto valid_cat = [&](int i) { return i >= 0 && static_cast<size_t>(i) < m_cats.size(); };
  SettingsStore& store = SettingsStore::instance();

  switch (act) {
    case Act::None:
    case Act::MenuItem:
    case Act::ResetProjects:
      break;
    case Act::SelectOverview:
      m_selection.clear();
      m_scroll = 0;
      break;
    case Act::SelectCategory:
    case Act::TopConsumer:
      if (valid_cat(index)) {
        m_selection = m_cats[index].def.id;
        m_scroll = 0;
      }
      break;
    case Act::SelectManual:
      m_selection = MANUAL_SELECTION;
      m_scroll = 0;
      break;
    case Act::SelectProjects:
      m_selection = PROJECTS_SELECTION;
      m_scroll = 0;
      break;
    case Act::ToggleProject:
      // A ticked project is unticked whole; else it gets what "Safe ones" would tick.
      if (index >= 0 && static_cast<size_t>(index) < m_projects.rows.size()) {
        const projects::Project& project = m_projects.rows[static_cast<size_t>(index)];
        if (project_ticked(project)) {
          for (size_t e : project.entries)
            if (Item* item = project_item(e)) item->selected = false;
        } else if (!project.dirty()) {
          for (size_t e : project.entries)
            if (Item* item = project_item(e); item && offered_as_safe(*item)) item->selected = true;
        }
      }
      break;
    case Act::OpenProject:
      if (index >= 0 && static_cast<size_t>(index) < m_projects.rows.size()) {
        const std::string& path = m_projects.rows[static_cast<size_t>(index)].path;
        if (!m_open_projects.erase(path)) m_open_projects.insert(path);
      }
      break;
    case Act::ToggleProjectEntry:
      // The same rule as a category's own card.
      if (index >= 0)
        if (Item* item = project_item(static_cast<size_t>(index)); item && tickable(*item)) item->selected = !item->selected;
      break;
    case Act::OpenManualItem:
      if (index >= 0 && static_cast<size_t>(index) < m_manual.size()) {
        const std::string path = m_manual[index].path;
        lock.unlock();
        reveal_or_explain(path);
      }
      break;
    case Act::CopyCommand:
      if (index >= 0 && static_cast<size_t>(index) < m_manual.size() && !m_manual[index].fix_command.empty()) {
        const std::string command = m_manual[index].fix_command;
        m_status_message = I18n::instance().trf("Copied: %s", command.c_str());
        m_status_failed = false;
        lock.unlock();
        copy_to_clipboard(command);
      }
      break;
    case Act::Rescan:
      if (!m_scanning && !m_cleaning) {
        lock.unlock();
        start_scan();
      }
      break;
    case Act::CancelScan:
      m_cancel->store(true);
      break;
    case Act::AppMenu:
      if (m_overlay == Overlay::Settings) {
        m_overlay = Overlay::None;
      } else {
        m_fm_text = store.get().file_manager_command;
        m_fm_caret = m_fm_text.size();
        m_fm_editing = false;
        m_fm_detected_valid = false;
        m_overlay = Overlay::Settings;
      }
      break;
    case Act::SettingsTheme:
      store.mutable_get().theme = index == CMD_THEME_LIGHT ? "light" : index == CMD_THEME_DARK ? "dark" : "auto";
      lock.unlock();
      store.save();
      apply_theme();
      break;
    case Act::OpenLanguage:
      m_overlay = Overlay::Language;
      break;
    case Act::SettingsLang: {
      std::string& language = store.mutable_get().language;
      if (index == CMD_LANG_AUTO) {
        language = "auto";
      } else {
        const std::vector<LanguageInfo> languages = I18n::instance().available();
        const int n = index - CMD_LANG_FIRST;
        if (n >= 0 && static_cast<size_t>(n) < languages.size()) language = languages[n].code;
      }
      I18n::instance().set_language(language);
      if (m_overlay == Overlay::Language) m_overlay = Overlay::Settings;
      lock.unlock();
      store.save();
      break;
    }
    case Act::ChooseProjects: {
      lock.unlock();
      const std::string picked = shell_ops::pick_folder(GTK_WINDOW(m_window));
      if (picked.empty()) break;
      if (const char* refusal = deletion_guard::projects_folder_refusal(picked, real_home())) {
        show_dialog(tr("Projects folder"), tr(refusal), {{CMD_CANCEL, tr("Close"), false, true}});
        break;
      }
      store.mutable_get().projects_root = picked;
      store.save();
      // The catalog may change only while no scan thread runs. A clean reads
      // no catalog and is not waited for.
      if (!m_cleaning) cancel_scan();
      catalog::set_projects_root(picked);
      request_scan();
      break;
    }
    case Act::EditFileManager:
      fm_begin_edit();
      break;
    case Act::ClearFileManager:
      m_fm_text.clear();
      m_fm_caret = 0;
      m_fm_editing = false;
      store.mutable_get().file_manager_command.clear();
      lock.unlock();
      store.save();
      break;
    case Act::TestFileManager: {
      lock.unlock();
      if (!shell_ops::reveal_in_file_manager(real_home()))
        show_dialog(tr("File manager"),
                    tr("The file manager could not be started. Check the command, or empty the field to use the "
                       "system default."),
                    {{CMD_CANCEL, tr("Close"), false, true}}, true);
      break;
    }
    case Act::About:
      m_overlay = Overlay::About;
      break;
    case Act::LinkWebsite:
      lock.unlock();
      shell_ops::open_url(build_info::WEBSITE);
      break;
    case Act::LinkContact:
      lock.unlock();
      shell_ops::open_url(std::string("mailto:") + build_info::CONTACT_EMAIL);
      break;
    case Act::ToggleItem:
      if (CatState* cat = current_category(); cat && index >= 0 && static_cast<size_t>(index) < cat->items.size()) {
        Item& item = cat->items[index];
        if (tickable(item)) item.selected = !item.selected;
      }
      break;
    case Act::KeepItem:
    case Act::KeepProject:
      if (CatState* cat = current_category(); cat && index >= 0 && static_cast<size_t>(index) < cat->items.size()) {
        // On a kept entry the control stops keeping what keeps it: the entry
        // itself or the project folder around it.
        const Item& item = cat->items[index];
        const bool keep = !item.kept;
        const std::string path = !keep                        ? keep_list::covering(item.path)
                                 : act == Act::KeepProject ? project_folder_of(*cat, item)
                                                             : item.path;
        lock.unlock();
        if (!path.empty()) set_kept(path, keep);
      }
      break;
    case Act::KeepProjectRow:
      // The control stops keeping what keeps the project, or keeps its folder.
      if (index >= 0 && static_cast<size_t>(index) < m_projects.rows.size()) {
        const std::string folder = m_projects.rows[static_cast<size_t>(index)].path;
        const std::string covering = keep_list::covering(folder);
        lock.unlock();
        set_kept(covering.empty() ? folder : covering, covering.empty());
      }
      break;
    case Act::UnkeepFolder: {
      const std::vector<std::string>& kept = SettingsStore::instance().get().kept;
      if (index >= 0 && static_cast<size_t>(index) < kept.size()) {
        const std::string path = kept[index];
        lock.unlock();
        set_kept(path, false);
      }
      break;
    }
    case Act::SelectAllSafe:
      if (CatState* cat = current_category()) select_all_safe(*cat);
      break;
    case Act::SelectNone:
      if (CatState* cat = current_category()) select_none(*cat);
      break;
    case Act::RevealItem:
      if (CatState* cat = current_category(); cat && index >= 0 && static_cast<size_t>(index) < cat->items.size()) {
        const std::string path = cat->items[index].path;
        lock.unlock();
        reveal_or_explain(path);
      }
      break;
    case Act::RevealCategory:
      if (valid_cat(index)) {
        const std::string path = m_cats[index].def.path;
        lock.unlock();
        reveal_or_explain(path);
      }
      break;
    case Act::Clean:
      lock.unlock();
      confirm_clean();
      break;
    case Act::LegendEntry:
      m_highlight_group = m_highlight_group == index ? -1 : index;
      break;
    case Act::SortEntries: {
      const EntryOrder next = static_cast<EntryOrder>((static_cast<int>(m_entry_order) + 1) % 3);
      set_entry_order(next);
      store.mutable_get().entry_order = entry_order_word(next);
      lock.unlock();
      store.save();
      break;
    }
    case Act::OlderThan:
      lock.unlock();
      ask_older_than(index);
      break;
    case Act::DialogButton:
      m_overlay = Overlay::None;
      if (index >= CMD_OLDER_THAN_FIRST && index < CMD_OLDER_THAN_FIRST + static_cast<int>(std::size(OLDER_THAN_DAYS))) {
        const int days = OLDER_THAN_DAYS[index - CMD_OLDER_THAN_FIRST];
        const time_t now = ::time(nullptr);
        for (size_t c = 0; c < m_cats.size(); ++c)
          if (m_older_than_scope < 0 || static_cast<size_t>(m_older_than_scope) == c)
            select_older_than(m_cats[c], days, now);
      } else if (index == CMD_SHOW_MANUAL) {
        m_selection = MANUAL_SELECTION;
        m_scroll = 0;
      } else if (index == CMD_CLEAN_CONFIRM) {
        lock.unlock();
        start_clean();
      }
      break;
    case Act::CloseOverlay:
      overlay_back();
      break;
  }
}

void App::overlay_back() { m_overlay = m_overlay == Overlay::Language ? Overlay::Settings : Overlay::None; }

double App::wheel_step(const GdkEventScroll& event) {
  switch (event.direction) {
    case GDK_SCROLL_UP:
      return -SCROLL_STEP;
    case GDK_SCROLL_DOWN:
      return SCROLL_STEP;
    case GDK_SCROLL_SMOOTH:
      return SCROLL_STEP * event.delta_y;
    default:
      return 0;
  }
}

void App::on_scroll(double x, double y, double step) {
  // An open overlay keeps the wheel from the screen below it.
  if (m_overlay != Overlay::None) {
    OverlayScroll& scroll = m_overlay_scroll;
    if (scroll.overlay == m_overlay && mirror(scroll.view).contains(x, y))
      scroll.offset = scrolled(scroll.offset, step, scroll.height, scroll.view.h);
    request_redraw();
    return;
  }
  // The regions are logical; the pointer is where the sidebar is drawn.
  if (mirror(m_r_sidebar).contains(x, y))
    m_sidebar_scroll = scrolled(m_sidebar_scroll, step, m_sidebar_height, m_r_sidebar.h);
  else
    m_scroll = scrolled(m_scroll, step, m_content_height, m_r_content.h);
  request_redraw();
}

void App::on_key(guint keyval, GdkModifierType state) {
  if (focus_key(keyval, state)) {
    request_redraw();
    return;
  }
  if (m_fm_editing && m_overlay == Overlay::Settings && fm_key(keyval, state)) {
    request_redraw();
    return;
  }
  const double page = std::max(static_cast<double>(m_r_content.h) - SCROLL_STEP, 80.0);
  const double content_height = m_content_height;
  const double visible = m_r_content.h;
  switch (keyval) {
    case GDK_KEY_Escape:
      if (m_overlay == Overlay::None) return;
      fm_commit();
      overlay_back();
      break;
    case GDK_KEY_F5:
      request_scan();
      break;
    case GDK_KEY_r:
    case GDK_KEY_R:
      if (!(state & GDK_CONTROL_MASK)) return;
      request_scan();
      break;
    case GDK_KEY_Down:
      m_scroll = scrolled(m_scroll, SCROLL_STEP, content_height, visible);
      break;
    case GDK_KEY_Page_Down:
      m_scroll = scrolled(m_scroll, page, content_height, visible);
      break;
    case GDK_KEY_Up:
      m_scroll = scrolled(m_scroll, -SCROLL_STEP, content_height, visible);
      break;
    case GDK_KEY_Page_Up:
      m_scroll = scrolled(m_scroll, -page, content_height, visible);
      break;
    case GDK_KEY_Home:
      m_scroll = 0;
      break;
    default:
      return;
  }
  request_redraw();
}

void App::fm_begin_edit() {
  m_fm_editing = true;
  m_fm_caret = m_fm_text.size();
}

void App::fm_commit() {
  if (!m_fm_editing) return;
  m_fm_editing = false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string text = m_fm_text;
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.erase(0, start);
  if (!text.empty() && !settings_util::valid_file_manager_command(text)) text.clear();
  m_fm_text = text;
  m_fm_caret = m_fm_text.size();
  SettingsStore& store = SettingsStore::instance();
  if (store.get().file_manager_command != text) {
    store.mutable_get().file_manager_command = text;
    store.save();
  }
}

void App::fm_paste(const std::string& clipboard) {
  const std::string first_line = clipboard.substr(0, clipboard.find_first_of("\r\n"));
  std::string accepted;
  for (char c : first_line) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '"' || c == '\\') continue;
    accepted += c;
  }
  // Whole characters only, so the field never holds a broken sequence.
  const size_t room = m_fm_text.size() < FM_MAX_BYTES ? FM_MAX_BYTES - m_fm_text.size() : 0;
  accepted = su::truncate_utf8(accepted, room);
  m_fm_text.insert(m_fm_caret, accepted);
  m_fm_caret += accepted.size();
}

bool App::fm_key(guint keyval, GdkModifierType state) {
  if ((state & GDK_CONTROL_MASK) && (keyval == GDK_KEY_v || keyval == GDK_KEY_V)) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (gchar* text = clipboard ? gtk_clipboard_wait_for_text(clipboard) : nullptr) {
      fm_paste(text);
      g_free(text);
    }
    return true;
  }
  std::string& text = m_fm_text;
  size_t& caret = m_fm_caret;
  switch (keyval) {
    case GDK_KEY_BackSpace:
      if (caret > 0) {
        size_t start = caret - 1;
        while (start > 0 && is_continuation(text[start])) --start;
        text.erase(start, caret - start);
        caret = start;
      }
      return true;
    case GDK_KEY_Delete:
      if (caret < text.size()) {
        size_t end = caret + 1;
        while (end < text.size() && is_continuation(text[end])) ++end;
        text.erase(caret, end - caret);
      }
      return true;
    case GDK_KEY_Left:
      if (caret > 0) {
        --caret;
        while (caret > 0 && is_continuation(text[caret])) --caret;
      }
      return true;
    case GDK_KEY_Right:
      if (caret < text.size()) {
        ++caret;
        while (caret < text.size() && is_continuation(text[caret])) ++caret;
      }
      return true;
    case GDK_KEY_Home:
      caret = 0;
      return true;
    case GDK_KEY_End:
      caret = text.size();
      return true;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_Escape:
      fm_commit();
      return true;
    default:
      break;
  }
  const gunichar ch = gdk_keyval_to_unicode(keyval);
  if (ch < 0x20 || ch == 0x7F || ch == '"' || ch == '\\') return false;
  char utf8[6];
  const int length = g_unichar_to_utf8(ch, utf8);
  if (text.size() + length <= FM_MAX_BYTES) {
    text.insert(caret, utf8, length);
    caret += length;
  }
  return true;
}
