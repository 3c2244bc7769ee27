// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard focus: which target has it, the order Tab walks, the arrow keys
// within the sidebar and the entry list, activation with Space and Return,
// and the ring that shows where the focus is.
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <tuple>

#include "app.h"
#include "settings.h"

namespace {

// The ring is two lines, a light one against the target and a dark one
// around it: whatever the colours of the target and of what lies behind,
// one of the two stands out from each by at least 3:1.
constexpr double RING_INNER = 1;    // from the target's edge to the middle of the light line
constexpr double RING_OUTER = 3;    // ... and to the middle of the dark line
constexpr double RING_WIDTH = 2;    // of each line
constexpr double RING_RADIUS = 10;  // of the dark line; the light one follows it
constexpr const char* RING_LIGHT = "#FFFFFF";
constexpr const char* RING_DARK = "#111111";
constexpr double ROW_QUANTUM = 6;   // centres this close share a row of the reading order

bool in_sidebar(App::Act act) {
  return act == App::Act::SelectOverview || act == App::Act::SelectManual || act == App::Act::SelectCategory ||
         act == App::Act::SelectProjects;
}

// The lists the arrows walk card by card.
bool in_list(App::Act act) {
  return act == App::Act::ToggleItem || act == App::Act::OpenManualItem || act == App::Act::CopyCommand ||
         act == App::Act::ToggleProject || act == App::Act::ToggleProjectEntry;
}

// Scrolls the list so that the card from top (unscrolled) over height shows whole.
void scroll_span_into_view(App& app, double top, double height) {
  const double view_h = app.m_focus.list.view.h;
  const double most = std::max(0.0, app.m_content_height - static_cast<double>(app.m_r_content.h));
  app.m_scroll = std::clamp(std::clamp(app.m_scroll, top + height - view_h, top), 0.0, most);
}

// Scrolls the list so that the card at index shows whole.
void scroll_entry_into_view(App& app, int index) {
  const double pitch = app.m_focus.list.pitch;
  scroll_span_into_view(app, index * pitch, pitch);
}

double centre_x(const RectF& r) { return r.x + r.w / 2.0; }
double centre_y(const RectF& r) { return r.y + r.h / 2.0; }

// The views that scroll. Their controls are drawn only while in view, so a
// Tab that would leave a view scrolls it on first.
enum ScrolledView : int { NO_VIEW = 0, SIDEBAR_VIEW = 1, CONTENT_VIEW = 2, OVERLAY_VIEW = 3 };
constexpr double TAB_PAGE = 0.75;  // of a view, scrolled per step of a Tab looking for the next control

struct Scroller {
  double* offset = nullptr;  // null: the view does not scroll now
  double most = 0;
  RectF shown;  // on screen
};

Scroller scroller(App& app, int view) {
  switch (view) {
    case SIDEBAR_VIEW:
      return {&app.m_sidebar_scroll, std::max(0.0, app.m_sidebar_height - app.m_r_sidebar.h),
              app.mirror(app.m_r_sidebar)};
    case CONTENT_VIEW: {
      // A detail screen's header stays put; only its list moves.
      const RectF& shown = app.m_selection.empty() ? app.m_r_content : app.m_focus.list.view;
      return {&app.m_scroll, std::max(0.0, app.m_content_height - app.m_r_content.h), app.mirror(shown)};
    }
    case OVERLAY_VIEW: {
      App::OverlayScroll& s = app.m_overlay_scroll;
      if (s.overlay != app.m_overlay || s.view.empty()) return {};
      return {&s.offset, std::max(0.0, s.height - s.view.h), app.mirror(s.view)};
    }
    default:
      return {};
  }
}

int view_of(App& app, const App::HitTarget& t) {
  const double cx = centre_x(t.rect), cy = centre_y(t.rect);
  if (app.m_overlay != App::Overlay::None) {
    const Scroller s = scroller(app, OVERLAY_VIEW);
    return s.offset && s.shown.contains(cx, cy) ? OVERLAY_VIEW : NO_VIEW;
  }
  if (app.mirror(app.m_r_sidebar).contains(cx, cy)) return SIDEBAR_VIEW;
  if (!app.mirror(app.m_r_content).contains(cx, cy)) return NO_VIEW;
  return app.m_selection.empty() || in_list(t.act) ? CONTENT_VIEW : NO_VIEW;
}

// Where a target stands in the reading order of its view's whole height.
std::pair<long, double> place_in_view(const App& app, const App::HitTarget& t, const Scroller& s) {
  const double start_edge = app.m_rtl ? app.m_width - (t.rect.x + t.rect.w) : t.rect.x;
  return {std::lround((centre_y(t.rect) + *s.offset) / ROW_QUANTUM), start_edge};
}

bool can_scroll(const Scroller& s, int step) { return s.offset && (step > 0 ? *s.offset < s.most : *s.offset > 0); }

void scroll_on(Scroller& s, int step) { *s.offset = std::clamp(*s.offset + step * s.shown.h * TAB_PAGE, 0.0, s.most); }

}  // namespace

