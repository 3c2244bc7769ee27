// SPDX-License-Identifier: GPL-3.0-or-later
// What an assistive technology is shown of a frame: one node per target
// with the role, name and states it has on screen, and the texts that are
// not part of any target as labels. Names are the texts painted inside a
// target, so they are translated and match what a sighted user reads; where
// the painting shortens a text, the model gives the whole one.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "app.h"
#include "format.h"
#include "i18n.h"
#include "keep_list.h"
#include "strutil.h"
#include "settings.h"

namespace {

using Act = App::Act;
using Role = App::A11yRole;

constexpr double ROW_QUANTUM = 6;  // as in the focus order

// Without the isolation marks that keep numbers and paths upright in a
// right-to-left language: a screen reader needs none of them.
std::string spoken(std::string text) {
  static const char* const marks[] = {"\u2066", "\u2067", "\u2068", "\u2069"};
  for (const char* mark : marks)
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) text.erase(at, 3);
  return text;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// Marks alone (a cross, an arrow, a dash) say nothing a role does not.
bool says_something(const std::string& text) {
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return !text.empty();
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
    if (g_unichar_isalnum(g_utf8_get_char(p))) return true;
  return false;
}

bool centre_in(const RectF& inner, const RectF& outer) {
  return outer.contains(inner.x + inner.w / 2.0, inner.y + inner.h / 2.0);
}

}  // namespace

void App::note_painted_text(const RectF& r, const std::string& text) {
  // Texts the clip hides (a card half under the header) are not on screen.
  double x0, y0, x1, y1;
  cairo_clip_extents(m_cr, &x0, &y0, &x1, &y1);
  const double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
  if (cx < x0 || cx > x1 || cy < y0 || cy > y1) return;
  // An overlay starts its frame part with the backdrop's target.
  const bool on_overlay = m_overlay != Overlay::None && !m_targets.empty() && is_backdrop(m_targets.front());
  m_painted_texts.push_back({r, text, on_overlay});
}

void App::note_reading_group(const RectF& r) {
  if (m_a11y_listening) m_reading_groups.push_back(mirror(r));
}

// What an entry of the category or a row of the manual list says, drawn or
// not. The caller holds m_mutex.
void App::describe_item(A11yNode& node, const Item& item) {
  node.checkable = true;
  node.name = su::printable(item.name);
  node.checked = item.selected;
  // Never ticked: offered, but unavailable, with the tool's command.
  node.sensitive = tickable(item);
  node.description = joined({su::printable(item.path), item.size_known ? fmt::bytes(item.size) : std::string(),
                             tr(catalog::safety_title(item.safety)), provenance::describe(item.verdict),
                             keep_pill(item), version_note(item),
                             item.kept ? std::string(tr("kept by you")) : std::string(),
                             item.left_to_its_tool() || !item.extras().removal.empty() ? item_location_line(item)
                                                                              : std::string(),
                             item_age_line(item)},
                            ", ");
}

void App::describe_entry(A11yNode& node, const CatState* cat) {
  const int i = node.index;
  if (node.act == Act::OpenManualItem || node.act == Act::CopyCommand) {
    if (i >= 0 && static_cast<size_t>(i) < m_manual.size()) {
      const Item& item = m_manual[i];
      node.description =
          joined({su::printable(item.name), su::printable(item.path), su::printable(item.extras().detail),
                  item.extras().failure.blocking.empty() ? std::string() : manual_location_line(item),
                  node.act == Act::CopyCommand ? su::printable(item.extras().fix_command) : std::string()},
                 ", ");
    }
    return;
  }
  node.checkable = true;
  node.keep = Act::KeepItem;
  if (!cat || i < 0 || static_cast<size_t>(i) >= cat->items.size()) return;
  describe_item(node, cat->items[i]);
}

std::optional<App::A11yNode> App::accessible_list() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_overlay != Overlay::None) return std::nullopt;
  A11yNode list;
  list.act = Act::None;
  list.role = Role::List;
  list.rect = mirror(m_focus.list.view);
  if (const CatState* cat = current_category()) {
    // A key of the category and its order: the entries made for a client go
    // with the list when another category opens or the entries are re-sorted.
    list.index = LIST_KEY - LIST_ORDERS * static_cast<int>(cat - m_cats.data()) - static_cast<int>(m_entry_order);
    list.items = Act::ToggleItem;
    list.total = static_cast<int>(cat->items.size());
    list.name = tr(cat->def.title.c_str());
  } else if (m_selection == MANUAL_SELECTION) {
    list.index = LIST_KEY + 1;
    list.items = Act::OpenManualItem;
    list.total = static_cast<int>(m_manual.size());
    list.name = tr("Remove manually");
  } else {
    return std::nullopt;
  }
  return list;
}

