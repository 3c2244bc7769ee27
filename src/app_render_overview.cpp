// SPDX-License-Identifier: GPL-3.0-or-later
// The overview: how much can be freed (the hero card and its two stat
// boxes), where it is (a donut by group with its legend) and what is
// biggest (the eight largest categories); a waiting picture while the scan
// has found nothing yet and an empty-state picture when it found nothing.
// Main thread; the model is read under m_mutex through this frame's totals.
#include <algorithm>
#include <cmath>
#include <optional>

#include "app.h"
#include "format.h"
#include "i18n.h"

namespace {

constexpr double CARD_GAP = 20;       // between the cards of the column
constexpr double SCROLL_CLEAR = 6;    // keeps the cards off the scroll indicator
constexpr double HERO_H = 128;
constexpr double HERO_RADIUS = 18;
constexpr double DONUT_MAX = 220;     // diameter
constexpr double DONUT_HOLE = 0.58;   // inner radius over outer
constexpr double SLICE_GAP = 0.022;   // radians taken from each end of a slice
constexpr double SLICE_LABEL_MARGIN = 2;  // a label's least distance from its slice's edges
constexpr double DIMMED = 0.3;        // slices of the groups not highlighted
constexpr double LEGEND_ROW = 26;
constexpr double DONUT_CARD_MIN = 268;
// Narrowest legend beside the donut: name, share and size without crowding.
constexpr double LEGEND_MIN_W = 300;
constexpr size_t RANKED = 8;
constexpr double RANK_ROW = 52;
constexpr double OLDER_ROW_H = 34;           // the "Older than…" row below the hero card
constexpr double OLDER_BUTTON_PADDING = 26;  // both sides of a draw_button label together

constexpr double STAT_SHADE = 0.14;   // black over the hero under its stat boxes

struct Slice {
  GroupKind group;
  int64_t size;
  std::string color;
};

// Space per group, largest first; groups holding nothing are left out.
std::vector<Slice> slices_of(const std::vector<CatState>& cats, const App::FrameTotals& totals) {
  // One slot per group, indexed by the GroupKind value. Sizes and categories are paired by
  // position, so the caller holds m_mutex to keep both lists in step.
  int64_t sums[_Count] = {};
  for (size_t i = 0; i < cats.size(); ++i) sums[cats[i].def.group] += totals.size_of(i);
  std::vector<Slice> slices;
  for (int g = 0; g < _Count; ++g)
    if (sums[g] != 0) slices.push_back({static_cast<GroupKind>(g), sums[g], catalog::group_color(static_cast<GroupKind>(g))});
  // Stable, so groups of equal size keep their enum order and do not swap places between frames.
  std::stable_sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) { return a.size > b.size; });
  return slices;
}

// Whether a donut card this wide puts its legend below the donut.
bool donut_stacked(double card_w) { return card_w < 24 + DONUT_MAX + 28 + LEGEND_MIN_W + 20; }

}  // namespace

bool fits_in_slice(double a0, double a1, double inner, double outer, double x, double y, double w, double h) {
  if (a1 <= a0) return false;
  const auto inside = [&](double px, double py) {
    const double r = std::hypot(px, py);
    if (r < inner || r > outer) return false;
    if (a1 - a0 >= 2 * M_PI) return true;
    // The angle from a0, in [0, 2 pi).
    double a = std::atan2(py, px) - a0;
    a -= 2 * M_PI * std::floor(a / (2 * M_PI));
    return a <= a1 - a0;
  };
  // The ring's hole and a wide slice are not convex: test points along the
  // box's edges, not only its corners.
  constexpr int STEPS = 8;
  for (int i = 0; i <= STEPS; ++i) {
    const double t = static_cast<double>(i) / STEPS;
    const double ex = x - w / 2 + t * w, ey = y - h / 2 + t * h;
    if (!inside(ex, y - h / 2) || !inside(ex, y + h / 2) || !inside(x - w / 2, ey) || !inside(x + w / 2, ey))
      return false;
  }
  return true;
}

