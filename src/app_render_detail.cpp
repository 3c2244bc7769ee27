// SPDX-License-Identifier: GPL-3.0-or-later
// The content screens of one category and of the entries to remove by hand:
// a header that stays put and a list of cards below it that scrolls. Every
// card is laid out — the list's height is published for scrolling — but only
// the cards inside the list's view are painted and can be clicked, so a
// category of thousands of entries costs what a screenful costs.
#include <algorithm>
#include <cmath>

#include "app.h"
#include "format.h"
#include "i18n.h"
#include "keep_list.h"
#include "paths.h"
#include "settings.h"
#include "strutil.h"
#include "tool_removal.h"

namespace {

constexpr double HEADER_CHIP = 46;         // category chip beside the title
constexpr double HEADER_TEXT_X = 60;       // title column, from the chip's left edge
constexpr double HEADER_BUTTONS_W = 280;   // kept free for the header's buttons
constexpr double LIST_TOP = 70;            // from the header's top to the first card
// Beside buttons that leave the title less room than this, the title takes
// the whole width and the buttons a row of their own below the summary.
constexpr double MIN_TITLE_W = 140;
constexpr double BUTTON_ROW_Y = 68;        // that row, from the header's top
constexpr double LIST_TOP_BELOW_BUTTONS = 108;
constexpr double BUTTON_ROW_PITCH = 40;    // from one row of buttons to the next
constexpr size_t SUBTITLE_LINES = 2;
constexpr double SUBTITLE_PITCH = 18;      // from one subtitle line to the next
constexpr double SCROLL_GUTTER = 6;        // keeps the cards clear of the scroll indicator
constexpr double BUTTON_GAP = 8;           // between the header's buttons
constexpr double BUTTON_PADDING = 26;      // both sides of a draw_button label together

constexpr double CARD_H = 96;              // entry card; ITEM_H adds the gap below it
constexpr double CARD_ROUNDING = 12;
constexpr double CHECK_SIZE = 18;
constexpr double TEXT_X = 46;              // text column, from the card's left edge
constexpr double TEXT_END_PAD = 16;
constexpr double REASON_SHARE = 0.6;       // most of the last line the verdict's reason may take
constexpr double REASON_GAP = 16;          // between the age and the reason
constexpr double BAR_PILL_GAP = 12;        // between the bar's track and the safety pills
// An entry card's lines, from its top: name and size, the pills beside the
// name, the location, the safety pill and the bar, and the last line with
// the age (after its pencil) and the reason.
constexpr double CARD_NAME_Y = 8;
constexpr double CARD_NAME_H = 20;
constexpr double CARD_PILL_Y = 10;
constexpr double CARD_LOCATION_Y = 28;
constexpr double CARD_LINE_H = 16;         // the location and the last line
constexpr double CARD_SAFETY_Y = 44;
constexpr double CARD_BAR_Y = 50;
constexpr double CARD_BAR_H = 7;
constexpr double CARD_LAST_Y = 66;
constexpr double CARD_GLYPH = 11;          // the pencil, square
constexpr double CARD_GLYPH_DROP = 4;      // below the last line's top
constexpr double CARD_AGE_X = 15;          // the age, after the pencil
constexpr double CARD_STRIP_INSET = 10;    // the safety strip, from the top and the bottom

// A manual card leaves below its reason pill the margin it has above its name.
constexpr double MANUAL_CARD_H = 74;
constexpr double MANUAL_PITCH = 82;        // a manual card and the gap below it
constexpr double PROJECT_CARD_H = 80;
constexpr double PROJECT_PITCH = 88;       // a project's card and the gap below it
constexpr double PROJECT_ENTRY_INDENT = 28;  // a leftover's card below its project's, from the start edge
constexpr double DISCLOSURE_H = 30;        // the control that opens a project's row
constexpr double DISCLOSURE_RADIUS = 8;
constexpr double DISCLOSURE_ROOM = 16;     // beside its label, for the chevron
constexpr double DISCLOSURE_ARM = 4;       // half the chevron's span
constexpr double MANUAL_BUTTON_PADDING = 30;

constexpr double UNTICKABLE_ALPHA = 0.35;  // the check box of an entry that is never ticked
constexpr double KEPT_FADE = 0.5;            // what remains of a kept card's colours
constexpr double KEEP_CONTROL_H = 22;        // the keep controls at the end of a card's last line
constexpr double KEEP_CONTROL_PAD = 10;
constexpr double KEEP_CONTROL_GAP = 6;
constexpr double KEEP_CONTROL_TINT = 0.16;   // the accent behind a keep control's label

// The scrolling part of a screen: from the list top to the bottom of the content region.
RectF list_view(const RectF& content, double list_top) {
  return rect_of(content.x, list_top, content.w, content.h - (list_top - content.y));
}

// The sort control names the order in effect; a click moves to the next.
std::string sort_label(EntryOrder order) {
  switch (order) {
    case EntryOrder::Age:
      return tr("Sort: age");
    case EntryOrder::Name:
      return tr("Sort: name");
    case EntryOrder::Size:
      break;
  }
  return tr("Sort: size");
}

}  // namespace