App::A11yNode App::accessible_entry(Act items, int index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const bool copies = items == Act::OpenManualItem && index >= 0 && static_cast<size_t>(index) < m_manual.size() &&
                      !m_manual[index].extras().fix_command.empty();
  const Act act = copies ? Act::CopyCommand : items;
  A11yNode node;
  node.act = act;
  node.index = index;
  node.role = action_row(act).role;
  node.secondary = action_row(act).right_click;
  node.focusable = true;
  node.shown = false;
  // Where it would be drawn: beyond the list's view, above or below it.
  const EntryList& list = m_focus.list;
  node.rect = mirror(RectF{list.view.x, static_cast<float>(list.first_top + index * list.pitch), list.view.w,
                           static_cast<float>(list.pitch)});
  // The manual row's control is its button, named by its label.
  if (act == Act::OpenManualItem) node.name = tr("Show in file manager");
  if (act == Act::CopyCommand) node.name = tr("Copy command");
  describe_entry(node, current_category());
  return node;
}

std::vector<App::A11yNode> App::accessible_tree() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const CatState* cat = current_category();
  const SettingsStore& store = SettingsStore::instance();
  I18n& i18n = I18n::instance();

  // The panel of an open overlay; its texts and targets are all there is.
  const HitTarget* panel = nullptr;
  if (m_overlay != Overlay::None)
    for (const HitTarget& t : m_targets)
      if (t.act == Act::MenuItem) panel = &t;
  const auto counts = [&](const HitTarget& t) {
    if (t.act == Act::None || t.act == Act::MenuItem) return false;
    return !is_backdrop(t);
  };

  // Under an open overlay only the texts painted on it are read: the screen
  // below is covered, and its texts name none of the overlay's controls.
  const auto readable = [&](const PaintedText& p) { return !panel || p.on_overlay; };

  std::vector<A11yNode> nodes;
  std::vector<bool> claimed(m_painted_texts.size(), false);
  for (const HitTarget& t : m_targets) {
    if (!counts(t)) continue;
    if (std::any_of(nodes.begin(), nodes.end(), [&](const A11yNode& n) { return n.act == t.act && n.index == t.index; }))
      continue;
    A11yNode node;
    node.act = t.act;
    node.index = t.index;
    node.role = action_row(t.act).role;
    node.secondary = action_row(t.act).right_click;
    node.rect = t.rect;
    // A faded control is there but not available.
    node.sensitive = t.enabled;
    node.focusable = t.enabled;
    std::vector<std::string> inside;
    for (size_t i = 0; i < m_painted_texts.size(); ++i)
      if (!claimed[i] && readable(m_painted_texts[i]) && centre_in(m_painted_texts[i].rect, t.rect)) {
        claimed[i] = true;
        if (says_something(m_painted_texts[i].text)) inside.push_back(spoken(m_painted_texts[i].text));
      }
    if (!inside.empty()) {
      node.name = inside.front();
      node.description = joined(std::vector<std::string>(inside.begin() + 1, inside.end()), ", ");
    }
    const bool valid_cat = t.index >= 0 && static_cast<size_t>(t.index) < m_cats.size();
    switch (t.act) {
      case Act::SelectOverview:
        node.selectable = true;
        node.selected = m_selection.empty();
        break;
      case Act::SelectManual:
        node.selectable = true;
        node.selected = m_selection == MANUAL_SELECTION;
        break;
      case Act::SelectProjects:
        node.selectable = true;
        node.selected = m_selection == PROJECTS_SELECTION;
        break;
      case Act::KeepProjectRow:
        if (t.index >= 0 && static_cast<size_t>(t.index) < m_projects.rows.size()) {
          const projects::Project& project = m_projects.rows[static_cast<size_t>(t.index)];
          node.name = keep_list::covering(project.path).empty() ? tr("Keep this project") : tr("Stop keeping");
          node.description = joined({su::printable(project.name), su::printable(project.path)}, ", ");
        }
        break;
      case Act::ToggleProject:
        node.checkable = true;
        node.expandable = true;
        node.expand = Act::OpenProject;
        if (t.index >= 0 && static_cast<size_t>(t.index) < m_projects.rows.size()) {
          const projects::Project& project = m_projects.rows[static_cast<size_t>(t.index)];
          node.name = su::printable(project.name);
          node.checked = project_ticked(project);
          node.expanded = m_open_projects.count(project.path) > 0;
          node.description =
              joined({su::printable(project.path), fmt::bytes(project.total),
                      project.kept > 0 ? i18n.trf("%s kept", fmt::bytes(project.kept).c_str()) : std::string(),
                      work_tree_note(project)},
                     ", ");
        }
        break;
      case Act::OpenProject:
        // Its label says what it shows; the project it belongs to follows.
        // Named here: the card below claims the texts painted on it.
        node.name = tr("Leftovers");
        node.expandable = true;
        if (t.index >= 0 && static_cast<size_t>(t.index) < m_projects.rows.size()) {
          const projects::Project& project = m_projects.rows[static_cast<size_t>(t.index)];
          node.expanded = m_open_projects.count(project.path) > 0;
          node.description = joined({su::printable(project.name), su::printable(project.path)}, ", ");
        }
        break;
      case Act::ToggleProjectEntry:
        if (t.index >= 0)
          if (const Item* item = project_item(static_cast<size_t>(t.index))) describe_item(node, *item);
        node.checkable = true;
        break;
      case Act::SelectCategory:
        node.selectable = true;
        if (valid_cat) {
          node.name = tr(m_cats[t.index].def.title.c_str());
          node.selected = m_selection == m_cats[t.index].def.id;
        }
        break;
      case Act::TopConsumer:
        if (valid_cat) {
          node.name = tr(m_cats[t.index].def.title.c_str());
          node.description = spoken(ltr(fmt::bytes(m_frame.size_of(t.index))));
        }
        break;
      case Act::LegendEntry:
        node.selectable = true;
        node.selected = m_highlight_group == t.index;
        break;
      case Act::ToggleItem:
      case Act::OpenManualItem:
      case Act::CopyCommand:
        describe_entry(node, cat);
        break;
      case Act::KeepItem:
      case Act::KeepProject:
        // The control's label names the action; the entry it acts on follows.
        // Named here: the card below claims the texts painted on it.
        if (cat && t.index >= 0 && static_cast<size_t>(t.index) < cat->items.size()) {
          const Item& item = cat->items[t.index];
          node.name = item.kept                      ? tr("Stop keeping")
                      : t.act == Act::KeepProject ? tr("Keep this project")
                                                  : tr("Keep — never offer");
          const std::string& what =
              t.act == Act::KeepProject && !item.kept ? project_folder_of(*cat, item) : item.path;
          node.description = joined({su::printable(item.name), su::printable(what)}, ", ");
        }
        break;
      case Act::UnkeepFolder:
        if (t.index >= 0 && static_cast<size_t>(t.index) < store.get().kept.size())
          node.description = su::printable(store.get().kept[t.index]);
        break;
      case Act::SettingsTheme: {
        const std::string& theme = store.get().theme;
        node.checkable = true;
        node.checked = theme == (t.index == CMD_THEME_LIGHT  ? "light"
                                 : t.index == CMD_THEME_DARK ? "dark"
                                                             : "auto");
        break;
      }
      case Act::SettingsLang: {
        node.checkable = true;
        const std::vector<LanguageInfo> languages = i18n.available();
        const int n = t.index - CMD_LANG_FIRST;
        if (t.index == CMD_LANG_AUTO)
          node.checked = i18n.language() == "auto";
        else if (n >= 0 && static_cast<size_t>(n) < languages.size()) {
          node.name = languages[n].native_name;
          node.checked = languages[n].code == i18n.language();
        }
        break;
      }
      case Act::EditFileManager:
        node.name = tr("File manager");
        node.text = m_fm_text;
        if (m_fm_editing)
          node.caret = static_cast<int>(
              g_utf8_strlen(m_fm_text.c_str(), static_cast<gssize>(std::min(m_fm_caret, m_fm_text.size()))));
        node.description = joined(inside, ", ");
        break;
      case Act::ClearFileManager:
        // Painted as a cross.
        node.name = tr("Clear");
        node.description = m_fm_text;
        break;
      case Act::DialogButton:
        for (const DialogButton& b : m_dialog_buttons)
          if (b.id == t.index) node.name = b.label;
        break;
      case Act::AppMenu:
      case Act::OpenLanguage:
      case Act::OlderThan:
        node.has_popup = true;
        break;
      case Act::Rescan:
      case Act::CancelScan:
        // The faded button of a running clean answers but cannot cancel it.
        node.sensitive = !m_cleaning;
        break;
      default:
        break;
    }
    nodes.push_back(std::move(node));
  }

  // The texts no target claimed are labels; under an overlay only its own.
  int label = 0;
  for (size_t i = 0; i < m_painted_texts.size(); ++i) {
    const PaintedText& p = m_painted_texts[i];
    if (claimed[i] || !readable(p)) continue;
    const std::string text = spoken(p.text);
    if (!says_something(text)) continue;
    A11yNode node;
    node.act = Act::None;
    node.index = label++;
    node.role = Role::Label;
    node.name = text;
    node.rect = p.rect;
    nodes.push_back(std::move(node));
  }

  // Reading order, as the focus walks it: region, row, start edge; the
  // texts of a reading group stay together, ranked where the group starts.
  const RectF regions[] = {mirror(m_r_toolbar), mirror(m_r_sidebar), mirror(m_r_content), mirror(m_r_footer)};
  const auto start_edge = [&](const RectF& r) { return m_rtl ? m_width - (r.x + r.w) : r.x; };
  const auto row = [](const RectF& r) { return std::lround((r.y + r.h / 2.0) / ROW_QUANTUM); };
  const auto rank = [&](const A11yNode& n) {
    int region = 4;
    if (!panel)
      for (int i = 0; i < 4; ++i)
        if (centre_in(n.rect, regions[i])) {
          region = i;
          break;
        }
    const auto group = std::find_if(m_reading_groups.begin(), m_reading_groups.end(),
                                    [&](const RectF& g) { return centre_in(n.rect, g); });
    const long group_row = group == m_reading_groups.end() ? row(n.rect) : std::lround(group->y / ROW_QUANTUM);
    const double group_start = group == m_reading_groups.end() ? start_edge(n.rect) : start_edge(*group);
    return std::make_tuple(region, group_row, group_start, row(n.rect), start_edge(n.rect));
  };
  std::stable_sort(nodes.begin(), nodes.end(), [&](const A11yNode& a, const A11yNode& b) { return rank(a) < rank(b); });
  if (!panel) {
    // Last, and drawn nowhere: the line that speaks what just happened. It
    // waits under an overlay and speaks once the screen is back; an alert
    // speaks for itself.
    A11yNode status;
    status.act = Act::None;
    status.index = STATUS_NODE;
    status.role = Role::Status;
    status.name = spoken(m_announcement.text);
    status.text = status.name;
    status.live = m_announcement.live;
    status.serial = m_announcement.serial;
    nodes.push_back(std::move(status));
    return nodes;
  }

  const bool alert = m_overlay == Overlay::Dialog && m_dialog_alert;
  A11yNode dialog;
  dialog.act = Act::None;
  dialog.index = -1 - static_cast<int>(m_overlay) - (alert ? ALERT_KEY_OFFSET : 0);
  dialog.role = alert ? Role::Alert : Role::Dialog;
  dialog.live = alert ? A11yLive::Assertive : A11yLive::Off;
  dialog.rect = panel->rect;
  switch (m_overlay) {
    case Overlay::Dialog:
      dialog.name = m_dialog_title;
      dialog.description = m_dialog_message;
      // Title and message are the dialog's name and description.
      std::erase_if(nodes, [](const A11yNode& n) { return n.role == Role::Label; });
      break;
    case Overlay::About:
      dialog.name = tr("About");
      break;
    case Overlay::Settings:
      dialog.name = tr("Settings");
      break;
    case Overlay::Language:
    case Overlay::None:
      dialog.name = tr("Language");
      break;
  }
  dialog.children = std::move(nodes);
  return {dialog};
}