bool App::focusable(Act act) { return action_row(act).focusable; }

std::vector<App::HitTarget> App::focus_order() const {
  const RectF regions[] = {mirror(m_r_toolbar), mirror(m_r_sidebar), mirror(m_r_content), mirror(m_r_footer)};
  const auto region_of = [&](const RectF& r) {
    if (m_overlay != Overlay::None) return 0;
    for (int i = 0; i < 4; ++i)
      if (regions[i].contains(centre_x(r), centre_y(r))) return i;
    return 4;
  };
  struct Ranked {
    std::tuple<int, long, double> rank;
    HitTarget target;
  };
  std::vector<Ranked> ranked;
  for (const HitTarget& t : m_targets) {
    if (!t.enabled || !focusable(t.act) || is_backdrop(t)) continue;
    // The same target registered twice is one stop.
    if (std::any_of(ranked.begin(), ranked.end(),
                    [&](const Ranked& r) { return r.target.act == t.act && r.target.index == t.index; }))
      continue;
    const double start_edge = m_rtl ? m_width - (t.rect.x + t.rect.w) : t.rect.x;
    ranked.push_back({{region_of(t.rect), std::lround(centre_y(t.rect) / ROW_QUANTUM), start_edge}, t});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
  std::vector<HitTarget> order;
  order.reserve(ranked.size());
  for (const Ranked& r : ranked) order.push_back(r.target);
  return order;
}

const App::HitTarget* App::focused_target() const {
  if (!m_focus.key) return nullptr;
  for (const HitTarget& t : m_targets)
    if (t.enabled && t.act == m_focus.key->act && t.index == m_focus.key->index) return &t;
  return nullptr;
}

void App::move_focus(int step) {
  const std::vector<HitTarget> order = focus_order();
  if (order.empty()) return;
  const int n = static_cast<int>(order.size());
  int at = -1;
  if (m_focus.key)
    for (int i = 0; i < n; ++i)
      if (order[i].act == m_focus.key->act && order[i].index == m_focus.key->index) at = i;
  const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  m_focus.ring = true;

  // Leaving a view that scrolls on: its next controls are not drawn yet.
  const int from_view = at < 0 ? NO_VIEW : view_of(*this, order[at]);
  const int to_view = view_of(*this, order[next]);
  const bool wraps = at >= 0 && (step > 0 ? next <= at : next >= at);
  if (from_view != NO_VIEW && (to_view != from_view || wraps)) {
    Scroller s = scroller(*this, from_view);
    if (can_scroll(s, step)) {
      const auto [row, start_edge] = place_in_view(*this, order[at], s);
      m_focus.tab_pending = TabPending{step, from_view, row, start_edge};
      scroll_on(s, step);
      return;
    }
  }
  // Entering one: the walk begins at its first control (Shift+Tab: its last).
  if (to_view != NO_VIEW && to_view != from_view) {
    Scroller s = scroller(*this, to_view);
    const double begin = step > 0 ? 0.0 : s.most;
    if (s.offset && *s.offset != begin) {
      *s.offset = begin;
      m_focus.tab_pending = TabPending{step, to_view, step > 0 ? LONG_MIN : LONG_MAX, 0};
      return;
    }
  }
  focus_on(order[next]);
}

void App::focus_on(const HitTarget& target) {
  m_focus.key = TargetKey{target.act, target.index};
  m_focus.rect = target.rect;
  m_focus.ring = true;
  m_focus.reveal = true;
  // A card half under the header or the footer scrolls into view.
  if (in_list(target.act)) scroll_entry_into_view(*this, target.index);
}

void App::settle_tab() {
  const TabPending pending = *m_focus.tab_pending;
  m_focus.tab_pending.reset();
  const std::vector<HitTarget> order = focus_order();
  Scroller s = scroller(*this, pending.view);
  if (order.empty() || !s.offset) return;
  const std::pair<long, double> from{pending.row, pending.start_edge};
  const HitTarget* pick = nullptr;
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    const HitTarget& t = order[i];
    if (view_of(*this, t) != pending.view) continue;
    if (first < 0) first = i;
    last = i;
    // The focused one itself may now stand lower, drawn whole.
    if (m_focus.key && t.act == m_focus.key->act && t.index == m_focus.key->index) continue;
    const auto place = place_in_view(*this, t, s);
    if (pending.step > 0 ? !pick && place > from : place < from) pick = &t;
  }
  request_redraw();
  if (pick) {
    focus_on(*pick);
    return;
  }
  if (can_scroll(s, pending.step)) {
    scroll_on(s, pending.step);
    m_focus.tab_pending = pending;
    return;
  }
  // The view is walked to its end: on to the next control after it.
  if (first < 0) return;
  const HitTarget& edge = order[pending.step > 0 ? last : first];
  m_focus.key = TargetKey{edge.act, edge.index};
  move_focus(pending.step);
}