RowSpan visible_rows(double first_top, double row_height, double pitch, int count, double view_top,
                     double view_bottom) {
  if (count <= 0 || pitch <= 0 || view_bottom < view_top) return {};
  const auto inside = [&](int i) {
    const double top = first_top + i * pitch;
    return top + row_height >= view_top && top <= view_bottom;
  };
  // A first guess from the arithmetic, then settled by the exact test so the
  // edges count the way the painting code counts them.
  int begin = std::clamp(static_cast<int>(std::floor((view_top - row_height - first_top) / pitch)), 0, count);
  while (begin > 0 && inside(begin - 1)) --begin;
  while (begin < count && !inside(begin)) {
    if (first_top + begin * pitch > view_bottom) return {begin, begin};
    ++begin;
  }
  int end = std::clamp(static_cast<int>(std::floor((view_bottom - first_top) / pitch)) + 1, begin, count);
  while (end > begin && !inside(end - 1)) --end;
  while (end < count && inside(end)) ++end;
  return {begin, end};
}

void App::draw_category_detail() {
  std::unique_lock<std::mutex> lock(m_mutex);
  const CatState* cat = current_category();
  if (!cat) {
    // The category is gone (a rescan with another projects folder, say).
    lock.unlock();
    draw_overview();
    return;
  }
  const CategoryDef def = cat->def;
  const int cat_index = static_cast<int>(cat - m_cats.data());
  const std::string color = catalog::group_color(def.group);
  const bool busy = cat->scanning || !cat->did_scan;
  const int count = static_cast<int>(cat->items.size());
  const int64_t total = cat->total_size();
  int64_t largest = 1;
  for (const Item& item : cat->items) largest = std::max(largest, item.size);

  const RectF& content = m_r_content;
  const double x = content.x + PAD;
  const double w = content.w - 2 * PAD - SCROLL_GUTTER;
  const double y = content.y + PAD;
  const double tx = x + HEADER_TEXT_X;
  const bool has_items = count > 0;

  // The header's buttons, from the end edge towards the title: "Open folder"
  // always; the selection buttons and the sort control when there is
  // something to select and to sort.
  struct HeaderButton {
    std::string label;
    Act act;
    int index;
    double x;
    int row;  // rows below the first, where they do not fit in one beside the title
    bool enabled = true;  // drawn faded and taking no click when it would do nothing
  };
  std::vector<HeaderButton> buttons = {{tr("Open folder"), Act::RevealCategory, cat_index, 0, 0}};
  if (has_items) {
    buttons.push_back({tr("None"), Act::SelectNone, 0, 0, 0});
    buttons.push_back({tr("Safe ones"), Act::SelectAllSafe, 0, 0, 0, has_safe_to_select(*cat)});
    buttons.push_back({tr("Older than…"), Act::OlderThan, cat_index, 0, 0});
    buttons.push_back({sort_label(m_entry_order), Act::SortEntries, 0, 0, 0});
  }
  double next_end = x + w;
  for (HeaderButton& b : buttons) {
    b.x = next_end - (measure_text(b.label, Font::Body) + BUTTON_PADDING);
    next_end = b.x - BUTTON_GAP;
  }
  // The title keeps clear of the buttons even where their labels are long.
  const double buttons_x = buttons.back().x;
  const double beside = std::min(w - HEADER_TEXT_X - HEADER_BUTTONS_W, buttons_x - BUTTON_GAP - tx);
  const bool buttons_below = beside < MIN_TITLE_W;
  const double hw = buttons_below ? std::max(0.0, w - HEADER_TEXT_X) : beside;
  // The subtitle often ends in how to get the folder back: it wraps to a
  // second line, and the rest of the header moves down, before it is cut.
  const std::vector<std::string> subtitle = fit_lines(tr(def.subtitle.c_str()), Font::Body, hw, SUBTITLE_LINES);
  const double below = SUBTITLE_PITCH * static_cast<double>(std::max<size_t>(1, subtitle.size()) - 1);
  // Below the title the buttons take as many rows as the width asks for.
  int button_rows = 1;
  if (buttons_below) {
    double end = x + w;
    for (HeaderButton& b : buttons) {
      const double bw = measure_text(b.label, Font::Body) + BUTTON_PADDING;
      if (end - bw < x && end < x + w) {
        ++button_rows;
        end = x + w;
      }
      b.x = end - bw;
      b.row = button_rows - 1;
      end = b.x - BUTTON_GAP;
    }
  }
  const double buttons_y = y + (buttons_below ? BUTTON_ROW_Y + below : 8);
  const double list_top =
      y + below + (buttons_below ? LIST_TOP_BELOW_BUTTONS + (button_rows - 1) * BUTTON_ROW_PITCH : LIST_TOP);
  const RectF view = list_view(content, list_top);

  draw_icon_chip(def.glyph, rect_of(x, y + 2, HEADER_CHIP, HEADER_CHIP), color);
  draw_label(truncate_to_width(tr(def.title.c_str()), Font::Title, hw), Font::Title, rect_of(tx, y, hw, 26),
             m_palette.text, 1);
  for (size_t i = 0; i < subtitle.size(); ++i)
    draw_label(subtitle[i], Font::Body, rect_of(tx, y + 25 + SUBTITLE_PITCH * static_cast<double>(i), hw, 20),
               m_palette.secondary, 1);
  if (!busy && has_items) {
    std::string summary = I18n::instance().trnf("%s entry · %s in total", "%s entries · %s in total", count,
                                                ltr(fmt::count(count)).c_str(), ltr(fmt::bytes(total)).c_str());
    // What is kept is not in the total: it is shown apart.
    if (const int64_t kept = cat->kept_size(); kept > 0)
      summary += " · " + I18n::instance().trf("%s kept", ltr(fmt::bytes(kept)).c_str());
    draw_label(truncate_to_width(summary, Font::Caption, hw), Font::Caption, rect_of(tx, y + 45 + below, hw, 16),
               m_palette.secondary, 1);
  }
  const auto draw_header_button = [&](const HeaderButton& b) {
    const RectF r = draw_button(b.x, buttons_y + b.row * BUTTON_ROW_PITCH, b.label, false, b.enabled);
    add_target(r, b.act, b.index, b.enabled);
  };
  draw_header_button(buttons.front());

  if (!has_items) {
    lock.unlock();
    if (busy) {
      draw_scanning_state(view);
    } else {
      const double cy = list_top + 0.35 * view.h;
      draw_label_center(tr("Nothing found"), Font::Title, rect_of(content.x, cy, content.w, 26), m_palette.text, 1);
      draw_label_center(tr("This folder is empty or does not exist."), Font::Body,
                        rect_of(content.x, cy + 30, content.w, 20), m_palette.secondary, 1);
    }
    m_content_height = content.h;
    return;
  }
  for (size_t b = 1; b < buttons.size(); ++b)
    draw_header_button(buttons[b]);

  const double first_top = list_top - m_scroll;
  m_focus.list = EntryList{view, count, ITEM_H, first_top};
  const RowSpan rows = visible_rows(first_top, CARD_H, ITEM_H, count, view.y, view.y + view.h);
  {
    // The cards' parts under the header take no clicks: its buttons keep them.
    const ScrolledRegion list(*this, view);
    for (int i = rows.begin; i < rows.end; ++i)
      draw_item_row(cat->items[i], i, rect_of(x, first_top + i * ITEM_H, w, CARD_H), largest, color);
  }

  m_content_height = list_top - content.y + count * ITEM_H + PAD;
}