std::optional<double> slice_label_angle(double a0, double a1, double inner, double outer, double w, double h) {
  // From the middle outwards, both ways: the first place that holds the box.
  constexpr double STEP = 0.04;  // radians
  const double mid = (a0 + a1) / 2, r = (inner + outer) / 2;
  for (double offset = 0; offset <= (a1 - a0) / 2; offset += STEP)
    for (const double a : {mid - offset, mid + offset})
      if (fits_in_slice(a0, a1, inner, outer, r * std::cos(a), r * std::sin(a), w, h)) return a;
  return std::nullopt;
}

// Each share is rounded on its own, so a legend need not add up to 100: three equal groups show
// 33, 33 and 33. A total of zero gives 0 instead of a division by zero.
int legend_percent(int64_t size, int64_t total) {
  return total > 0 ? static_cast<int>(std::round(static_cast<double>(size) * 100.0 / static_cast<double>(total))) : 0;
}

// Returns positions in totals, not sizes, and drops zeros. With {5, 0, 9, 5} and limit 2 the
// candidates 0, 2, 3 sort to 2, 0, 3 (the tie keeps its order) and are cut to 2, 0.
std::vector<int> ranked_categories(const std::vector<int64_t>& totals, size_t limit) {
  std::vector<int> ranked;
  for (size_t i = 0; i < totals.size(); ++i)
    if (totals[i] != 0) ranked.push_back(static_cast<int>(i));
  std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) { return totals[a] > totals[b]; });
  // Only ever shortens: resizing a shorter list up to the limit would pad it with zeros, each read
  // as category 0.
  if (ranked.size() > limit) ranked.resize(limit);
  return ranked;
}

void App::draw_overview() {
  const RectF& content = m_r_content;
  int64_t total;
  bool busy;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    total = m_frame.total;
    busy = m_scanning;
  }
  if (total == 0) {
    if (busy)
      draw_scanning_state(content);
    else
      draw_empty_state(content);
    m_content_height = content.h;
    return;
  }
  const double x = content.x + PAD;
  const double w = content.w - 2 * PAD - SCROLL_CLEAR;
  double y = content.y + PAD - m_scroll;
  draw_hero_card(rect_of(x, y, w, HERO_H));
  y += HERO_H + CARD_GAP;
  // "Older than…" for every category at once, with what it does beside it.
  const std::string older = tr("Older than…");
  const double button_w = measure_text(older, Font::Body) + OLDER_BUTTON_PADDING;
  const double caption_w = std::max(0.0, w - button_w - CARD_GAP);
  draw_label(truncate_to_width(tr("Tick the safe entries you have not touched for a while"), Font::Body, caption_w),
             Font::Body, rect_of(x, y, caption_w, OLDER_ROW_H), m_palette.secondary, 1);
  add_target(draw_button(x + w - button_w, y + (OLDER_ROW_H - 30) / 2, older, false, true), Act::OlderThan, -1);
  y += OLDER_ROW_H + CARD_GAP;
  const RectF donut = rect_of(x, y, w, donut_card_height());
  fill_round_rect(donut, CARD_RADIUS, m_palette.bar);
  draw_donut(donut);
  y += donut.h + CARD_GAP;
  draw_top_consumers(rect_of(x, y, w, 0), y);
  m_content_height = m_scroll + y - content.y + PAD;
}