void App::reveal_focus(const HitTarget& focused) {
  m_focus.reveal = false;
  // Cards scroll by their index as the key moves the focus.
  if (in_list(focused.act) || !m_focus.key) return;
  if (!(m_focus.drawn.key == *m_focus.key)) {
    // Drawn before it had the focus: the next frame knows its whole size.
    m_focus.reveal = true;
    request_redraw();
    return;
  }
  Scroller s = scroller(*this, view_of(*this, focused));
  if (!s.offset) return;
  const RectF& whole = m_focus.drawn.whole;
  const double top = s.shown.y, bottom = s.shown.y + s.shown.h;
  double by = 0;
  if (whole.y < top)
    by = whole.y - top;
  else if (whole.y + whole.h > bottom)
    by = std::min(whole.y + whole.h - bottom, whole.y - top);
  const double kept = std::clamp(*s.offset + by, 0.0, s.most);
  if (kept == *s.offset) return;
  *s.offset = kept;
  request_redraw();
}

void App::focus_on_click(const HitTarget& hit) {
  m_focus.ring = false;
  m_focus.pending_step = 0;
  if (focusable(hit.act) && !is_backdrop(hit)) {
    m_focus.key = TargetKey{hit.act, hit.index};
    m_focus.rect = hit.rect;
  }
}

void App::bring_entry_into_view(Act act, int index) {
  // Only the list on screen: the action may have come while another opened.
  bool on_screen = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    on_screen = act == Act::ToggleItem       ? current_category() != nullptr
                : act == Act::OpenManualItem || act == Act::CopyCommand ? m_selection == MANUAL_SELECTION
                                                                        : false;
  }
  if (!on_screen || m_overlay != Overlay::None || index < 0 || index >= m_focus.list.count) return;
  scroll_entry_into_view(*this, index);
  request_redraw();
}

void App::activate(Act act, int index) {
  if (m_fm_editing && act != Act::EditFileManager) fm_commit();
  run_action(act, index);
  request_redraw();
}