// The second line of a card: what the listing says about the entry, or else
// where it is.
std::string App::item_location_line(const Item& item) const {
  if (item.left_to_its_tool()) return I18n::instance().trf("Remove with: %s", su::printable(item.extras().tool_command).c_str());
  if (!item.extras().removal.empty())
    return I18n::instance().trf("Removed by running: %s", su::printable(tool_removal::command_line(item.extras().removal)).c_str());
  const std::string& detail = item.extras().detail;
  const std::string where = !detail.empty()         ? detail
                            : item.shows_its_folder ? su::parent_of(item.path)
                                                    : item.path;
  return su::printable(home_as_tilde(where, real_home()));
}

std::string App::manual_location_line(const Item& item) const {
  if (!item.extras().failure.blocking.empty())
    return I18n::instance().trf("Stopped at %s", su::printable(home_as_tilde(item.extras().failure.blocking, real_home())).c_str());
  return su::printable(home_as_tilde(item.path, real_home()));
}

std::string App::item_age_line(const Item& item) const {
  I18n& i18n = I18n::instance();
  std::string line;
  const auto add = [&](const std::string& part) { line += line.empty() ? part : " · " + part; };
  if (item.activity > 0) add(i18n.trf("project last worked on %s", fmt::relative(item.activity).c_str()));
  if (item.last_used > 0) add(i18n.trf("last used %s", fmt::relative(item.last_used).c_str()));
  if (item.modified > 0) add(i18n.trf("last changed %s", fmt::relative(item.modified).c_str()));
  return line;
}

void App::draw_check_box(const RectF& row, bool ticked, const std::string& color, double alpha) {
  const RectF box = rect_of(row.x + 16, row.y + row.h * 0.5 - CHECK_SIZE / 2, CHECK_SIZE, CHECK_SIZE);
  if (!ticked) {
    fill_round_rect(box, 5, m_palette.control, alpha);
    stroke_round_rect(box, 5, m_palette.control_edge, 1.2, alpha);
    return;
  }
  fill_round_rect(box, 5, legible_on(color, "#FFFFFF", GLYPH_CONTRAST), alpha);
  // The tick keeps its shape in right-to-left mode; only the box moves.
  const RectF on_screen = mirror(box);
  cairo_save(m_cr);
  cairo_set_source_rgb(m_cr, 1, 1, 1);
  cairo_set_line_width(m_cr, 2.2);
  cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(m_cr, on_screen.x + 4.5, on_screen.y + 9.5);
  cairo_line_to(m_cr, on_screen.x + 7.5, on_screen.y + 12.5);
  cairo_line_to(m_cr, on_screen.x + 13.5, on_screen.y + 5.5);
  cairo_stroke(m_cr);
  cairo_restore(m_cr);
}