void App::draw_hero_card(const RectF& card) {
  fill_brand(card, HERO_RADIUS);
  const std::string& ink = m_palette.on_brand;
  std::lock_guard<std::mutex> lock(m_mutex);
  const double x = card.x + 24;

  // The stat boxes come first so the texts beside them stop short of them.
  struct Stat {
    std::string value;
    const char* label;
    double top;
    double bw = 0;
  };
  Stat stats[] = {
      {ltr(fmt::bytes(m_frame.safe)), tr("safe to delete"), card.y + 16},
      {ltr(fmt::count(m_frame.selected_count)), trn("selected", "selected", m_frame.selected_count), card.y + 68},
  };
  double widest = 0;
  for (Stat& s : stats) {
    s.bw = std::max(measure_text(s.value, Font::MonoBold), measure_text(s.label, Font::Caption)) + 26;
    widest = std::max(widest, s.bw);
  }
  const double text_w = std::min(0.6 * card.w, card.w - 24.0 - widest - 20 - 12);
  // Read as they are grouped: the total and its lines, then each box.
  note_reading_group(rect_of(x, card.y, text_w, card.h));

  // While the scan runs the figure only grows; it says so.
  const char* heading = m_scanning ? tr("Storage to reclaim so far") : tr("Storage to reclaim");
  draw_label(truncate_to_width(heading, Font::Caption, text_w), Font::Caption, rect_of(x, card.y + 18, text_w, 16),
             ink);
  draw_label(ltr(fmt::bytes(m_frame.total)), Font::Hero, rect_of(x, card.y + 38, text_w, 46), ink);
  // What the user keeps is in no total; the line names it apart.
  std::string found = tr("of developer leftovers found on this machine");
  if (m_frame.kept > 0) found += " · " + I18n::instance().trf("%s kept", ltr(fmt::bytes(m_frame.kept)).c_str());
  draw_label(truncate_to_width(found, Font::Caption, text_w), Font::Caption, rect_of(x, card.y + 88, text_w, 16), ink);
  // What only its tools take apart is no part of the figure above.
  if (m_frame.left_to_tools > 0) {
    const std::string left =
        I18n::instance().trf("%s left to its tool", ltr(fmt::bytes(m_frame.left_to_tools)).c_str());
    draw_label(truncate_to_width(left, Font::Caption, text_w), Font::Caption, rect_of(x, card.y + 106, text_w, 16), ink);
  }

  for (const Stat& s : stats) {
    const RectF box = rect_of(card.x + card.w - s.bw - 20, s.top, s.bw, 44);
    note_reading_group(box);
    fill_round_rect(box, 12, "#000000", STAT_SHADE);
    draw_label_center(s.value, Font::MonoBold, rect_of(box.x, s.top + 4, s.bw, 20), ink);
    draw_label_center(s.label, Font::Caption, rect_of(box.x, s.top + 23, s.bw, 16), ink);
  }
}

// Must agree with the positions draw_donut uses. Five groups need 24 + 220 + 24 + 156 + 20 = 444
// when stacked; side by side their 204 is raised to 268, and the card only grows from the eighth
// group on (282). Takes m_mutex, so the caller must not hold it.
double App::donut_card_height() {
  size_t n;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    n = slices_of(m_cats, m_frame).size();
  }
  const double legend_h = n * LEGEND_ROW + LEGEND_ROW;
  // The same width draw_overview gives the card, so that height and drawing choose the same
  // arrangement.
  if (donut_stacked(m_r_content.w - 2 * PAD - SCROLL_CLEAR)) return 24 + DONUT_MAX + 24 + legend_h + 20;
  return std::max(DONUT_CARD_MIN, n * LEGEND_ROW + 50 + 24);
}