bool App::focus_key(guint keyval, GdkModifierType state) {
  const bool editing = m_fm_editing && m_overlay == Overlay::Settings;
  const bool shift = (state & GDK_SHIFT_MASK) != 0;
  if (keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab) {
    // Tab leaves the command field as it always did, and moves on.
    if (editing) fm_commit();
    move_focus(shift || keyval == GDK_KEY_ISO_Left_Tab ? -1 : 1);
    return true;
  }
  if (editing) return false;
  const HitTarget* focused = focused_target();
  switch (keyval) {
    case GDK_KEY_space:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_KP_Space:
      // Until the next frame the targets are those of the screen before the
      // last activation or the overlay just shown: a second Return must not
      // press a button that is gone.
      if (m_focus.key_activated || m_overlay != m_focus.overlay) return true;
      if (!focused) return false;
      m_focus.ring = true;
      m_focus.key_activated = true;
      activate(focused->act, focused->index);
      return true;
    case GDK_KEY_k:
    case GDK_KEY_K:
      // Keep the focused entry, or stop keeping it.
      if (!focused || m_overlay != Overlay::None) return false;
      if (focused->act != Act::ToggleItem && focused->act != Act::KeepItem && focused->act != Act::KeepProject)
        return false;
      activate(Act::KeepItem, focused->index);
      return true;
    case GDK_KEY_Menu:
    case GDK_KEY_F10:
      // The right click's action, where the target has one (revealing an
      // entry or a category).
      if (keyval == GDK_KEY_F10 && !shift) return false;
      if (!focused || action_row(focused->act).right_click == Act::None) return false;
      activate(action_row(focused->act).right_click, focused->index);
      return true;
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Right: {
      // A project's row opens towards the end edge and closes back, as a
      // tree's rows do.
      if (!focused || focused->act != Act::ToggleProject || m_overlay != Overlay::None) return false;
      const bool right = keyval == GDK_KEY_Right || keyval == GDK_KEY_KP_Right;
      const bool open = right != m_rtl;
      bool is_open = false;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (focused->index < 0 || static_cast<size_t>(focused->index) >= m_projects.rows.size()) return true;
        is_open = m_open_projects.count(m_projects.rows[static_cast<size_t>(focused->index)].path) > 0;
      }
      m_focus.ring = true;
      if (open != is_open) activate(Act::OpenProject, focused->index);
      return true;
    }
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Up:
    case GDK_KEY_KP_Down:
      break;
    default:
      return false;
  }
  const int step = keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up ? -1 : 1;
  if (focused && focused->act == Act::UnkeepFolder) {
    // Settings' kept folders: row by row, scrolled to the one reached.
    const int next = focused->index + step;
    if (next < 0 || static_cast<size_t>(next) >= SettingsStore::instance().get().kept.size()) return true;
    m_focus.key = TargetKey{Act::UnkeepFolder, next};
    m_focus.ring = true;
    OverlayScroll& scroll = m_overlay_scroll;
    const double top = next * KEPT_ROW_H;
    if (scroll.view.h >= KEPT_ROW_H) scroll.offset = std::clamp(scroll.offset, top + KEPT_ROW_H - scroll.view.h, top);
    return true;
  }
  if (!focused || m_overlay != Overlay::None) return false;
  m_focus.ring = true;
  if (in_list(focused->act) && m_selection == PROJECTS_SELECTION) {
    step_project_lines(*focused, step);
    return true;
  }
  if (in_list(focused->act)) {
    const int next = focused->index + step;
    if (next < 0 || next >= m_focus.list.count) return true;
    m_focus.key = TargetKey{focused->act, next};
    scroll_entry_into_view(*this, next);
    return true;
  }
  if (!in_sidebar(focused->act)) return false;
  const std::vector<HitTarget> order = focus_order();
  const HitTarget* neighbour = nullptr;
  for (const HitTarget& t : order) {
    if (!in_sidebar(t.act)) continue;
    const bool beyond = step > 0 ? t.rect.y > focused->rect.y : t.rect.y < focused->rect.y;
    if (beyond && (!neighbour || (step > 0) == (t.rect.y < neighbour->rect.y))) neighbour = &t;
  }
  if (neighbour) {
    focus_on(*neighbour);
    return true;
  }
  // The next entry is scrolled out of the sidebar: scroll, and step once the
  // frame shows it.
  const double most = std::max(0.0, m_sidebar_height - static_cast<double>(m_r_sidebar.h));
  const double scrolled = std::clamp(m_sidebar_scroll + step * ROW_H, 0.0, most);
  if (scrolled != m_sidebar_scroll) {
    m_sidebar_scroll = scrolled;
    m_focus.pending_step = step;
  }
  return true;
}