void App::draw_item_row(const Item& item, int index, const RectF& r, int64_t largest, const std::string& color,
                        Act toggle) {
  const std::string safety_color = catalog::safety_color(item.safety);
  // A kept card is painted whole and then faded, all but its pill and the
  // control that stops keeping it.
  if (item.kept) cairo_push_group(m_cr);

  fill_round_rect(r, CARD_ROUNDING, m_palette.bar, 1);
  if (item.selected) {
    fill_round_rect(r, CARD_ROUNDING, color, 0.1);
    stroke_round_rect(r, CARD_ROUNDING, color, 1.5, 0.75);
  } else {
    if (hovered(toggle, index) && !item.kept)
      fill_round_rect(r, CARD_ROUNDING, m_palette.text, HOVER_TINT / 2);
    stroke_round_rect(r, CARD_ROUNDING, m_palette.divider, 1, 1);
  }
  fill_round_rect(rect_of(r.x + 1, r.y + CARD_STRIP_INSET, 4, r.h - 2 * CARD_STRIP_INSET), 2, safety_color, 1);

  // A kept entry cannot be ticked: it has no box; one that cannot be
  // ticked for another reason is drawn faded.
  if (!item.kept) draw_check_box(r, item.selected, color, item.selected || tickable(item) ? 1 : UNTICKABLE_ALPHA);

  const double tx = r.x + TEXT_X;
  const double tw = r.w - TEXT_X - TEXT_END_PAD;
  const std::string size_text = item.size_known ? ltr(fmt::bytes(item.size)) : "\u2026";
  double name_w = tw - (measure_text(size_text, Font::MonoBold) + 8);
  std::string keep_text;
  double pill_x = 0;
  if (item.keep_hint) {
    keep_text = keep_pill(item);
    name_w -= pill_width(keep_text, Font::CaptionBold) + 8;
    pill_x = tx + name_w + 8;
  }
  std::string kept_text;
  double kept_pill_x = 0;
  if (item.kept) {
    kept_text = tr("kept by you");
    name_w -= pill_width(kept_text, Font::CaptionBold) + 8;
    kept_pill_x = tx + name_w + 8;
    if (item.keep_hint) pill_x = kept_pill_x + pill_width(kept_text, Font::CaptionBold) + 8;
  }
  draw_label(own_direction(truncate_to_width(su::printable(item.name), Font::BodyBold, name_w)), Font::BodyBold,
             rect_of(tx, r.y + CARD_NAME_Y, name_w, CARD_NAME_H), m_palette.text, 1);
  if (item.keep_hint) draw_pill(pill_x, r.y + CARD_PILL_Y, keep_text, Font::CaptionBold, DANGER_HUE);
  draw_label_right(size_text, Font::MonoBold, rect_of(tx, r.y + CARD_NAME_Y, tw, CARD_NAME_H), m_palette.text, 1);

  if (item.left_to_its_tool() || !item.extras().removal.empty()) {
    // A sentence in the language, with the command kept left to right.
    const std::string line =
        item.left_to_its_tool()
            ? I18n::instance().trf("Remove with: %s", ltr(su::printable(item.extras().tool_command)).c_str())
            : I18n::instance().trf("Removed by running: %s",
                                   ltr(su::printable(tool_removal::command_line(item.extras().removal))).c_str());
    draw_label(truncate_to_width(line, Font::Mono, tw), Font::Mono, rect_of(tx, r.y + CARD_LOCATION_Y, tw, CARD_LINE_H), m_palette.secondary,
               1);
  } else {
    draw_label(ltr(truncate_path_middle(item_location_line(item), Font::Mono, tw)), Font::Mono,
               rect_of(tx, r.y + CARD_LOCATION_Y, tw, CARD_LINE_H), m_palette.secondary, 1);
  }

  // Every card's bar runs on the same track, so bars compare: the track
  // stops short of the widest safety pill, and each pill ends at the edge.
  const std::string safety = tr(catalog::safety_title(item.safety));
  double widest_pill = 0;
  for (const SafetyLevel level : {Safe, Caution, Risky})
    widest_pill = std::max(widest_pill, pill_width(tr(catalog::safety_title(level)), Font::CaptionBold));
  const double bar_w = tw - widest_pill - BAR_PILL_GAP;
  const double fraction = largest >= 1 && item.size >= 1 ? static_cast<double>(item.size) / largest : 0;
  draw_bar(rect_of(tx, r.y + CARD_BAR_Y, bar_w, CARD_BAR_H), fraction, safety_color);
  draw_pill(tx + tw - pill_width(safety, Font::CaptionBold), r.y + CARD_SAFETY_Y, safety, Font::CaptionBold, safety_color);

  // The last line: the age at the start; at the end the keep controls, and
  // before them why a version is in use, or why an entry the project search
  // found is or is not taken for a tool's output — in the text colour when
  // that holds it back.
  // Below a project, its row's control keeps them all.
  const std::vector<KeepControl> controls =
      toggle == Act::ToggleItem ? keep_controls(item, index) : std::vector<KeepControl>{};
  double controls_w = 0;
  for (const KeepControl& c : controls) controls_w += measure_text(c.label, Font::CaptionBold) + KEEP_CONTROL_PAD * 2;
  if (!controls.empty()) controls_w += KEEP_CONTROL_GAP * static_cast<double>(controls.size());
  const double line_w = std::max(0.0, tw - controls_w);
  const std::string in_use = version_note(item, m_rtl);
  const std::string reason = in_use.empty() ? provenance::describe(item.verdict) : in_use;
  double reason_room = 0;
  if (!reason.empty()) {
    const bool held = !in_use.empty() || !provenance::selectable_as_safe(item.verdict);
    const Font font = held ? Font::CaptionBold : Font::Caption;
    reason_room = std::min(measure_text(reason, font), line_w * REASON_SHARE);
    draw_label_right(truncate_to_width(reason, font, reason_room), font, rect_of(tx, r.y + CARD_LAST_Y, line_w, CARD_LINE_H),
                     held ? m_palette.text : m_palette.secondary, 1);
    reason_room += REASON_GAP;
  }
  if (const std::string age = item_age_line(item); !age.empty()) {
    Rgb secondary;
    if (hex_to_rgb(m_palette.secondary, secondary)) draw_glyph(Pencil, rect_of(tx, r.y + CARD_LAST_Y + CARD_GLYPH_DROP, CARD_GLYPH, CARD_GLYPH), secondary);
    const double age_w = std::max(0.0, line_w - CARD_AGE_X - reason_room);
    draw_label(truncate_to_width(age, Font::Caption, age_w), Font::Caption, rect_of(tx + CARD_AGE_X, r.y + CARD_LAST_Y, age_w, CARD_LINE_H),
               m_palette.secondary, 1);
  }

  if (item.kept) {
    cairo_pop_group_to_source(m_cr);
    cairo_paint_with_alpha(m_cr, KEPT_FADE);
    draw_pill(kept_pill_x, r.y + CARD_PILL_Y, kept_text, Font::CaptionBold, m_palette.accent);
  }
  add_target(r, toggle, index);

  // The controls lie on the card and take their clicks from it.
  double cx = tx + tw;
  for (const KeepControl& c : controls) {
    const double cw = measure_text(c.label, Font::CaptionBold) + KEEP_CONTROL_PAD * 2;
    cx -= cw;
    const RectF button = rect_of(cx, r.y + r.h - KEEP_CONTROL_H - 10, cw, KEEP_CONTROL_H);
    const bool pointed = hovered(c.act, index);
    fill_round_rect(button, KEEP_CONTROL_H / 2, m_palette.accent, pointed ? 2 * KEEP_CONTROL_TINT : KEEP_CONTROL_TINT);
    draw_label_center(c.label, Font::CaptionBold, button, m_palette.accent, 1);
    add_target(button, c.act, index);
    cx -= KEEP_CONTROL_GAP;
  }
}