void App::draw_donut(const RectF& card) {
  std::vector<Slice> slices;
  int64_t total;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    slices = slices_of(m_cats, m_frame);
    total = m_frame.total;
  }
  if (total < 1 || slices.empty()) return;

  // Side by side the legend follows the donut; in a narrow card it goes below.
  const bool stacked = donut_stacked(card.w);
  const double d = std::min(stacked ? static_cast<double>(card.w) - 48 : static_cast<double>(card.h) - 48, DONUT_MAX);
  const double outer = d / 2;
  const double inner = outer * DONUT_HOLE;
  const double cx = stacked ? card.x + card.w * 0.5 : card.x + 24 + outer;  // logical
  const double cy = stacked ? card.y + 24 + outer : card.y + card.h * 0.5;
  const double screen_cx = mirror_x(cx);  // arcs go straight to cairo

  // The slices' geometry and which labels fit are decided before anything
  // is painted; a label goes where it lies wholly inside its slice and reads
  // there, else the legend alone names the slice.
  struct Placed {
    const Slice* slice;
    double a0, a1;
    bool dimmed;
    std::string label, label_colour;
    double label_x, label_y, label_w;  // centre, on screen relative to the chart's centre; width
  };
  std::vector<Placed> placed;
  const double label_h = font_height(Font::CaptionBold);
  double start = -M_PI / 2;
  for (const Slice& s : slices) {
    const double sweep = static_cast<double>(s.size) / static_cast<double>(total) * 2 * M_PI;
    const double inset = std::min(SLICE_GAP, sweep / 3);
    Placed p{&s, start + inset, start + sweep - inset, m_highlight_group >= 0 && m_highlight_group != s.group,
             "", "", 0, 0, 0};
    const std::string colour = slice_label_colour(s.color);
    if (!p.dimmed && !colour.empty()) {
      const std::string label = ltr(fmt::bytes_short(s.size));
      const double w = measure_text(label, Font::CaptionBold);
      if (const std::optional<double> at = slice_label_angle(p.a0, p.a1, inner, outer, w + 2 * SLICE_LABEL_MARGIN,
                                                             label_h + 2 * SLICE_LABEL_MARGIN)) {
        const double r = (inner + outer) / 2;
        p.label = label;
        p.label_colour = colour;
        p.label_x = r * std::cos(*at);
        p.label_y = r * std::sin(*at);
        p.label_w = w;
      }
    }
    placed.push_back(std::move(p));
    start += sweep;
  }

  for (const Placed& p : placed) {
    Rgb rgb;
    if (!hex_to_rgb(p.slice->color, rgb)) continue;
    cairo_new_path(m_cr);
    cairo_arc(m_cr, screen_cx, cy, outer, p.a0, p.a1);
    cairo_arc_negative(m_cr, screen_cx, cy, inner, p.a1, p.a0);
    cairo_close_path(m_cr);
    cairo_set_source_rgba(m_cr, rgb.r, rgb.g, rgb.b, p.dimmed ? DIMMED : 1);
    cairo_fill(m_cr);
  }
  for (const Placed& p : placed) {
    if (p.label.empty()) continue;
    // The point is on screen; the label's logical x mirrors onto it.
    const double px = mirror_x(screen_cx + p.label_x);
    draw_label_center(p.label, Font::CaptionBold,
                      rect_of(px - p.label_w / 2, cy + p.label_y - label_h / 2, p.label_w, label_h), p.label_colour);
  }

  // The centre: the whole, or the highlighted group with its share.
  const Slice* named = &slices.front();
  for (const Slice& s : slices)
    if (s.group == m_highlight_group) named = &s;
  const bool highlighted = named->group == m_highlight_group;
  const RectF centre = rect_of(cx - inner, 0, 2 * inner, 0);
  const std::string caption =
      highlighted ? ltr(fmt::count(legend_percent(named->size, total)) + " %") : std::string(tr("total"));
  draw_label_center(caption, Font::Caption, rect_of(centre.x, cy - 26, centre.w, 16), m_palette.secondary);
  draw_label_center(ltr(fmt::bytes_short(highlighted ? named->size : total)), Font::Title,
                    rect_of(centre.x, cy - 10, centre.w, 24), m_palette.text);
  draw_label_center(truncate_to_width(tr(catalog::group_title(named->group)), Font::CaptionBold, inner * 1.9),
                    Font::CaptionBold, rect_of(centre.x, cy + 14, centre.w, 16), m_palette.hue_text(named->color));

  const double lx = stacked ? card.x + 24 : card.x + 24 + d + 28;
  const double lw = card.x + card.w - lx - 20;
  const double legend_h = slices.size() * LEGEND_ROW + LEGEND_ROW;
  const double ly = stacked ? card.y + 24 + d + 24 : std::max(cy - legend_h / 2, static_cast<double>(card.y) + 24);
  draw_label(truncate_to_width(tr("Usage by area"), Font::BodyBold, lw), Font::BodyBold, rect_of(lx, ly, lw, 20),
             m_palette.text);
  double y = ly + LEGEND_ROW;
  for (const Slice& s : slices) {
    const RectF row = rect_of(lx - 6, y, lw + 6, 24);
    if (m_highlight_group == s.group) fill_round_rect(row, 7, s.color, 0.16);
    Rgb dot;
    if (hex_to_rgb(s.color, dot)) {
      cairo_new_path(m_cr);
      cairo_arc(m_cr, mirror_x(row.x + 12), row.y + 12, 5, 0, 2 * M_PI);
      cairo_set_source_rgb(m_cr, dot.r, dot.g, dot.b);
      cairo_fill(m_cr);
    }
    const double name_w = lw - 156;
    draw_label(truncate_to_width(tr(catalog::group_title(s.group)), Font::Body, name_w), Font::Body,
               rect_of(row.x + 24, row.y, name_w, 24), m_palette.text);
    const std::string percent = ltr(fmt::count(legend_percent(s.size, total)) + " %");
    draw_label_right(percent, Font::Caption, rect_of(row.x, row.y, row.w - 94, 24), m_palette.secondary);
    draw_label_right(ltr(fmt::bytes(s.size)), Font::MonoBold, rect_of(row.x, row.y, row.w - 6, 24), m_palette.text);
    add_target(row, Act::LegendEntry, s.group);
    y += LEGEND_ROW;
  }
}

