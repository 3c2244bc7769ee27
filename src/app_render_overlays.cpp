// SPDX-License-Identifier: GPL-3.0-or-later
// The modal panels drawn over the window: the message dialog, About,
// Settings and the language chooser. Each frame dims the window, drops the
// targets of the screen below, registers the backdrop as the way out and then
// the panel's own controls on top of it. The panels keep no state; what a
// click does is decided by the input handling through each target's action.
#include <algorithm>
#include <cstdlib>

#include "app.h"
#include "build_info.h"
#include "catalog.h"
#include "i18n.h"
#include "paths.h"
#include "settings.h"
#include "shell_ops.h"
#include "strutil.h"

namespace {

constexpr double PANEL_MARGIN = 30;        // least room on each side of a panel
constexpr double DIALOG_MAX_W = 460;
constexpr double ABOUT_MAX_W = 440;
constexpr double SETTINGS_MAX_W = 470;
constexpr double LANGUAGE_MAX_W = 600;
constexpr double LANGUAGE_MARGIN_Y = 20;   // least room above and below the language panel
constexpr double BACKDROP_ALPHA = 0.35;

constexpr double BUTTON_ROUNDING = 9;      // dialog and closing buttons
constexpr double FIELD_ROUNDING = 8;       // theme options, text and language fields
constexpr double CELL_ROUNDING = 7;
constexpr double CHOSEN_TINT = 0.18;       // the accent behind the current choice

constexpr double DIALOG_LINE_H = 20;
constexpr double DIALOG_PADDING = 24;
constexpr double DIALOG_BUTTON_H = 34;
constexpr double DIALOG_BUTTON_PADDING = 34;  // both sides of a label together
constexpr double DIALOG_BUTTON_GAP = 10;
constexpr double DIALOG_MESSAGE_TOP = 58;  // from the panel's top
constexpr double DIALOG_CHROME_H = 150;    // the panel less its message: title, padding, buttons

constexpr double CLOSE_BUTTON_H = 32;
constexpr double ICON_SIZE = 72;
constexpr double ICON_ROUNDING = 16;

constexpr double SETTINGS_INSET = 22;
constexpr double SNAP_SHIFT = 18;          // room for the Snap warning
constexpr double FIELD_H = 30;
constexpr size_t NOTE_LINES = 2;           // a note's lines before it is cut
constexpr double NOTE_PITCH = 14;          // from one line of a note to the next
// The kept folders in Settings: a few rows shown, the rest scrolled to.
constexpr int KEPT_ROWS_SHOWN = 4;
constexpr double KEPT_SECTION_TOP_GAP = 14;  // from the language field
constexpr double KEPT_HEADING_H = 22;
constexpr double KEPT_BUTTON_H = 22;
constexpr double KEPT_BUTTON_PAD = 10;
constexpr double KEPT_BUTTON_TINT = 0.16;
constexpr double KEPT_THUMB_ROOM = 8;        // keeps the buttons clear of the scroll indicator

constexpr double LANGUAGE_CELL_H = 26;     // row pitch; the cell itself is 2 pixels lower
constexpr double LANGUAGE_COLUMNS = 3;
constexpr double LANGUAGE_CELLS_TOP = 60;  // from the panel's top


// Folds "unset" and "set but empty" into nullptr, so callers need one test only. The returned
// pointer belongs to the environment and must not be freed.
const char* env_value(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Tests for presence alone: unlike env_value, an empty SNAP still counts.
bool in_snap() { return std::getenv("SNAP") != nullptr; }

}  // namespace

// The width is the smaller of max_width and the window less both margins: a window 400 wide with a
// max_width of 460 gives 340, starting at x = 30. The height is used exactly as passed, so each
// caller works it out first. Call this before adding the panel's controls, because the panel's own
// target has to lie beneath theirs.
RectF App::draw_panel(double max_width, double height) {
  const double w = std::max(0.0, std::min(m_width - 2 * PANEL_MARGIN, max_width));
  const RectF panel = rect_of((m_width - w) / 2, (m_height - height) / 2, w, height);
  fill_round_rect(panel, CARD_RADIUS, m_palette.bar, 1);
  stroke_round_rect(panel, CARD_RADIUS, m_palette.divider, 1, 1);
  // Over the backdrop's CloseOverlay: a click between the panel's controls
  // is a slip, not a request to close it.
  add_target(panel, Act::MenuItem, 0);
  return panel;
}

RectF App::draw_closing_button(const RectF& r, const std::string& label) {
  fill_brand(r, BUTTON_ROUNDING, 1);
  draw_label_center(label, Font::Body, r, m_palette.on_brand, 1);
  return r;
}

// The button is as wide as the translated label plus its padding and is centred in the panel; the
// caller picks the top, measured in window coordinates.
void App::draw_panel_close_button(const RectF& panel, double top) {
  const std::string label = tr("Close");
  const double w = measure_text(label, Font::Body) + DIALOG_BUTTON_PADDING;
  add_target(draw_closing_button(rect_of(panel.x + (panel.w - w) / 2, top, w, CLOSE_BUTTON_H), label),
             Act::CloseOverlay, 0);
}

double App::overlay_scroll_for(const RectF& view, double height) {
  OverlayScroll& scroll = m_overlay_scroll;
  scroll.view = view;
  scroll.height = height;
  scroll.offset = std::clamp(scroll.offset, 0.0, std::max(0.0, height - view.h));
  return scroll.offset;
}

void App::draw_overlay() {
  if (m_overlay_scroll.overlay != m_overlay) m_overlay_scroll = OverlayScroll{m_overlay, RectF{}, 0, 0};
  m_overlay_scroll.view = RectF{};
  m_targets.clear();
  const RectF window = rect_of(0, 0, m_width, m_height);
  fill_rect(window, "#000000", BACKDROP_ALPHA);
  add_target(window, Act::CloseOverlay, BACKDROP_INDEX);
  switch (m_overlay) {
    case Overlay::None:
      return;
    case Overlay::Dialog:
      draw_dialog();
      return;
    case Overlay::About:
      draw_about();
      return;
    case Overlay::Settings:
      draw_settings();
      return;
    case Overlay::Language:
      draw_language();
      return;
  }
}

void App::draw_dialog() {
  const double w = std::max(0.0, std::min(m_width - 2 * PANEL_MARGIN, DIALOG_MAX_W));
  const double tw = w - 2 * DIALOG_PADDING;
  const std::vector<std::string> lines = wrap_text(m_dialog_message, Font::Body, tw);
  // Buttons that do not fit in one row go on as many as they need, the
  // last ones at the bottom, each row filled from the end edge.
  std::vector<int> row_of(m_dialog_buttons.size(), 0);
  int rows = 1;
  double row_room = tw;
  for (size_t i = m_dialog_buttons.size(); i-- > 0;) {
    const double bw = measure_text(m_dialog_buttons[i].label, Font::Body) + DIALOG_BUTTON_PADDING;
    if (bw > row_room && row_room < tw) {
      ++rows;
      row_room = tw;
    }
    row_of[i] = rows - 1;
    row_room -= bw + DIALOG_BUTTON_GAP;
  }
  // Evened out where the rows still fit, so no button stands alone.
  if (rows > 1) {
    const size_t n = m_dialog_buttons.size();
    const size_t per = (n + rows - 1) / rows;
    std::vector<int> even(n);
    std::vector<double> used(rows, -DIALOG_BUTTON_GAP);
    for (size_t i = 0; i < n; ++i) {
      even[i] = static_cast<int>((n - 1 - i) / per);
      used[even[i]] += measure_text(m_dialog_buttons[i].label, Font::Body) + DIALOG_BUTTON_PADDING + DIALOG_BUTTON_GAP;
    }
    if (std::all_of(used.begin(), used.end(), [&](double u) { return u <= tw; })) row_of = even;
  }
  const double more_rows_h = (rows - 1) * (DIALOG_BUTTON_H + DIALOG_BUTTON_GAP);
  // A message taller than the window leaves scrolls within the dialog,
  // between its title and its buttons, which stay in view.
  const double message_h = DIALOG_LINE_H * lines.size();
  const double room = std::max(DIALOG_LINE_H, m_height - 2 * PANEL_MARGIN - DIALOG_CHROME_H - more_rows_h);
  const double shown_h = std::min(message_h, room);
  const double h = shown_h + DIALOG_CHROME_H + more_rows_h;
  const RectF panel = draw_panel(DIALOG_MAX_W, h);
  const double x0 = panel.x, y0 = panel.y;

  draw_label(m_dialog_title, Font::Title, rect_of(x0 + DIALOG_PADDING, y0 + 22, tw, 26), m_palette.text, 1);
  {
    const RectF view = rect_of(x0, y0 + DIALOG_MESSAGE_TOP, w, shown_h);
    const double top = view.y - overlay_scroll_for(view, message_h);
    const ScrolledRegion region(*this, view);
    const RowSpan shown =
        visible_rows(top, DIALOG_LINE_H, DIALOG_LINE_H, static_cast<int>(lines.size()), view.y, view.y + view.h);
    for (int i = shown.begin; i < shown.end; ++i)
      draw_label(lines[i], Font::Body, rect_of(x0 + DIALOG_PADDING, top + i * DIALOG_LINE_H, tw, DIALOG_LINE_H),
                 m_palette.secondary, 1);
  }
  draw_scroll_thumb(rect_of(x0, y0 + DIALOG_MESSAGE_TOP, w - 4, shown_h), m_overlay_scroll.offset, message_h);

  // From the end edge: the last button of the list is the outermost.
  double right = x0 + w - DIALOG_PADDING;
  for (size_t i = m_dialog_buttons.size(); i-- > 0;) {
    const auto it = m_dialog_buttons.begin() + static_cast<std::ptrdiff_t>(i);
    if (i + 1 < m_dialog_buttons.size() && row_of[i] != row_of[i + 1]) right = x0 + w - DIALOG_PADDING;
    const double bw = measure_text(it->label, Font::Body) + DIALOG_BUTTON_PADDING;
    const double top = y0 + h - 48 - row_of[i] * (DIALOG_BUTTON_H + DIALOG_BUTTON_GAP);
    const RectF button = rect_of(right - bw, top, bw, DIALOG_BUTTON_H);
    if (it->destructive) {
      draw_closing_button(button, it->label);
    } else {
      fill_round_rect(button, BUTTON_ROUNDING, m_palette.control, 1);
      if (hovered(Act::DialogButton, it->id))
        fill_round_rect(button, BUTTON_ROUNDING, m_palette.text, HOVER_TINT);
      stroke_round_rect(button, BUTTON_ROUNDING, m_palette.control_edge, 1, 1);
      draw_label_center(it->label, Font::Body, button, m_palette.text, 1);
    }
    add_target(button, Act::DialogButton, it->id);
    right -= bw + DIALOG_BUTTON_GAP;
  }
}

// Decodes and scales the icon on the first call and reuses the result on later frames. The scaled
// copy has the size of that first rectangle, so callers must keep passing the same size.
void App::draw_about_icon(const RectF& r) {
  if (!m_about_icon.tried) {
    // Set before decoding, so a failure is not retried on every frame; the icon's place then
    // simply stays blank.
    m_about_icon.tried = true;
    if (GObjectPtr<GdkPixbuf> icon = decode_app_icon())
      m_about_icon.scaled.reset(
          gdk_pixbuf_scale_simple(icon.get(), static_cast<int>(r.w), static_cast<int>(r.h), GDK_INTERP_HYPER));
  }
  if (!m_about_icon.scaled) return;
  // The cairo calls below take screen coordinates, so the rectangle is mirrored by hand. Only its
  // position changes; the picture itself is not flipped.
  const RectF on_screen = mirror(r);
  // The save and restore pair confines the rounded clip to the icon; without it everything drawn
  // later would be cut to that shape.
  cairo_save(m_cr);
  round_rect_path(on_screen, ICON_ROUNDING);
  cairo_clip(m_cr);
  gdk_cairo_set_source_pixbuf(m_cr, m_about_icon.scaled.get(), on_screen.x, on_screen.y);
  cairo_paint(m_cr);
  cairo_restore(m_cr);
}

void App::draw_about() {
  const char* snap_version = env_value("SNAP_VERSION");
  const RectF panel = draw_panel(ABOUT_MAX_W, snap_version ? 360 : 340);
  const double x0 = panel.x, y0 = panel.y, w = panel.w;
  const auto centred = [&](const std::string& text, Font font, double top, double height, const std::string& color) {
    draw_label_center(text, font, rect_of(x0, top, w, height), color, 1);
  };
  I18n& i18n = I18n::instance();

  draw_about_icon(rect_of(x0 + (w - ICON_SIZE) / 2, y0 + 26, ICON_SIZE, ICON_SIZE));
  centred("Brellvane", Font::Title, y0 + 114, 26, m_palette.text);
  centred(i18n.trf("Version %s (Build %s)", ltr(build_info::VERSION).c_str(), ltr(build_info::BUILD).c_str()),
          Font::Caption, y0 + 144, 18, m_palette.secondary);
  double a = y0 + 170;
  if (snap_version) {
    const char* revision = env_value("SNAP_REVISION");
    const std::string line = revision ? i18n.trf("Snap %s (Revision %s)", ltr(snap_version).c_str(),
                                                 ltr(revision).c_str())
                                      : i18n.trf("Snap %s", ltr(snap_version).c_str());
    centred(line, Font::Caption, y0 + 164, 18, m_palette.secondary);
    a += 20;
  }
  // The maker's lines are Latin text with neutral marks at their ends (©,
  // a full stop) that a right-to-left paragraph would move to the wrong end.
  centred(ltr(build_info::AUTHOR), Font::Body, a, 20, m_palette.text);
  centred(ltr(build_info::COMPANY), Font::Body, a + 22, 20, m_palette.secondary);
  centred(ltr(build_info::COPYRIGHT), Font::Caption, a + 44, 18, m_palette.secondary);

  const auto link = [&](const std::string& text, Font font, double top, double height, double extra, Act act) {
    const double tw = measure_text(text, font) + extra;
    const RectF r = rect_of(x0 + (w - tw) / 2, top, tw, height);
    draw_label_center(text, font, r, m_palette.accent_text, 1);
    if (hovered(act)) fill_rect(rect_of(r.x, r.y + r.h - 2, r.w, 1), m_palette.accent_text, 1);
    add_target(r, act, 0);
  };
  link(ltr(build_info::WEBSITE), Font::Body, a + 68, 20, 0, Act::LinkWebsite);
  link(ltr(build_info::CONTACT_EMAIL), Font::Caption, a + 92, 18, 2, Act::LinkContact);

  draw_panel_close_button(panel, y0 + panel.h - 46);
}

void App::draw_settings() {
  const bool snap = in_snap();
  // The notes say what matters at their end ("%s becomes the path"): each
  // wraps to a second line before it is cut, and what follows moves down.
  const double w = std::max(0.0, std::min(m_width - 2 * PANEL_MARGIN, SETTINGS_MAX_W));
  const double cw = w - 2 * SETTINGS_INSET;
  const std::vector<std::string> folder_note =
      fit_lines(tr("Where node_modules, venv and build folders are looked for."), Font::Caption, cw, NOTE_LINES);
  const std::vector<std::string> fm_note =
      fit_lines(tr("Empty uses the system default. %s becomes the path."), Font::Caption, cw, NOTE_LINES);
  const std::vector<std::string> snap_note =
      snap ? fit_lines(tr("Has no effect in the Snap — the sandbox cannot start other programs."), Font::Caption, cw,
                       NOTE_LINES)
           : std::vector<std::string>{};
  const auto grown = [](const std::vector<std::string>& lines) {
    return NOTE_PITCH * static_cast<double>(std::max<size_t>(1, lines.size()) - 1);
  };
  const double below_folder = grown(folder_note);
  const double below_fm = below_folder + grown(fm_note);
  const double shift = below_fm + (snap ? SNAP_SHIFT + grown(snap_note) : 0);
  const std::vector<std::string>& kept = SettingsStore::instance().get().kept;
  const int kept_rows = std::min(static_cast<int>(kept.size()), KEPT_ROWS_SHOWN);
  // The kept folders add a section above the close button once there are any.
  const double kept_h = kept.empty() ? 0 : KEPT_SECTION_TOP_GAP + KEPT_HEADING_H + kept_rows * KEPT_ROW_H;
  const RectF panel = draw_panel(SETTINGS_MAX_W, (snap ? 456 : 438) + shift - (snap ? SNAP_SHIFT : 0) + kept_h);
  const double x0 = panel.x, y0 = panel.y;
  const double left = x0 + SETTINGS_INSET, right = x0 + w - SETTINGS_INSET;
  const auto heading = [&](const char* key, double y) {
    draw_label(tr(key), Font::CaptionBold, rect_of(left, y0 + y, cw, 16), m_palette.secondary, 1);
  };
  const auto note = [&](const std::vector<std::string>& lines, double y, const std::string& color) {
    for (size_t i = 0; i < lines.size(); ++i)
      draw_label(lines[i], Font::Caption, rect_of(left, y0 + y + NOTE_PITCH * static_cast<double>(i), cw, 16), color,
                 1);
  };

  draw_label(tr("Settings"), Font::Title, rect_of(left, y0 + 20, cw, 26), m_palette.text, 1);

  heading(tr_noop("Appearance"), 58);
  draw_theme_options(left, y0 + 80);

  heading(tr_noop("Projects folder"), 124);
  const std::string choose = tr("Choose …");
  const double choose_w = measure_text(choose, Font::Body) + 26;
  // Where "Choose …" is long the path yields to it.
  const double path_w = std::max(0.0, std::min(w - 150, right - choose_w - 8 - left));
  draw_label(ltr(truncate_path_middle(su::printable(home_as_tilde(catalog::projects_root(), real_home())), Font::Mono,
                                     path_w)),
             Font::Mono, rect_of(left, y0 + 144, path_w, 20), m_palette.text, 1);
  add_target(draw_button(right - choose_w, y0 + 144 - 4, choose, false, true), Act::ChooseProjects, 0);
  note(folder_note, 168, m_palette.secondary);

  const double fm = below_folder;  // the file manager's part moves down below a wrapped note
  heading(tr_noop("File manager"), 198 + fm);
  if (!m_fm_detected_valid) {
    // Asked once per opening of the panel: the answer comes over D-Bus.
    m_fm_detected = shell_ops::detect_file_manager();
    m_fm_detected_valid = true;
  }
  const std::string test = tr("Test");
  const double test_w = measure_text(test, Font::Body) + 26;
  const std::string detected = m_fm_detected.empty()
                                   ? std::string(tr("None found"))
                                   : I18n::instance().trf("%s (system default)", ltr(m_fm_detected).c_str());
  const double detected_w = w - 66 - test_w;
  draw_label(truncate_to_width(detected, Font::Body, detected_w), Font::Body,
             rect_of(left, y0 + 218 + fm, detected_w, 20), m_palette.text, 1);
  add_target(draw_button(right - test_w, y0 + 218 + fm - 4, test, false, true), Act::TestFileManager, 0);
  draw_command_field(left, y0 + 244 + fm, cw);
  note(fm_note, 280 + fm, m_palette.secondary);
  if (snap) note(snap_note, 298 + below_fm, m_palette.warn_fg);

  heading(tr_noop("Language"), 310 + shift);
  draw_language_field(left, y0 + 332 + shift, cw);

  if (!kept.empty()) {
    const double top = 362 + shift + KEPT_SECTION_TOP_GAP;
    heading(tr_noop("Kept folders"), top);
    draw_kept_list(rect_of(x0, y0 + top + KEPT_HEADING_H, w, kept_rows * KEPT_ROW_H), left, cw, kept);
  }

  draw_panel_close_button(panel, y0 + panel.h - 44);
}

std::string App::kept_path_line(const std::string& path, double max_width) {
  // Kept paths differ at their ends (the project, the folder): the home
  // becomes "~" and what does not fit goes from the start.
  std::string text = su::printable(home_as_tilde(path, real_home()));
  if (measure_text(text, Font::Mono) <= max_width) return text;
  const std::string ellipsis = "\u2026";
  const auto char_start = [&](size_t i) {
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    return i;
  };
  // The least start whose tail fits, found by halving.
  size_t lo = 0, hi = text.size();
  while (lo < hi) {
    const size_t mid = char_start(lo + (hi - lo) / 2);
    if (mid >= hi) break;
    if (measure_text(ellipsis + text.substr(mid), Font::Mono) <= max_width)
      hi = mid;
    else
      lo = char_start(mid + 1);
  }
  return ellipsis + text.substr(char_start(hi));
}

void App::draw_kept_list(const RectF& view, double left, double cw, const std::vector<std::string>& kept) {
  const double height = KEPT_ROW_H * static_cast<double>(kept.size());
  const double top = view.y - overlay_scroll_for(view, height);
  const std::string label = tr("Stop keeping");
  const double button_w = measure_text(label, Font::CaptionBold) + 2 * KEPT_BUTTON_PAD;
  const double path_w = std::max(0.0, cw - button_w - 8 - KEPT_THUMB_ROOM);
  {
    const ScrolledRegion region(*this, view);
    for (size_t i = 0; i < kept.size(); ++i) {
      const double y = top + KEPT_ROW_H * static_cast<double>(i);
      if (y + KEPT_ROW_H < view.y || y > view.y + view.h) continue;
      draw_label(ltr(kept_path_line(kept[i], path_w)), Font::Mono, rect_of(left, y + 4, path_w, 20), m_palette.text, 1);
      const int index = static_cast<int>(i);
      const RectF button = rect_of(left + cw - KEPT_THUMB_ROOM - button_w, y + (KEPT_ROW_H - KEPT_BUTTON_H) / 2,
                                   button_w, KEPT_BUTTON_H);
      const bool pointed = hovered(Act::UnkeepFolder, index);
      fill_round_rect(button, KEPT_BUTTON_H / 2, m_palette.accent, pointed ? 2 * KEPT_BUTTON_TINT : KEPT_BUTTON_TINT);
      // In a shade of the accent that reads on the hovered tint too.
      draw_label_center(label, Font::CaptionBold, button,
                        legible_on(m_palette.accent, mix_hex(m_palette.accent, m_palette.bar, 2 * KEPT_BUTTON_TINT),
                                   TEXT_CONTRAST),
                        1);
      add_target(button, Act::UnkeepFolder, index);
    }
  }
  draw_scroll_thumb(rect_of(view.x, view.y, view.w - 4, view.h), m_overlay_scroll.offset, height);
}

void App::draw_theme_options(double x, double y) {
  struct Option {
    const char* label;
    int command;
    const char* value;
  };
  static constexpr Option options[] = {
      {tr_noop("Automatic"), CMD_THEME_AUTO, "auto"},
      {tr_noop("Light"), CMD_THEME_LIGHT, "light"},
      {tr_noop("Dark"), CMD_THEME_DARK, "dark"}};
  const std::string& theme = SettingsStore::instance().get().theme;
  for (const Option& option : options) {
    const std::string label = tr(option.label);
    const RectF r = rect_of(x, y, measure_text(label, Font::Body) + 28, FIELD_H);
    if (theme == option.value) {
      fill_round_rect(r, FIELD_ROUNDING, m_palette.accent, CHOSEN_TINT);
      stroke_round_rect(r, FIELD_ROUNDING, m_palette.accent, 1, 1);
    } else {
      fill_round_rect(r, FIELD_ROUNDING, m_palette.control, 1);
      if (hovered(Act::SettingsTheme, option.command))
        fill_round_rect(r, FIELD_ROUNDING, m_palette.text, HOVER_TINT);
      stroke_round_rect(r, FIELD_ROUNDING, m_palette.control_edge, 1, 1);
    }
    draw_label_center(label, Font::Body, r, m_palette.text, 1);
    add_target(r, Act::SettingsTheme, option.command);
    x += r.w + 8;
  }
}

// Returns the byte offset at which the visible text must start so that everything up to the caret
// fits into "room". It drops characters from the front one at a time: with 10 pixels per
// character, eight characters, the caret at the end and a room of 50, the widths 80, 70 and 60 are
// too much and the result is 3. Text that fits gives 0; if not even one character fits, the result
// is the caret itself.
size_t fm_scroll_start(const std::string& text, size_t caret, double room,
                       const std::function<double(const std::string&)>& width) {
  caret = std::min(caret, text.size());
  size_t start = 0;
  while (start < caret && width(text.substr(start, caret - start)) > room) {
    // One byte forward, then past any UTF-8 continuation bytes (10xxxxxx), so the text never
    // starts in the middle of a character. For "é", stored as C3 A9, both bytes are skipped
    // together.
    ++start;
    while (start < caret && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  }
  return start;
}

void App::draw_command_field(double x, double y, double cw) {
  const bool has_text = !m_fm_text.empty();
  const double fw = has_text ? cw - 30 : cw;
  const RectF field = rect_of(x, y, fw, FIELD_H);
  fill_round_rect(field, FIELD_ROUNDING, m_palette.control, 1);
  if (m_fm_editing)
    stroke_round_rect(field, FIELD_ROUNDING, m_palette.accent, 1.6, 1);
  else
    stroke_round_rect(field, FIELD_ROUNDING, m_palette.control_edge, 1, 1);
  add_target(field, Act::EditFileManager, 0);

  const RectF area = rect_of(x + 9, y + 5, fw - 18, 20);
  if (!has_text && !m_fm_editing) {
    draw_label("nemo %s", Font::Mono, area, m_palette.secondary, 1);
  } else {
    const auto mono_width = [this](const std::string& s) { return measure_text(s, Font::Mono); };
    const size_t caret = std::min(m_fm_caret, m_fm_text.size());
    const size_t start = fm_scroll_start(m_fm_text, caret, area.w - 2, mono_width);
    const std::string visible = truncate_to_width(m_fm_text.substr(start), Font::Mono, area.w);
    draw_label(ltr(visible), Font::Mono, area, m_palette.text, 1);
    if (m_fm_editing) {
      const double before = mono_width(m_fm_text.substr(start, caret - start));
      const double cx = rtl() ? area.x + mono_width(visible) - before - 1.5 : area.x + before;
      fill_round_rect(rect_of(cx, y + 6, 1.5, 18), 0.75, m_palette.accent, 1);
    }
  }

  if (has_text) {
    const RectF clear = rect_of(x + fw + 6, y, 24, FIELD_H);
    fill_round_rect(clear, FIELD_ROUNDING, m_palette.control, 1);
    stroke_round_rect(clear, FIELD_ROUNDING, m_palette.control_edge, 1, 1);
    draw_label_center("\u00D7", Font::Body, clear, m_palette.secondary, 1);
    add_target(clear, Act::ClearFileManager, 0);
  }
}

void App::draw_language_field(double x, double y, double cw) {
  const RectF field = rect_of(x, y, cw, FIELD_H);
  fill_round_rect(field, FIELD_ROUNDING, m_palette.control, 1);
  stroke_round_rect(field, FIELD_ROUNDING, m_palette.control_edge, 1, 1);
  const std::string& chosen = I18n::instance().language();
  std::string name = tr("Automatic");
  for (const LanguageInfo& language : I18n::instance().available())
    if (language.code == chosen) name = language.native_name;
  draw_label_on_baseline(truncate_to_width(name, Font::Body, cw - 40), Font::Body, rect_of(x + 9, y + 5, cw - 40, 20),
                         m_palette.text);
  draw_label("\u25BE", Font::Body, rect_of(x + cw - 22, y + 5, 14, 20), m_palette.secondary, 1);
  add_target(field, Act::OpenLanguage, 0);
}

void App::draw_language() {
  const std::vector<LanguageInfo> languages = I18n::instance().available();
  const int cells = static_cast<int>(languages.size()) + 1;  // "Automatic" first
  const int rows = (cells + 2) / 3;
  const double h = std::min(m_height - 2 * LANGUAGE_MARGIN_Y, LANGUAGE_CELL_H * rows + 124);
  const RectF panel = draw_panel(LANGUAGE_MAX_W, h);
  const double x0 = panel.x, y0 = panel.y;
  draw_label(tr("Language"), Font::Title, rect_of(x0 + 22, y0 + 20, panel.w - 44, 26), m_palette.text, 1);
  draw_panel_close_button(panel, y0 + h - 44);

  const std::string& chosen = I18n::instance().language();
  const std::vector<size_t> order = language_chooser_order(languages);
  const double column_w = (panel.w - 44) / LANGUAGE_COLUMNS;
  // In a low window the cells scroll between the title and the close button.
  const RectF view = rect_of(x0, y0 + LANGUAGE_CELLS_TOP, panel.w, std::max(0.0, h - LANGUAGE_CELLS_TOP - 52));
  const double top = view.y - overlay_scroll_for(view, LANGUAGE_CELL_H * rows);
  const ScrolledRegion region(*this, view);
  for (int k = 0; k < cells; ++k) {
    const bool automatic = k == 0;
    // Listed by name; the command still names the language's place in available().
    const size_t language = automatic ? 0 : order[k - 1];
    const int command = automatic ? CMD_LANG_AUTO : CMD_LANG_FIRST + static_cast<int>(language);
    const RectF cell = rect_of(x0 + 22 + (k / rows) * column_w, top + (k % rows) * LANGUAGE_CELL_H,
                               column_w - 6, LANGUAGE_CELL_H - 2);
    const bool current = automatic ? chosen == "auto" : languages[language].code == chosen;
    if (current)
      fill_round_rect(cell, CELL_ROUNDING, m_palette.accent, CHOSEN_TINT);
    else if (hovered(Act::SettingsLang, command))
      fill_round_rect(cell, CELL_ROUNDING, m_palette.text, HOVER_TINT);
    const std::string label = automatic ? std::string(tr("Automatic")) : languages[language].native_name;
    // Names in scripts with taller fonts (Devanagari, Bengali) sit on the
    // same baseline as their Latin neighbours.
    draw_label_on_baseline(truncate_to_width(label, Font::Body, cell.w - 12), Font::Body,
                           rect_of(cell.x + 6, cell.y, cell.w - 12, cell.h), m_palette.text);
    add_target(cell, Act::SettingsLang, command);
  }
  draw_scroll_thumb(rect_of(view.x, view.y, view.w - 4, view.h), m_overlay_scroll.offset, LANGUAGE_CELL_H * rows);
}