std::vector<App::KeepControl> App::keep_controls(const Item& item, int index) const {
  if (item.kept) return {{tr("Stop keeping"), Act::KeepItem}};
  // The offer to keep shows on the card the pointer or the focus is on, so
  // that the list stays quiet; the key k and the card's accessible action
  // reach it on every card.
  const auto on_card = [&](Act act, int at) {
    return at == index && (act == Act::ToggleItem || act == Act::KeepItem || act == Act::KeepProject);
  };
  if (!on_card(m_hover_act, m_hover_index) && !(m_focus.key && on_card(m_focus.key->act, m_focus.key->index))) return {};
  // A path the settings file cannot hold cannot be kept.
  if (!settings_util::storable(item.path)) return {};
  std::vector<KeepControl> controls{{tr("Keep — never offer"), Act::KeepItem}};
  if (const CatState* cat = current_category(); cat && !project_folder_of(*cat, item).empty())
    controls.push_back({tr("Keep this project"), Act::KeepProject});
  return controls;
}

void App::draw_manual_list() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const RectF& content = m_r_content;
  const double x = content.x + PAD;
  const double w = content.w - 2 * PAD - SCROLL_GUTTER;
  const double y = content.y + PAD;
  const double text_w = w - HEADER_TEXT_X;

  draw_icon_chip(Folder, rect_of(x, y + 2, HEADER_CHIP, HEADER_CHIP), DANGER_HUE);
  draw_label(tr("Remove manually"), Font::Title, rect_of(x + HEADER_TEXT_X, y, text_w, 26), m_palette.text, 1);
  double ly = y + 26;
  // Said of what the list holds, each kind once: the file manager is
  // offered only where the sandbox was in the way.
  const ManualKinds kinds = manual_kinds();
  std::vector<const char*> explanations;
  if (kinds.sandbox)
    explanations.push_back(tr("These are outside this app's reach — usually because it runs in a sandbox. Your file "
                              "manager has full access: one click opens the location with the item selected."));
  if (kinds.administrator)
    explanations.push_back(tr("Another user's files: only an administrator can remove them. Copy the command and run "
                              "it in a terminal."));
  if (kinds.tool)
    explanations.push_back(tr("What only its own tool removes is left to it: copy its command and run it in a "
                              "terminal."));
  if (kinds.other) explanations.push_back(tr("Each card says what stopped the deletion; the button opens its location."));
  for (const char* explanation : explanations)
    for (const std::string& line : wrap_text(explanation, Font::Body, text_w)) {
      draw_label(line, Font::Body, rect_of(x + HEADER_TEXT_X, ly, text_w, 18), m_palette.secondary, 1);
      ly += 18;
    }

  const double list_top = std::max(y + LIST_TOP, ly + 14);
  const RectF view = list_view(content, list_top);
  const int count = static_cast<int>(m_manual.size());
  const double first_top = list_top - m_scroll;
  m_focus.list = EntryList{view, count, MANUAL_PITCH, first_top};
  const RowSpan rows = visible_rows(first_top, MANUAL_CARD_H, MANUAL_PITCH, count, view.y, view.y + view.h);

  const std::string reveal_label = tr("Show in file manager");
  const std::string copy_label = tr("Copy command");
  // One width for both, so that the cards' texts line up.
  const double button_w =
      std::max(measure_text(reveal_label, Font::Body), measure_text(copy_label, Font::Body)) + MANUAL_BUTTON_PADDING;
  const ScrolledRegion list(*this, view);
  for (int i = rows.begin; i < rows.end; ++i) {
    const Item& item = m_manual[i];
    const RectF row = rect_of(x, first_top + i * MANUAL_PITCH, w, MANUAL_CARD_H);
    fill_round_rect(row, CARD_ROUNDING, m_palette.bar, 1);
    stroke_round_rect(row, CARD_ROUNDING, m_palette.divider, 1, 1);
    fill_round_rect(rect_of(row.x + 1, row.y + 10, 4, row.h - 20), 2, DANGER_HUE, 1);

    const double tx = row.x + 20;
    const double aw = row.w - 34 - button_w - 20;
    double name_w = aw;
    // Unmeasured entries show no size here: the list is about where, not how much.
    if (item.size_known) {
      const std::string size_text = ltr(fmt::bytes(item.size));
      name_w -= measure_text(size_text, Font::MonoBold) + 10;
      draw_label_right(size_text, Font::MonoBold, rect_of(tx, row.y + 8, aw, 20), m_palette.text, 1);
    }
    draw_label(own_direction(truncate_to_width(su::printable(item.name), Font::BodyBold, name_w)), Font::BodyBold,
               rect_of(tx, row.y + 8, name_w, 20), m_palette.text, 1);
    if (!item.extras().failure.blocking.empty()) {
      // A sentence in the language around a path kept left to right and
      // shortened in the middle to what the sentence leaves.
      I18n& i18n = I18n::instance();
      const double room = aw - measure_text(i18n.trf("Stopped at %s", ""), Font::Mono);
      const std::string blocking = su::printable(home_as_tilde(item.extras().failure.blocking, real_home()));
      draw_label(i18n.trf("Stopped at %s", ltr(truncate_path_middle(blocking, Font::Mono, room)).c_str()), Font::Mono,
                 rect_of(tx, row.y + 28, aw, 16), m_palette.secondary, 1);
    } else {
      draw_label(ltr(truncate_path_middle(manual_location_line(item), Font::Mono, aw)), Font::Mono,
                 rect_of(tx, row.y + 28, aw, 16), m_palette.secondary, 1);
    }
    double after_pill = tx;
    if (const std::string& reason = item.extras().detail; !reason.empty()) {
      const RectF pill = draw_pill(tx, row.y + 46, truncate_to_width(su::printable(reason), Font::CaptionBold, aw - 10),
                                   Font::CaptionBold, DANGER_HUE);
      after_pill = pill.x + pill.w + 10;
    }
    // The command the button copies, beside the reason: what is copied is
    // seen first.
    if (const double cw = tx + aw - after_pill; !item.extras().fix_command.empty() && cw > 40)
      draw_label(ltr(truncate_path_middle(su::printable(item.extras().fix_command), Font::Mono, cw)), Font::Mono,
                 rect_of(after_pill, row.y + 46, cw, 18), m_palette.text, 1);

    const bool copies = !item.extras().fix_command.empty();
    const Act act = copies ? Act::CopyCommand : Act::OpenManualItem;
    const RectF button = rect_of(row.x + row.w - button_w - 14, row.y + (row.h - 30) * 0.5, button_w, 30);
    fill_round_rect(button, 8, m_palette.control, 1);
    if (hovered(act, i)) fill_round_rect(button, 8, m_palette.text, HOVER_TINT);
    stroke_round_rect(button, 8, m_palette.control_edge, 1, 1);
    draw_label_center(copies ? copy_label : reveal_label, Font::Body, button, m_palette.text, 1);
    add_target(button, act, i);
  }

  m_content_height = list_top - content.y + count * MANUAL_PITCH + PAD;
}