void App::step_project_lines(const HitTarget& focused, int step) {
  const std::vector<ProjectLine>& lines = m_project_lines;
  const auto at = std::find_if(lines.begin(), lines.end(), [&](const ProjectLine& l) {
    return l.act() == focused.act && l.index() == focused.index;
  });
  if (at == lines.end()) return;
  const long next = (at - lines.begin()) + step;
  if (next < 0 || next >= static_cast<long>(lines.size())) return;
  const ProjectLine& line = lines[static_cast<size_t>(next)];
  m_focus.key = TargetKey{line.act(), line.index()};
  scroll_span_into_view(*this, line.top, line.height);
  request_redraw();
}

void App::draw_focus_ring() {
  m_focus.key_activated = false;
  // An overlay takes the focus while it is open and gives it back after:
  // a dialog to its cancelling button, the others to their first control.
  if (m_overlay != m_focus.overlay) {
    if (m_focus.overlay == Overlay::None) m_focus.before_overlay = m_focus.key;
    m_focus.key.reset();
    if (m_overlay == Overlay::None) {
      m_focus.key = m_focus.before_overlay;
      m_focus.before_overlay.reset();
    } else if (m_overlay == Overlay::Settings && m_focus.overlay == Overlay::Language) {
      m_focus.key = TargetKey{Act::OpenLanguage, 0};
    } else if (m_overlay == Overlay::Dialog) {
      for (const DialogButton& b : m_dialog_buttons)
        if (b.cancel) m_focus.key = TargetKey{Act::DialogButton, b.id};
    }
    if (!m_focus.key) {
      const std::vector<HitTarget> order = focus_order();
      if (!order.empty()) m_focus.key = TargetKey{order.front().act, order.front().index};
    }
    if (const HitTarget* found = focused_target()) m_focus.rect = found->rect;
    m_focus.overlay = m_overlay;
  }

  if (m_focus.tab_pending) settle_tab();

  const HitTarget* found = focused_target();
  if (m_focus.key && !found) {
    // The target is gone: the nearest focusable one takes over.
    double best = 0;
    for (const HitTarget& t : focus_order()) {
      const double dx = centre_x(t.rect) - centre_x(m_focus.rect), dy = centre_y(t.rect) - centre_y(m_focus.rect);
      const double d = dx * dx + dy * dy;
      if (found && d >= best) continue;
      best = d;
      m_focus.key = TargetKey{t.act, t.index};
      found = focused_target();
    }
  }
  if (!found) return;
  m_focus.rect = found->rect;

  if (m_focus.pending_step != 0) {
    const int step = m_focus.pending_step;
    m_focus.pending_step = 0;
    focus_key(step > 0 ? GDK_KEY_Down : GDK_KEY_Up, GdkModifierType(0));
    request_redraw();
    found = focused_target();
    if (!found) return;
  }
  // A target the keyboard reached half scrolled away scrolls whole into
  // view with the next frame.
  if (m_focus.reveal) reveal_focus(*found);
  if (!m_focus.ring || !m_cr) return;
  const RectF& r = found->rect;
  const auto around = [&](double by) {
    return RectF{static_cast<float>(r.x - by), static_cast<float>(r.y - by), static_cast<float>(r.w + 2 * by),
                 static_cast<float>(r.h + 2 * by)};
  };
  Rgb dark, light;
  if (!hex_to_rgb(RING_DARK, dark) || !hex_to_rgb(RING_LIGHT, light)) return;
  cairo_save(m_cr);
  cairo_set_line_width(m_cr, RING_WIDTH);
  // Already on screen: the paths are not mirrored again.
  cairo_set_source_rgb(m_cr, dark.r, dark.g, dark.b);
  round_rect_path(around(RING_OUTER), RING_RADIUS);
  cairo_stroke(m_cr);
  cairo_set_source_rgb(m_cr, light.r, light.g, light.b);
  round_rect_path(around(RING_INNER), RING_RADIUS - (RING_OUTER - RING_INNER));
  cairo_stroke(m_cr);
  cairo_restore(m_cr);
}
