// SPDX-License-Identifier: GPL-3.0-or-later
// Input: clicks routed to the action of the target under the pointer (the
// actions themselves are in app_actions.cpp), hovering, keys, the wheel, and the single-line editor of the custom
// file-manager command in the Settings overlay.
#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app.h"
#include "settings.h"
#include "strutil.h"

namespace {

constexpr double SCROLL_STEP = 60;
constexpr size_t FM_MAX_BYTES = 300;

// UTF-8 marks each byte after the first of a character with the bits 10 at the top, and the mask
// 0xC0 keeps just those two. For "é", stored as C3 A9, 0xC3 gives 0xC0 (false) and 0xA9 gives 0x80
// (true).
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Adds step to offset, stopping at 0 and at the last position that still
// fills the visible height.
double scrolled(double offset, double step, double content_height, double visible_height) {
  const double moved = offset + step;
  if (moved < 0) return 0;
  // The inner max covers content shorter than its view, where the last position is 0. With content
  // 1000 high in a view of 600 the limit is 400, so 380 plus a step of 60 ends at 400, not 440.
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
  // No scan is started beside a running clean; the wish is kept in m_rescan_pending instead.
  if (m_cleaning)
    m_rescan_pending = true;
  else
    start_scan();
}

void App::on_click(double x, double y, bool right_button) {
  const HitTarget hit = target_at(x, y);
  const Act counterpart = action_row(hit.act).right_click;
  // A right click on a target without a counterpart falls back to the target's ordinary action.
  const Act act = right_button && counterpart != Act::None ? counterpart : hit.act;
  // Any click but one on the field ends its editing, so no action below
  // finds the field focused.
  if (m_fm_editing && act != Act::EditFileManager) fm_commit();
  focus_on_click(hit);
  // With an overlay open, a click that hits no target steps back one level and runs no action.
  if (m_overlay != Overlay::None && act == Act::None) {
    overlay_back();
    request_redraw();
    return;
  }
  run_action(act, hit.index);
  request_redraw();
}

void App::overlay_back() { m_overlay = m_overlay == Overlay::Language ? Overlay::Settings : Overlay::None; }

double App::wheel_step(const GdkEventScroll& event) {
  switch (event.direction) {
    case GDK_SCROLL_UP:
      return -SCROLL_STEP;
    case GDK_SCROLL_DOWN:
      return SCROLL_STEP;
    case GDK_SCROLL_SMOOTH:
      // Smooth devices report fractions of a notch, so a delta_y of 0.5 moves the view by 30
      // pixels.
      return SCROLL_STEP * event.delta_y;
    default:
      return 0;
  }
}

void App::on_scroll(double x, double y, double step) {
  // An open overlay keeps the wheel from the screen below it.
  if (m_overlay != Overlay::None) {
    OverlayScroll& scroll = m_overlay_scroll;
    // The stored region counts only while it belongs to the overlay now open. Otherwise the step
    // is dropped, since its height and view describe another overlay.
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
  // The order decides who gets a key: focus handling first, then the command field while it is
  // edited, and the page shortcuts last. A handler that returns true keeps the key from those
  // after it.
  if (focus_key(keyval, state)) {
    request_redraw();
    return;
  }
  if (m_fm_editing && m_overlay == Overlay::Settings && fm_key(keyval, state)) {
    request_redraw();
    return;
  }
  // A page is the visible height less one step, so 60 pixels stay in view for orientation: 600
  // gives 540. A very low window still moves by 80.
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
  // The caret is a byte offset into m_fm_text, from 0 to size(), and must rest on the start of a
  // character or at the end.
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
  // A command that fails validation is replaced by the empty string, and that is what gets stored
  // below.
  if (!text.empty() && !settings_util::valid_file_manager_command(text)) text.clear();
  m_fm_text = text;
  m_fm_caret = m_fm_text.size();
  SettingsStore& store = SettingsStore::instance();
  // Settings are written only on a real change, so leaving the field untouched causes no save.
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
    // The comparison needs the unsigned value: as a signed char, each byte of a non-ASCII
    // character would be negative and dropped as a control character.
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
    // GTK runs the main loop while it waits for the clipboard's owner, so other events may be
    // handled before this returns. The text is a fresh copy that must be freed here.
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
        // Walks back to the character's first byte, so one key press removes a whole character. In
        // "aé" (61 C3 A9) with the caret at 3, start goes from 2 to 1 and two bytes go.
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
      // Consuming Escape here means the first press ends the editing and a second one reaches
      // on_key, which closes the overlay.
      fm_commit();
      return true;
    default:
      break;
  }
  const gunichar ch = gdk_keyval_to_unicode(keyval);
  // Keys without a character, such as F5 or Page Down, yield 0 and return false, which lets on_key
  // treat them as shortcuts.
  if (ch < 0x20 || ch == 0x7F || ch == '"' || ch == '\\') return false;
  char utf8[6];
  // GLib writes up to six bytes and no terminating zero, so the length has to travel with the
  // buffer.
  const int length = g_unichar_to_utf8(ch, utf8);
  if (text.size() + length <= FM_MAX_BYTES) {
    text.insert(caret, utf8, length);
    caret += length;
  }
  return true;
}