// One row per project folder with leftovers: its name and path, the total
// of its leftovers, their kinds, when it was last worked on and whether its
// work tree holds uncommitted changes. Ticking a row ticks what "Safe ones"
// would tick among its leftovers; opening it shows them below it, each with
// its own tick.
void App::draw_projects_page() {
  std::lock_guard<std::mutex> lock(m_mutex);
  const RectF& content = m_r_content;
  const double x = content.x + PAD;
  const double w = content.w - 2 * PAD - SCROLL_GUTTER;
  const double y = content.y + PAD;
  const double text_w = w - HEADER_TEXT_X;
  const std::string color = catalog::group_color(Projects);

  // The same order as the categories' entries, by the same control.
  const std::string sort_text = sort_label(m_entry_order);
  const double sort_w = measure_text(sort_text, Font::Body) + BUTTON_PADDING;
  if (!m_projects.rows.empty()) add_target(draw_button(x + w - sort_w, y, sort_text, false), Act::SortEntries, 0);
  const double header_w = std::max(0.0, text_w - sort_w - BUTTON_GAP);
  draw_icon_chip(catalog::group_glyph(Projects), rect_of(x, y + 2, HEADER_CHIP, HEADER_CHIP), color);
  draw_label(truncate_to_width(tr("Projects"), Font::Title, header_w), Font::Title,
             rect_of(x + HEADER_TEXT_X, y, header_w, 26), m_palette.text, 1);
  double ly = y + 26;
  for (const std::string& line : wrap_text(tr("Everything the project search found, by project. Ticking a project "
                                              "ticks what “Safe ones” would tick in it; one with uncommitted changes "
                                              "is never ticked as a whole."),
                                           Font::Body, header_w)) {
    draw_label(line, Font::Body, rect_of(x + HEADER_TEXT_X, ly, header_w, 18), m_palette.secondary, 1);
    ly += 18;
  }

  const double list_top = std::max(y + LIST_TOP, ly + 14);
  const RectF view = list_view(content, list_top);
  const double first_top = list_top - m_scroll;
  m_project_lines = layout_project_lines();
  const std::vector<ProjectLine>& lines = m_project_lines;
  m_focus.list = EntryList{view, static_cast<int>(lines.size()), PROJECT_PITCH, first_top};
  // The lines are in order of their tops: the first one reaching into the
  // view, then on while they start inside it.
  auto line = std::partition_point(lines.begin(), lines.end(), [&](const ProjectLine& l) {
    return first_top + l.top + l.height < view.y;
  });
  int64_t largest = 1;  // of the open project whose leftovers are drawn
  int largest_of = -1;
  std::vector<std::string> unasked;  // the rows in view whose work tree is still to be read
  {
    const ScrolledRegion list(*this, view);
    for (; line != lines.end() && first_top + line->top <= view.y + view.h; ++line) {
      const projects::Project& project = m_projects.rows[static_cast<size_t>(line->row)];
      if (line->leftover < 0) {
        if (project.work_tree == projects::WorkTree::Unasked) unasked.push_back(project.path);
        draw_project_row(project, line->row, rect_of(x, first_top + line->top, w, line->height), color);
        continue;
      }
      const Item* item = project_item(static_cast<size_t>(line->leftover));
      if (!item) continue;
      if (largest_of != line->row) {
        // Bars compare the leftovers of one project.
        largest = 1;
        for (size_t e : project.entries)
          if (const Item* other = project_item(e)) largest = std::max(largest, other->size);
        largest_of = line->row;
      }
      draw_item_row(*item, line->leftover,
                    rect_of(x + PROJECT_ENTRY_INDENT, first_top + line->top, w - PROJECT_ENTRY_INDENT, line->height),
                    largest, color, Act::ToggleProjectEntry);
    }
  }
  ask_work_trees(std::move(unasked));

  const double height = lines.empty() ? 0 : lines.back().top + (lines.back().leftover < 0 ? PROJECT_PITCH : ITEM_H);
  m_content_height = list_top - content.y + height + PAD;
}