void App::draw_top_consumers(const RectF& r, double& y) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::vector<int> ranked = ranked_categories(m_frame.category_size, RANKED);
  if (ranked.empty()) return;
  const RectF card = rect_of(r.x, y, r.w, ranked.size() * RANK_ROW + RANK_ROW + 12);
  fill_round_rect(card, CARD_RADIUS, m_palette.bar);
  draw_label(truncate_to_width(tr("Biggest consumers"), Font::BodyBold, card.w - 40), Font::BodyBold,
             rect_of(card.x + 20, card.y + 14, card.w - 40, 22), m_palette.text);

  const int64_t largest = m_frame.size_of(ranked.front());
  double ry = card.y + 46;
  int rank = 1;
  for (int ci : ranked) {
    const CatState& cat = m_cats[ci];
    const int64_t size = m_frame.size_of(ci);
    const std::string color = catalog::group_color(cat.def.group);
    const RectF row = rect_of(card.x + 12, ry, card.w - 24, 48);
    if (hovered(Act::TopConsumer, ci)) fill_round_rect(row, 9, m_palette.text, HOVER_TINT);
    draw_label(fmt::count(rank), Font::CaptionBold, rect_of(row.x + 8, row.y, 16, 48), m_palette.secondary);
    draw_icon_chip(cat.def.glyph, rect_of(row.x + 28, row.y + 10, 28, 28), color);
    const std::string size_text = ltr(fmt::bytes(size));
    const double sw = draw_label_right(size_text, Font::MonoBold, rect_of(row.x, row.y + 6, row.w - 10, 18),
                                       m_palette.text);
    const double title_w = std::min(row.w - 172.0, row.w - 10 - sw - 12 - 68);
    draw_label(truncate_to_width(tr(cat.def.title.c_str()), Font::Body, title_w), Font::Body,
               rect_of(row.x + 68, row.y + 6, title_w, 18), m_palette.text);
    draw_bar(rect_of(row.x + 68, row.y + 30, row.w - 78, 7),
             largest > 0 ? static_cast<double>(size) / static_cast<double>(largest) : 0, color);
    add_target(row, Act::TopConsumer, ci);
    ry += RANK_ROW;
    ++rank;
  }
  y = card.y + card.h;
}

void App::draw_scanning_state(const RectF& r) {
  const double cx = r.x + r.w * 0.5, cy = r.y + r.h * 0.42;
  fill_brand(rect_of(cx - 44, cy - 44, 88, 88), 44, 0.2);
  Rgb pink;
  hex_to_rgb(m_palette.accent_text, pink);
  draw_glyph(Gear, rect_of(cx - 22, cy - 22, 44, 44), pink);
  draw_label_center(truncate_to_width(tr("Scanning your system \u2026"), Font::Title, r.w - 60), Font::Title,
                    rect_of(r.x, cy + 54, r.w, 26), m_palette.text);
  draw_label_center(truncate_to_width(tr("Measuring caches, SDKs and dependency folders \u2026"), Font::Body, r.w - 60),
                    Font::Body, rect_of(r.x, cy + 84, r.w, 20), m_palette.secondary);
}

void App::draw_empty_state(const RectF& r) {
  const double cy = r.y + r.h * 0.4;
  Rgb secondary;
  if (hex_to_rgb(m_palette.secondary, secondary))
    draw_glyph(Box, rect_of(r.x + r.w * 0.5 - 26, cy - 26, 52, 52), secondary);
  draw_label_center(truncate_to_width(tr("Nothing found"), Font::Title, r.w - 60), Font::Title,
                    rect_of(r.x, cy + 40, r.w, 26), m_palette.text);
  draw_label_center(truncate_to_width(tr("No developer leftovers were found on this machine."), Font::Body, r.w - 60),
                    Font::Body, rect_of(r.x, cy + 70, r.w, 20), m_palette.secondary);
}