std::vector<App::ProjectLine> App::layout_project_lines() {
  std::vector<ProjectLine> lines;
  lines.reserve(m_projects.rows.size());
  double top = 0;
  for (size_t r = 0; r < m_projects.rows.size(); ++r) {
    const projects::Project& project = m_projects.rows[r];
    lines.push_back({static_cast<int>(r), -1, top, PROJECT_CARD_H});
    top += PROJECT_PITCH;
    if (m_open_projects.empty() || !m_open_projects.count(project.path)) continue;
    for (size_t e : project.entries) {
      if (!project_item(e)) continue;
      lines.push_back({static_cast<int>(r), static_cast<int>(e), top, CARD_H});
      top += ITEM_H;
    }
  }
  return lines;
}

void App::draw_project_row(const projects::Project& project, int i, const RectF& r, const std::string& color) {
  const bool ticked = project_ticked(project);
  fill_round_rect(r, CARD_ROUNDING, m_palette.bar, 1);
  if (ticked) {
    fill_round_rect(r, CARD_ROUNDING, color, 0.1);
    stroke_round_rect(r, CARD_ROUNDING, color, 1.5, 0.75);
  } else {
    if (hovered(Act::ToggleProject, i) && !project.dirty())
      fill_round_rect(r, CARD_ROUNDING, m_palette.text, HOVER_TINT / 2);
    stroke_round_rect(r, CARD_ROUNDING, m_palette.divider, 1, 1);
  }
  // A project with uncommitted work cannot be ticked as a whole: it has no box.
  if (ticked || !project.dirty()) draw_check_box(r, ticked, color);

  const double tx = r.x + TEXT_X;
  const double tw = r.w - TEXT_X - TEXT_END_PAD;
  // The keep control and the one that opens the row take the end of the
  // path's and the pills' lines.
  const bool keepable = settings_util::storable(project.path);
  const std::string keep_text = keep_list::covering(project.path).empty() ? tr("Keep this project") : tr("Stop keeping");
  const double keep_w = keepable ? measure_text(keep_text, Font::Body) + BUTTON_PADDING : 0;
  const std::string open_text = tr("Leftovers");
  const double open_w = measure_text(open_text, Font::Body) + BUTTON_PADDING + DISCLOSURE_ROOM;
  const double lines_w = std::max(0.0, tw - keep_w - open_w - 2 * BUTTON_GAP);
  const std::string size_text = ltr(fmt::bytes(project.total));
  double name_w = tw - (measure_text(size_text, Font::MonoBold) + 8);
  draw_label_right(size_text, Font::MonoBold, rect_of(tx, r.y + 10, tw, 20), m_palette.text, 1);
  // What the user keeps is not in the total: it is shown apart.
  if (project.kept > 0) {
    const std::string kept = I18n::instance().trf("%s kept", ltr(fmt::bytes(project.kept)).c_str());
    const double kept_w = measure_text(kept, Font::Caption);
    if (kept_w + 12 < name_w / 2) {
      name_w -= kept_w + 12;
      draw_label_right(kept, Font::Caption, rect_of(tx, r.y + 12, name_w + kept_w + 4, 18), m_palette.secondary, 1);
    }
  }
  draw_label(own_direction(truncate_to_width(su::printable(project.name), Font::BodyBold, name_w)), Font::BodyBold,
             rect_of(tx, r.y + 10, name_w, 20), m_palette.text, 1);
  draw_label(ltr(truncate_path_middle(su::printable(home_as_tilde(project.path, real_home())), Font::Mono, lines_w)),
             Font::Mono, rect_of(tx, r.y + 31, lines_w, 16), m_palette.secondary, 1);

  // The kinds as pills, then when it was last worked on; what does not fit is left out.
  double px = tx;
  const double py = r.y + 53;
  const double end = tx + lines_w;
  if (const std::string note = work_tree_note(project); !note.empty()) {
    if (px + pill_width(note, Font::CaptionBold) <= end)
      px = draw_pill(px, py, note, Font::CaptionBold, DANGER_HUE).x + pill_width(note, Font::CaptionBold) + 6;
  }
  for (const std::string& kind : project.kinds) {
    const std::string text = ltr(su::printable(kind));
    if (px + pill_width(text, Font::CaptionBold) > end) break;
    px = draw_pill(px, py, text, Font::CaptionBold, color).x + pill_width(text, Font::CaptionBold) + 6;
  }
  if (project.last_activity > 0) {
    const std::string age =
        I18n::instance().trf("project last worked on %s", ltr(fmt::relative(project.last_activity)).c_str());
    if (px + measure_text(age, Font::Caption) <= end)
      draw_label(age, Font::Caption, rect_of(px + 4, py, end - px - 4, 18), m_palette.secondary, 1);
  }
  add_target(r, Act::ToggleProject, i);

  // The control that opens the row: its label and a chevron that points to
  // the end edge while it is closed and down while it is open.
  const double controls_y = r.y + r.h - 40;
  const RectF open = rect_of(r.x + r.w - 14 - keep_w - (keepable ? BUTTON_GAP : 0) - open_w, controls_y, open_w,
                             DISCLOSURE_H);
  const bool is_open = m_open_projects.count(project.path) > 0;
  fill_round_rect(open, DISCLOSURE_RADIUS, m_palette.control, 1);
  if (hovered(Act::OpenProject, i)) fill_round_rect(open, DISCLOSURE_RADIUS, m_palette.text, HOVER_TINT);
  stroke_round_rect(open, DISCLOSURE_RADIUS, m_palette.control_edge, 1, 1);
  draw_label(open_text, Font::Body, rect_of(open.x + BUTTON_PADDING / 2, open.y, open.w - BUTTON_PADDING, open.h),
             m_palette.text, 1);
  Rgb ink;
  if (hex_to_rgb(m_palette.text, ink)) {
    const double cx = mirror_x(open.x + open.w - BUTTON_PADDING / 2 - DISCLOSURE_ROOM / 2);
    const double cy = open.y + open.h / 2;
    const double a = DISCLOSURE_ARM;
    // In a right-to-left language the end edge is on the left.
    const double toward = rtl() ? -1 : 1;
    cairo_save(m_cr);
    cairo_set_source_rgb(m_cr, ink.r, ink.g, ink.b);
    cairo_set_line_width(m_cr, 1.8);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
    if (is_open) {
      cairo_move_to(m_cr, cx - a, cy - a / 2);
      cairo_line_to(m_cr, cx, cy + a / 2);
      cairo_line_to(m_cr, cx + a, cy - a / 2);
    } else {
      cairo_move_to(m_cr, cx - toward * a / 2, cy - a);
      cairo_line_to(m_cr, cx + toward * a / 2, cy);
      cairo_line_to(m_cr, cx - toward * a / 2, cy + a);
    }
    cairo_stroke(m_cr);
    cairo_restore(m_cr);
  }
  add_target(open, Act::OpenProject, i);
  // Keeping the folder keeps every leftover in it, now and after a rescan.
  if (keepable) add_target(draw_button(r.x + r.w - 14 - keep_w, controls_y, keep_text, false), Act::KeepProjectRow, i);
}
