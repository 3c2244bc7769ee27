// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing toolkit every screen uses — text roles, measuring, fitting and
// wrapping text, rounded rectangles, gradients, hairlines, bars, labels,
// buttons, pills, hit targets — and the frame itself: the four regions, the
// toolbar, the sidebar, the content switch and the footer.
//
// Everything is drawn in left-to-right logical coordinates; each primitive
// mirrors its rectangle for a right-to-left language, so the screens are
// written once. Main thread only: m_cr is valid during a frame.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "app.h"
#include "format.h"
#include "i18n.h"
#include "strutil.h"
#include "text_fit.h"

namespace {

// The text roles: pixel size and weight, in the order of App::Font.
struct FontRole {
  double size;
  bool bold;
  bool mono;
};
constexpr FontRole FONT_ROLE[App::FONT_ROLES] = {
    {13, false, false},   // Body
    {13, true, false},    // BodyBold
    {11, false, false},   // Caption
    {11, true, false},    // CaptionBold
    {19, true, false},    // Title
    {34, true, false},    // Hero
    {11.5, false, true},  // Mono
    {13, true, true},     // MonoBold
};

// The enum value is the index into the table, so a role added to App::Font needs its row at the
// same position.
double size_for(App::Font font) { return FONT_ROLE[static_cast<int>(font)].size; }
bool is_bold(App::Font font) { return FONT_ROLE[static_cast<int>(font)].bold; }

constexpr double BAR_MIN_FILL = 5;          // a tiny non-zero share still shows
constexpr double BUTTON_PAD = 13;           // label to button edge, each side
constexpr double BUTTON_H = 30;
constexpr double BUTTON_RADIUS = 8;
constexpr double PILL_PAD_W = 14;
constexpr double PILL_PAD_H = 5;
constexpr double DISABLED_ALPHA = 0.45;
constexpr double DISABLED_GRADIENT_ALPHA = 0.4;
constexpr double TRACK_ALPHA = 0.09;
constexpr double ENTRY_RADIUS = 9;          // sidebar entries, the delete button
constexpr double BADGE_RADIUS = 8.5;
constexpr double SIDEBAR_SHARE = 0.34;      // of the window width, up to SIDEBAR_W
constexpr double TOOLBAR_EDGE = 13.2;       // chip and buttons from the window edges
constexpr double TOOLBAR_GAP = 8;
constexpr double SCROLL_THUMB_MIN = 28;
constexpr double SCROLL_ALPHA = 0.22;
constexpr double FOOTER_LINE_MIN = 160;     // the footer's two lines before the warning yields
// The footer, from its top and its start edge: the caption and the figure
// of what a clean frees, a divider after the figure, the count and status
// lines after the divider; from the end edge the delete button, and before
// it the warning.
constexpr double FOOTER_CAPTION_Y = 12;
constexpr double FOOTER_CAPTION_W = 220;
constexpr double FOOTER_CAPTION_H = 14;
constexpr double FOOTER_FIGURE_Y = 26;
constexpr double FOOTER_FIGURE_W = 260;
constexpr double FOOTER_FIGURE_H = 38;
constexpr double FOOTER_FIGURE_MIN_W = 200;  // the divider stands at least this far after PAD
constexpr double FOOTER_FIGURE_GAP = 30;     // ... and this far after the figure
constexpr double FOOTER_DIVIDER_INSET = 16;  // from the top and the bottom
constexpr double FOOTER_TEXT_GAP = 18;       // from the divider to the lines
constexpr double FOOTER_COUNT_Y = 18;
constexpr double FOOTER_COUNT_W = 320;
constexpr double FOOTER_COUNT_H = 20;
constexpr double FOOTER_STATUS_Y = 38;
constexpr double FOOTER_STATUS_W = 340;
constexpr double FOOTER_STATUS_H = 18;
constexpr double DELETE_BUTTON_PADDING = 40;  // both sides of its label together
constexpr double DELETE_BUTTON_H = 36;
constexpr double WARNING_GAP = 16;  // between the warning and the button
constexpr double LINES_GAP = 12;    // between the lines and what follows them
// Text cache entries are dropped, oldest frames first, above this many.
constexpr size_t TEXT_CACHE_LIMIT = 4096;

constexpr char APP_COLOR[] = "#FF599E";

// Mixes in the shifted seed so that the order of the fields matters: the same two numbers swapped
// between font and width lead to a different hash.
size_t mix_hash(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

}  // namespace

size_t App::TextCache::KeyHash::operator()(const LayoutKey& key) const {
  size_t h = std::hash<std::string>{}(key.text);
  h = mix_hash(h, static_cast<size_t>(key.font));
  return mix_hash(h, static_cast<size_t>(key.wrap_width));
}

size_t App::TextCache::KeyHash::operator()(const FitKey& key) const {
  size_t h = std::hash<std::string>{}(key.text);
  h = mix_hash(h, static_cast<size_t>(key.font));
  h = mix_hash(h, static_cast<size_t>(key.fit));
  return mix_hash(h, std::hash<double>{}(key.max_width));
}

// ---- Text ---------------------------------------------------------------

namespace {

// The families come from I18n, so a description holds for one language; refresh_text_cache makes
// all of them anew when the language changes.
FontDescriptionPtr font_description(App::Font font) {
  const I18n& i18n = I18n::instance();
  FontDescriptionPtr desc(pango_font_description_new());
  const FontRole& role = FONT_ROLE[static_cast<int>(font)];
  pango_font_description_set_family(desc.get(), role.mono ? i18n.mono_font_family() : i18n.ui_font_family());
  // Pango counts in 1024ths of a unit, so 13 becomes 13312. The absolute size is in pixels, not
  // points, and so does not follow the font resolution.
  pango_font_description_set_absolute_size(desc.get(), size_for(font) * PANGO_SCALE);
  pango_font_description_set_weight(desc.get(), is_bold(font) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return desc;
}

// Empties the text cache when anything a layout depends on has changed.
void refresh_text_cache(App::TextCache& cache, PangoContext* context, const std::string& language) {
  // Pango changes this number whenever the context is altered, for example its direction or
  // resolution, after which finished layouts would no longer match it.
  const guint serial = pango_context_get_serial(context);
  if (cache.context == context && cache.serial == serial && cache.language == language) return;
  cache.layouts.clear();
  cache.fits.clear();
  for (int f = 0; f < App::FONT_ROLES; ++f) cache.fonts[f] = font_description(static_cast<App::Font>(f));
  cache.context = context;
  cache.serial = serial;
  cache.language = language;
}

// Gives the one layout for this text, font and width, making it on first use. The reference points
// into the cache and must not be used after a refresh or a trim. wrap_width is in Pango units, and
// -1 means no wrapping.
const App::TextCache::LayoutEntry& cached_layout(App::TextCache& cache, PangoContext* context,
                                                 const std::string& text, App::Font font, int wrap_width) {
  App::TextCache::LayoutKey key{font, wrap_width, text};
  auto found = cache.layouts.find(key);
  if (found != cache.layouts.end()) {
    // Stamps the entry with the current frame, which is what saves it from trim.
    found->second.used = cache.frame;
    return found->second;
  }
  App::TextCache::LayoutEntry entry;
  entry.layout.reset(pango_layout_new(context));
  PangoLayout* layout = entry.layout.get();
  // The paragraph direction is the interface's, not the text's first letter.
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_set_font_description(layout, cache.fonts[static_cast<int>(font)].get());
  // Names from disk arrive escaped; should one come raw, it is shown in the
  // same form rather than handed to Pango, which takes nothing but UTF-8.
  if (su::is_valid_utf8(text))
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  else {
    const std::string shown = su::printable(text);
    pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
  }
  if (wrap_width >= 0) {
    pango_layout_set_width(layout, wrap_width);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_get_pixel_size(layout, &entry.width, &entry.height);
  entry.used = cache.frame;
  return cache.layouts.emplace(std::move(key), std::move(entry)).first->second;
}

// The Pango context the toolkit lays text out on, made from the frame's
// cairo context when the App has none (offscreen frames).
PangoContext* ensure_context(App& app) {
  if (!app.m_pango && app.m_cr) app.m_pango = pango_cairo_create_context(app.m_cr);
  return app.m_pango;
}

}  // namespace

GObjectPtr<PangoLayout> App::layout_for(const std::string& text, Font font) {
  PangoContext* context = ensure_context(*this);
  // Passing the cache's own language back makes that comparison always match, so outside
  // draw_frame only a changed context or serial empties the cache.
  refresh_text_cache(m_text_cache, context, m_text_cache.language);
  return share_ref(cached_layout(m_text_cache, context, text, font, -1).layout.get());
}

double App::measure_text(const std::string& text, Font font) {
  PangoContext* context = ensure_context(*this);
  refresh_text_cache(m_text_cache, context, m_text_cache.language);
  return cached_layout(m_text_cache, context, text, font, -1).width;
}

double App::font_height(Font font) {
  PangoContext* context = ensure_context(*this);
  refresh_text_cache(m_text_cache, context, m_text_cache.language);
  // "Ag" has both a tall letter and one that reaches below the baseline, so the height fits any
  // ordinary Latin line of this role.
  return cached_layout(m_text_cache, context, "Ag", font, -1).height;
}

std::string App::truncate_to_width(const std::string& text, Font font, double max_width) {
  TextCache::FitKey key{font, TextCache::Fit::End, max_width, text};
  // Fitting measures several shortened versions of the text, so the finished string is kept per
  // text, font and width and not worked out again each frame.
  if (auto found = m_text_cache.fits.find(key); found != m_text_cache.fits.end()) {
    found->second.used = m_text_cache.frame;
    return found->second.lines.front();
  }
  std::string fitted =
      text_fit::truncate_to_width(text, max_width, [&](const std::string& s) { return measure_text(s, font); });
  m_text_cache.fits[std::move(key)] = {{fitted}, m_text_cache.frame};
  return fitted;
}

std::string App::truncate_path_middle(const std::string& text, Font font, double max_width) {
  TextCache::FitKey key{font, TextCache::Fit::Middle, max_width, text};
  if (auto found = m_text_cache.fits.find(key); found != m_text_cache.fits.end()) {
    found->second.used = m_text_cache.frame;
    return found->second.lines.front();
  }
  std::string fitted =
      text_fit::truncate_path_middle(text, max_width, [&](const std::string& s) { return measure_text(s, font); });
  m_text_cache.fits[std::move(key)] = {{fitted}, m_text_cache.frame};
  return fitted;
}

std::vector<std::string> App::wrap_text(const std::string& text, Font font, double max_width) {
  if (text.empty()) return {};
  PangoContext* context = ensure_context(*this);
  refresh_text_cache(m_text_cache, context, m_text_cache.language);
  // The floor of 0 matters because a negative width tells cached_layout not to wrap at all. A
  // width of 200 pixels becomes 204800 units.
  const int wrap_width = std::max(0, static_cast<int>(max_width * PANGO_SCALE));
  TextCache::FitKey key{font, TextCache::Fit::Wrap, max_width, text};
  if (auto found = m_text_cache.fits.find(key); found != m_text_cache.fits.end()) {
    found->second.used = m_text_cache.frame;
    return found->second.lines;
  }
  PangoLayout* layout = cached_layout(m_text_cache, context, text, font, wrap_width).layout.get();
  // Line positions are byte offsets into the layout's own text. That text differs from the
  // argument when invalid UTF-8 was replaced by its printable form, so the lines have to be cut
  // from here.
  const char* laid_out = pango_layout_get_text(layout);
  std::vector<std::string> lines;
  for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
    const PangoLayoutLine* l = static_cast<const PangoLayoutLine*>(line->data);
    lines.emplace_back(laid_out + l->start_index, static_cast<size_t>(l->length));
  }
  m_text_cache.fits[std::move(key)] = {lines, m_text_cache.frame};
  return lines;
}

std::vector<std::string> App::fit_lines(const std::string& text, Font font, double max_width, size_t max_lines) {
  std::vector<std::string> lines = wrap_text(text, font, max_width);
  if (max_lines == 0) return {};
  if (lines.size() <= max_lines) return lines;
  std::string rest;
  for (size_t i = max_lines - 1; i < lines.size(); ++i) rest += lines[i];
  lines.resize(max_lines);
  lines.back() = truncate_to_width(rest, font, max_width);
  return lines;
}

// ---- Shapes ---------------------------------------------------------------

void App::fill_rgb(const RectF& r, const Rgb& color, double alpha) {
  const RectF m = mirror(r);
  cairo_set_source_rgba(m_cr, color.r, color.g, color.b, alpha);
  cairo_rectangle(m_cr, m.x, m.y, m.w, m.h);
  cairo_fill(m_cr);
}

void App::fill_rect(const RectF& r, const std::string& color, double alpha) {
  Rgb rgb;
  // A colour that cannot be parsed draws nothing, here and in the other shapes that take one as a
  // string.
  if (hex_to_rgb(color, rgb)) fill_rgb(r, rgb, alpha);
}

// Adds the outline to the current path without mirroring it, so callers must pass a rectangle that
// is already mirrored.
void App::round_rect_path(const RectF& r, double radius) {
  // The radius cannot exceed half the shorter side, or opposite corners would overlap: a box 100
  // by 30 with radius 20 gets 15.
  const double rad = std::min(radius, std::min(r.w, r.h) / 2.0);
  if (rad <= 0.5) {
    cairo_rectangle(m_cr, r.x, r.y, r.w, r.h);
    return;
  }
  const double x = r.x, y = r.y, w = r.w, h = r.h;
  // Without a new sub-path cairo would draw a line from the current point to the start of the
  // first arc.
  cairo_new_sub_path(m_cr);
  // Cairo's angles run clockwise on screen, with -90 degrees at the top. The four arcs go round
  // from the top right corner, and cairo adds the straight edges between them.
  cairo_arc(m_cr, x + w - rad, y + rad, rad, -M_PI / 2, 0);
  cairo_arc(m_cr, x + w - rad, y + h - rad, rad, 0, M_PI / 2);
  cairo_arc(m_cr, x + rad, y + h - rad, rad, M_PI / 2, M_PI);
  cairo_arc(m_cr, x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
  cairo_close_path(m_cr);
}

void App::fill_round_rect(const RectF& r, double radius, const std::string& color, double alpha) {
  Rgb rgb;
  if (!hex_to_rgb(color, rgb)) return;
  cairo_set_source_rgba(m_cr, rgb.r, rgb.g, rgb.b, alpha);
  round_rect_path(mirror(r), radius);
  cairo_fill(m_cr);
}

void App::fill_brand(const RectF& r, double radius, double alpha) {
  fill_round_rect_gradient(r, radius, m_palette.brand_from, m_palette.brand_to, alpha);
}

void App::fill_round_rect_gradient(const RectF& r, double radius, const std::string& from, const std::string& to,
                                   double alpha) {
  Rgb a, b;
  if (!hex_to_rgb(from, a) || !hex_to_rgb(to, b)) return;
  const RectF m = mirror(r);
  // The gradient runs from the top left to the bottom right of the mirrored box, so its colours
  // keep their direction on screen in a right-to-left language too.
  CairoPatternPtr gradient(cairo_pattern_create_linear(m.x, m.y, m.x + m.w, m.y + m.h));
  cairo_pattern_add_color_stop_rgba(gradient.get(), 0, a.r, a.g, a.b, alpha);
  cairo_pattern_add_color_stop_rgba(gradient.get(), 1, b.r, b.g, b.b, alpha);
  cairo_set_source(m_cr, gradient.get());
  round_rect_path(m, radius);
  cairo_fill(m_cr);
}

void App::stroke_round_rect(const RectF& r, double radius, const std::string& color, double width, double alpha) {
  RectF m = mirror(r);
  Rgb rgb;
  if (!hex_to_rgb(color, rgb)) return;
  cairo_set_source_rgba(m_cr, rgb.r, rgb.g, rgb.b, alpha);
  cairo_set_line_width(m_cr, width);
  // Thin lines on pixel centres stay crisp.
  if (width <= 1.5) m = RectF{m.x + 0.5f, m.y + 0.5f, m.w - 1, m.h - 1};
  round_rect_path(m, radius);
  cairo_stroke(m_cr);
}

void App::draw_hairline(double y, double x0, double x1) {
  Rgb rgb;
  if (!hex_to_rgb(m_palette.divider, rgb)) return;
  cairo_set_source_rgba(m_cr, rgb.r, rgb.g, rgb.b, 1);
  cairo_set_line_width(m_cr, 1);
  // A line one pixel wide is centred on its coordinate. At 56.5 it fills pixel row 56 exactly,
  // while at 56 it would spread over two rows and look blurred.
  const double line_y = std::floor(y) + 0.5;
  cairo_move_to(m_cr, mirror_x(x0), line_y);
  cairo_line_to(m_cr, mirror_x(x1), line_y);
  cairo_stroke(m_cr);
}

void App::draw_bar(const RectF& r, double fraction, const std::string& color) {
  fill_round_rect(r, r.h / 2.0, m_palette.text, TRACK_ALPHA);
  const double fill = r.w * std::clamp(fraction, 0.0, 1.0);
  if (fill <= 0) return;
  // The colour lies over the full-width track. In a bar 200 wide a share of 0.01 would be 2 pixels
  // and is drawn as 5, whereas a share of 0 has already returned above.
  fill_round_rect(rect_of(r.x, r.y, std::max(fill, BAR_MIN_FILL), r.h), r.h / 2.0, color, 1);
}

// ---- Labels and controls ----------------------------------------------------

namespace {

// Pixels from a layout's top to its first line's baseline.
double baseline_of(PangoLayout* layout) { return static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE; }

}  // namespace

// Places the text by its baseline instead of its height, so labels whose scripts use fonts of
// different heights still line up in a row. It returns the painted width, or 0 if nothing was
// drawn.
double App::draw_label_on_baseline(const std::string& text, Font font, const RectF& r, const std::string& color) {
  Rgb rgb;
  if (text.empty() || !hex_to_rgb(color, rgb)) return 0;
  PangoContext* context = ensure_context(*this);
  refresh_text_cache(m_text_cache, context, m_text_cache.language);
  const TextCache::LayoutEntry& latin = cached_layout(m_text_cache, context, "Ag", font, -1);
  // The baseline is that of a centred Latin line. With r.y 10, r.h 20, a Latin height of 16 and
  // its baseline 12 below the top, it lies at 10 + 2 + 12 = 24.
  const double baseline = r.y + (r.h - latin.height) * 0.5 + baseline_of(latin.layout.get());
  const std::string shown = m_rtl ? isolate_code_tokens(text) : text;
  const TextCache::LayoutEntry& entry = cached_layout(m_text_cache, context, shown, font, -1);
  return paint_layout(shown, font, r, rgb, 1, baseline - baseline_of(entry.layout.get()));
}

double App::draw_label_rgb(const std::string& text, Font font, const RectF& r, const Rgb& color, double alpha) {
  if (text.empty()) return 0;
  PangoContext* context = ensure_context(*this);
  refresh_text_cache(m_text_cache, context, m_text_cache.language);
  // In a right-to-left language every code word of any text keeps its
  // characters in order (%s, ~/.cache, C/C++): one rule, here.
  const std::string shown = m_rtl ? isolate_code_tokens(text) : text;
  const TextCache::LayoutEntry& entry = cached_layout(m_text_cache, context, shown, font, -1);
  return paint_layout(shown, font, r, color, alpha, r.y + (r.h - entry.height) * 0.5);
}

// Expects the text as it is to be shown, with code words already isolated, so that it meets the
// cache entry its caller has just made.
double App::paint_layout(const std::string& text, Font font, const RectF& r, const Rgb& color, double alpha,
                         double top) {
  const RectF m = mirror(r);
  const TextCache::LayoutEntry& entry = cached_layout(m_text_cache, m_pango, text, font, -1);
  // Right-to-left text starts at the right edge of the mirrored box. With m.x 680, m.w 300 and
  // text 100 wide, it is painted from 880.
  const double x = m_rtl ? m.x + m.w - entry.width : m.x;
  const double y = top;
  cairo_set_source_rgba(m_cr, color.r, color.g, color.b, alpha);
  cairo_move_to(m_cr, x, y);
  pango_cairo_show_layout(m_cr, entry.layout.get());
  // The rectangle is passed on in window coordinates, already mirrored and as large as the text
  // itself, not as its box.
  if (m_a11y_listening) note_painted_text(rect_of(x, y, entry.width, entry.height), text);
  // Drops the current point left by the move above, so it cannot join the next shape's path.
  cairo_new_path(m_cr);
  return entry.width;
}

double App::draw_label(const std::string& text, Font font, const RectF& r, const std::string& color, double alpha) {
  Rgb rgb;
  if (!hex_to_rgb(color, rgb)) return 0;
  return draw_label_rgb(text, font, r, rgb, alpha);
}

double App::draw_label_right(const std::string& text, Font font, const RectF& r, const std::string& color,
                             double alpha) {
  const double tw = measure_text(text, font);
  // The box is made just as wide as the text and set against the end edge; in a right-to-left
  // language mirroring then carries it to the left.
  return draw_label(text, font, rect_of(r.x + r.w - tw, r.y, tw, r.h), color, alpha);
}

double App::draw_label_center(const std::string& text, Font font, const RectF& r, const std::string& color,
                              double alpha) {
  const double tw = measure_text(text, font);
  return draw_label(text, font, rect_of(r.x + (r.w - tw) * 0.5, r.y, tw, r.h), color, alpha);
}

// The width follows the label, so it differs by language. The returned rectangle is in logical
// coordinates, ready to be handed to add_target.
RectF App::draw_button(double x, double y, const std::string& label, bool prominent, bool enabled) {
  const RectF r = rect_of(x, y, measure_text(label, Font::Body) + 2 * BUTTON_PAD, BUTTON_H);
  if (prominent) {
    fill_brand(r, BUTTON_RADIUS, enabled ? 1 : DISABLED_GRADIENT_ALPHA);
    draw_label_center(label, Font::Body, r, m_palette.on_brand, enabled ? 1 : DISABLED_ALPHA);
  } else {
    const double a = enabled ? 1 : DISABLED_ALPHA;
    fill_round_rect(r, BUTTON_RADIUS, m_palette.control, a);
    stroke_round_rect(r, BUTTON_RADIUS, m_palette.control_edge, 1, a);
    draw_label_center(label, Font::Body, r, m_palette.text, a);
  }
  return r;
}

// PILL_PAD_W covers both sides together, unlike BUTTON_PAD, which counts once for each side.
double App::pill_width(const std::string& text, Font font) { return measure_text(text, font) + PILL_PAD_W; }

RectF App::draw_pill(double x, double y, const std::string& text, Font font, const std::string& hue) {
  const double fh = font_height(font);
  const RectF r = rect_of(x, y, pill_width(text, font), fh + PILL_PAD_H);
  fill_round_rect(r, (fh + PILL_PAD_H) / 2, m_palette.pill_background(hue), 1);
  draw_label_center(text, font, r, m_palette.pill_text(hue), 1);
  return r;
}

namespace {

RectF intersection(const RectF& a, const RectF& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that do not meet would give a negative width or height. The floor of 0 turns that
  // into an empty rectangle, which add_target then leaves out.
  return RectF{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

void App::add_target(const RectF& r, Act act, int index, bool enabled) {
  // The focused control's place is noted before any clipping, so it is known even while the
  // control is scrolled out of view.
  if (m_focus.key && m_focus.key->act == act && m_focus.key->index == index) m_focus.drawn = {*m_focus.key, mirror(r)};
  if (!m_target_clip) {
    m_targets.push_back({mirror(r), act, index, enabled});
    return;
  }
  // Only the visible part of a scrolled control can be hit. Without this, rows scrolled behind the
  // toolbar or the footer would still react to clicks there.
  const RectF seen = intersection(r, *m_target_clip);
  if (!seen.empty()) m_targets.push_back({mirror(seen), act, index, enabled});
}

App::ScrolledRegion::ScrolledRegion(App& app, const RectF& view) : m_app(app), m_outer(app.m_target_clip) {
  // A region inside another is limited to what both show, and the outer one is put back when this
  // object goes out of scope.
  const RectF inner = m_outer ? intersection(view, *m_outer) : view;
  // The clip for targets stays in logical coordinates, because add_target mirrors after
  // intersecting, whereas cairo needs the mirrored rectangle below.
  m_app.m_target_clip = inner;
  cairo_save(m_app.m_cr);
  const RectF clip = m_app.mirror(inner);
  cairo_rectangle(m_app.m_cr, clip.x, clip.y, clip.w, clip.h);
  cairo_clip(m_app.m_cr);
}

App::ScrolledRegion::~ScrolledRegion() {
  cairo_restore(m_app.m_cr);
  m_app.m_target_clip = m_outer;
}

// ---- The frame ------------------------------------------------------------

namespace {

// Keeps the entries of the last two frames once the cache has grown large.
template <typename Map>
void trim(Map& map, uint64_t frame) {
  if (map.size() <= TEXT_CACHE_LIMIT) return;
  // In frame 10 this keeps entries used in frames 9 and 10 and drops those last used in frame 8 or
  // before.
  std::erase_if(map, [&](const auto& entry) { return entry.second.used + 1 < frame; });
}

}  // namespace

void App::draw_all(cairo_t* cr) {
  draw_frame(cr);
  // Only a frame knows how tall the lists now are: a deletion, a rescan or a
  // taller window can leave an offset past the end, with nothing in view.
  // The frame is then drawn once more from the offsets brought back.
  if (keep_scroll_in_content()) draw_frame(cr);
}

bool App::keep_scroll_in_content() {
  const auto keep = [](double& offset, double height, double view_height) {
    // When the content is shorter than its view the upper bound is 0, so the offset returns to the
    // top. Content 900 in a view of 600 allows at most 300.
    const double kept = std::clamp(offset, 0.0, std::max(0.0, height - view_height));
    const bool moved = kept != offset;
    offset = kept;
    return moved;
  };
  // Both results are stored before they are combined; calling keep inside the || would skip the
  // sidebar whenever the content had moved.
  const bool content_moved = keep(m_scroll, m_content_height, m_r_content.h);
  const bool sidebar_moved = keep(m_sidebar_scroll, m_sidebar_height, m_r_sidebar.h);
  return content_moved || sidebar_moved;
}

void App::draw_frame(cairo_t* cr) {
  m_cr = cr;
  const I18n& i18n = I18n::instance();
  m_rtl = i18n.is_rtl();
  // The lists describe one pass only. draw_all may draw twice in a row, and the second pass must
  // not add its targets to those of the first.
  m_targets.clear();
  m_target_clip.reset();
  m_painted_texts.clear();
  m_reading_groups.clear();

  PangoContext* context = ensure_context(*this);
  const PangoDirection direction = m_rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR;
  // The direction is set before the cache is refreshed, so no layout made for the other direction
  // is reused in this frame.
  if (pango_context_get_base_dir(context) != direction) pango_context_set_base_dir(context, direction);
  refresh_text_cache(m_text_cache, context, i18n.effective_language());
  // The counter moves on before anything is drawn, so that whatever this frame uses carries its
  // number when trim runs at the end.
  ++m_text_cache.frame;
  {
    // Held just for the sums, because the sidebar and the footer lock m_mutex themselves and a
    // std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    sum_frame_totals();
  }

  // The regions must be known before any drawing. From here on the order is also the stacking
  // order, with an overlay painted above the four regions.
  compute_layout();
  fill_rect(rect_of(0, 0, m_width, m_height), m_palette.window);
  draw_toolbar();
  draw_sidebar();
  draw_content();
  draw_footer();
  if (m_overlay != Overlay::None) draw_overlay();
  draw_focus_ring();
  follow_pointer();

  trim(m_text_cache.layouts, m_text_cache.frame);
  trim(m_text_cache.fits, m_text_cache.frame);
}

// Targets can move under a resting pointer, for instance after scrolling, without any motion
// event. This compares the new targets with the remembered hover once the frame is complete.
void App::follow_pointer() {
  if (m_mouse_x < 0 || m_mouse_y < 0) return;  // the pointer is not over the window
  const HitTarget hit = target_at(m_mouse_x, m_mouse_y);
  // This return ends the chain of redraws; without it each frame would request the next one for
  // ever.
  if (hit.act == m_hover_act && hit.index == m_hover_index) return;
  m_hover_act = hit.act;
  m_hover_index = hit.index;
  request_redraw();  // the next frame paints the hover where it now is
}

// Gathers the figures of a frame in one walk over the entries, so the sidebar and the footer need
// not walk them again. The caller must hold m_mutex.
void App::sum_frame_totals() {
  FrameTotals& t = m_frame;
  t = FrameTotals{};
  t.category_size.resize(m_cats.size());
  t.category_selected.resize(m_cats.size());
  for (size_t i = 0; i < m_cats.size(); ++i) {
    int64_t size = 0;
    int selected = 0;
    for (const Item& item : m_cats[i].items) {
      const int64_t counted = item.size > 0 ? item.size : 0;
      // Each entry lands in one place only. One that is kept and also left to its tool counts as
      // kept, and neither kind adds to the category's size, the total or the selection.
      if (item.kept) {
        t.kept += counted;
        continue;
      }
      if (item.left_to_its_tool()) {
        t.left_to_tools += counted;
        continue;
      }
      size += counted;
      if (item.safety == Safe) t.safe += counted;
      if (item.selected) {
        ++selected;
        t.selected_size += counted;
      }
    }
    t.category_size[i] = size;
    t.category_selected[i] = selected;
    t.total += size;
    t.selected_count += selected;
  }
}

void App::compute_layout() {
  const double w = m_width, h = m_height;
  // A window lower than the toolbar and the footer together gets a middle of height 0 instead of a
  // negative one, and the sidebar and the content then return without drawing.
  const double middle = std::max(0.0, h - TOOLBAR_H - FOOTER_H);
  // The sidebar follows the window up to its full width: 600 pixels give 204, unless SIDEBAR_W is
  // smaller.
  const double sidebar = w > 0 ? std::min(SIDEBAR_SHARE * w, SIDEBAR_W) : 0;
  m_r_toolbar = rect_of(0, 0, w, TOOLBAR_H);
  m_r_footer = rect_of(0, h - FOOTER_H, w, FOOTER_H);
  m_r_sidebar = rect_of(0, TOOLBAR_H, sidebar, middle);
  m_r_content = rect_of(sidebar, TOOLBAR_H, w - sidebar, middle);
}

void App::draw_toolbar() {
  const RectF& bar = m_r_toolbar;
  fill_rect(bar, m_palette.bar);
  draw_hairline(bar.y + bar.h, 0, m_width);

  // Buttons from the end edge, placed first so the product name can stop
  // short of them in a narrow window.
  const bool busy = m_scanning || m_cleaning;
  struct Button {
    const char* label;
    Act act;
    bool prominent, enabled;
    double x = 0;
  };
  Button buttons[] = {
      {tr("About"), Act::About, false, true},
      {tr("Settings"), Act::AppMenu, m_overlay == Overlay::Settings, true},
      // A clean cannot be cancelled: its button shows faded but still answers.
      {busy ? tr("Cancel") : tr("Rescan"), busy ? Act::CancelScan : Act::Rescan, false, !m_cleaning},
  };
  // Starts one gap too far out because the loop takes off a gap for each button, the first
  // included. In a window 1000 wide x is 994.8; a button 80 wide then starts at 906.8 and ends at
  // 986.8, the intended edge.
  double x = m_width - TOOLBAR_EDGE + TOOLBAR_GAP;
  for (Button& b : buttons) {
    // This sum has to match the width draw_button works out, or the buttons would overlap or leave
    // uneven gaps.
    x -= measure_text(b.label, Font::Body) + 2 * BUTTON_PAD + TOOLBAR_GAP;
    b.x = x;
  }

  draw_icon_chip(Gear, rect_of(TOOLBAR_EDGE, bar.y + 10, 26, 26), APP_COLOR);
  const double name_x = 47.2;
  // After the loop x is the start of the leftmost button, so the name gets the room up to one gap
  // before it.
  const std::string name = truncate_to_width("Brellvane", Font::Title, x - TOOLBAR_GAP - name_x);
  draw_label(name, Font::Title, rect_of(name_x, bar.y, measure_text(name, Font::Title), bar.h), m_palette.text);

  const double y = bar.y + (bar.h - BUTTON_H) / 2;
  for (const Button& b : buttons) add_target(draw_button(b.x, y, b.label, b.prominent, b.enabled), b.act);
}

namespace {

// Whether a row from y of height h shows in the region at all.
bool shows_in(const RectF& region, double y, double h) { return y + h > region.y && y < region.y + region.h; }

App::SidebarEntry entry_at(double x, double y, double w, Glyph glyph, const std::string& chip_color,
                           App::Act act, int index) {
  App::SidebarEntry e;
  e.x = x;
  e.y = y;
  e.w = w;
  e.glyph = glyph;
  e.chip_color = chip_color;
  e.act = act;
  e.index = index;
  return e;
}

}  // namespace

void App::draw_sidebar_entry(const SidebarEntry& e) {
  const RectF row = rect_of(e.x, e.y, e.w, ROW_H);
  if (e.selected)
    fill_round_rect(row, ENTRY_RADIUS, e.selected_color, e.selected_alpha);
  else if (hovered(e.act, e.index))
    fill_round_rect(row, ENTRY_RADIUS, m_palette.text, HOVER_TINT);
  draw_icon_chip(e.glyph, rect_of(e.x + 9, e.y + 9, 28, 28), e.chip_color);

  // A badge at the end edge narrows the texts beside it.
  double text_w = e.text_w;
  if (!e.badge.empty()) {
    const double bw = measure_text(e.badge, Font::CaptionBold) + 12;
    const RectF badge = rect_of(e.x + e.w - bw - 8, e.y + 15, bw, 17);
    fill_round_rect(badge, BADGE_RADIUS, badge_fill(e.badge_color));
    draw_label_center(e.badge, Font::CaptionBold, badge, m_palette.on_brand);
    // Texts start 47 after the row's edge and end 6 before the badge. With e.x 8, e.w 220 and a
    // badge 24 wide, the badge starts at 196 and leaves 196 - 6 - 55 = 135.
    text_w = std::min(text_w, badge.x - 6 - (e.x + 47));
  }
  const std::string title = truncate_to_width(e.title, e.title_font, text_w);
  draw_label(title, e.title_font, rect_of(e.x + 47, e.y + 6, text_w, 20), m_palette.text);
  const std::string subtitle = truncate_to_width(e.subtitle, Font::Caption, text_w);
  draw_label(subtitle, Font::Caption, rect_of(e.x + 47, e.y + 23, text_w, 16), m_palette.secondary);
  add_target(row, e.act, e.index);
}

void App::draw_sidebar() {
  const RectF& side = m_r_sidebar;
  if (side.empty()) return;
  fill_rect(side, m_palette.bar);
  draw_hairline(side.y, side.x, side.x + side.w);
  fill_rect(rect_of(side.x + side.w - 1, side.y, 1, side.h), m_palette.divider);

  const ScrolledRegion region(*this, side);
  // Held until the function ends, since the rows read the categories, the manual list and the
  // projects directly.
  std::lock_guard<std::mutex> lock(m_mutex);

  const double iw = side.w - 20;
  const double ex = side.x + 8;
  // The list starts higher by the scroll offset, and rows that fall outside the region are skipped
  // below.
  double y = side.y + 8 - m_sidebar_scroll;
  const char* scanning = tr("scanning \u2026");

  if (shows_in(side, y, ROW_H)) {
    SidebarEntry overview = entry_at(ex, y, iw, Gear, APP_COLOR, Act::SelectOverview, 0);
    overview.title = tr("Overview");
    overview.title_font = Font::BodyBold;
    overview.subtitle = m_scanning ? std::string(scanning) : ltr(fmt::bytes(m_frame.total));
    overview.text_w = iw - 55;
    overview.selected = m_selection.empty();
    overview.selected_color = m_palette.accent;
    overview.selected_alpha = 0.14;
    draw_sidebar_entry(overview);
  }
  // y advances whether or not the row was drawn; otherwise the rows below would shift and the
  // measured height would depend on the scroll position.
  y += ROW_H + 4;

  if (!m_manual.empty()) {
    if (shows_in(side, y, ROW_H)) {
      SidebarEntry manual = entry_at(ex, y, iw, Folder, DANGER_HUE, Act::SelectManual, 0);
      manual.title = tr("Remove manually");
      manual.title_font = Font::BodyBold;
      // The file manager only where the sandbox alone was in the way.
      const ManualKinds kinds = manual_kinds();
      const bool sandbox_only = kinds.sandbox > 0 && kinds.administrator + kinds.tool + kinds.other == 0;
      manual.subtitle = sandbox_only ? tr("your file manager can do it") : tr("each says what stopped it");
      manual.text_w = iw - 90;
      manual.selected = m_selection == MANUAL_SELECTION;
      manual.selected_color = DANGER_HUE;
      manual.selected_alpha = 0.14;
      manual.badge = ltr(fmt::count(static_cast<int64_t>(m_manual.size())));
      manual.badge_color = DANGER_HUE;
      draw_sidebar_entry(manual);
    }
    y += ROW_H + 4;
  }

  // The totals were summed under an earlier lock. If the number of categories has changed since,
  // their indexes no longer fit, and the sizes are worked out afresh from the entries.
  const bool totals_current = m_frame.category_size.size() == m_cats.size();
  for (const VisibleGroup& group : totals_current ? visible_groups(m_frame.category_size) : visible_groups()) {
    const std::string color = catalog::group_color(group.group);
    // The projects themselves, above the categories that hold their leftovers.
    if (group.group == Projects && !m_projects.rows.empty()) {
      if (shows_in(side, y, ROW_H)) {
        SidebarEntry entry = entry_at(ex, y, iw, catalog::group_glyph(Projects), color, Act::SelectProjects, 0);
        entry.title = tr("Projects");
        entry.title_font = Font::BodyBold;
        int64_t total = 0;
        for (const projects::Project& project : m_projects.rows) total += project.total;
        entry.subtitle = ltr(fmt::bytes(total));
        entry.text_w = iw - 55;
        entry.selected = m_selection == PROJECTS_SELECTION;
        entry.selected_color = color;
        entry.selected_alpha = 0.16;
        draw_sidebar_entry(entry);
      }
      y += ROW_H + 4;
    }
    if (shows_in(side, y, GROUP_H)) {
      Rgb glyph_color;
      if (hex_to_rgb(m_palette.hue_glyph(color), glyph_color))
        draw_glyph(catalog::group_glyph(group.group), rect_of(side.x + 16, y + 9, 13, 13), glyph_color);
      double title_w = iw - 88;
      if (group.size > 0) {
        const std::string size = ltr(fmt::bytes(group.size));
        const double sw = draw_label_right(size, Font::Caption, rect_of(side.x + 16, y + 6, iw - 16, 20),
                                           m_palette.secondary);
        // The title gives way to the size beside it, so a long translated name is cut short and
        // does not run into the figure.
        title_w = std::min(title_w, iw - sw - 19 - 6);
      }
      const std::string title =
          truncate_to_width(I18n::instance().upper(tr(catalog::group_title(group.group))), Font::CaptionBold, title_w);
      draw_label(title, Font::CaptionBold, rect_of(side.x + 35, y + 6, title_w, 20), m_palette.hue_text(color));
    }
    double ry = y + GROUP_H;
    for (int ci : group.categories) {
      if (shows_in(side, ry, ROW_H)) {
        const CatState& cat = m_cats[ci];
        const int selected = m_frame.category_selected.size() == m_cats.size()
                                 ? m_frame.selected_in(ci)
                                 : static_cast<int>(std::count_if(cat.items.begin(), cat.items.end(),
                                                                  [](const Item& i) { return i.selected; }));
        // A category not scanned yet shows the same text as one being scanned, so a size of 0 is
        // not mistaken for a result.
        const bool pending = cat.scanning || !cat.did_scan;
        const int64_t size = totals_current ? m_frame.size_of(ci) : cat.reclaimable_size();
        SidebarEntry entry = entry_at(ex, ry, iw, cat.def.glyph, color, Act::SelectCategory, ci);
        entry.title = tr(cat.def.title.c_str());
        entry.subtitle = pending ? std::string(scanning) : category_size_text(cat, size);
        entry.text_w = selected > 0 ? iw - 85 : iw - 55;
        entry.selected = m_selection == cat.def.id;
        entry.selected_color = color;
        entry.selected_alpha = 0.16;
        if (selected > 0) entry.badge = fmt::count(selected);
        entry.badge_color = color;
        draw_sidebar_entry(entry);
      }
      ry += ROW_H;
    }
    y = ry + 6;
  }
  // Adding the scroll offset back gives a height that does not depend on it. With y 700, offset
  // 100 and side.y 56 it is 754, the value that on_scroll and keep_scroll_in_content limit the
  // offset by.
  m_sidebar_height = y + m_sidebar_scroll - side.y + 10;
}

std::string App::category_size_text(const CatState& cat, int64_t reclaimable) const {
  if (!cat.items.empty() &&
      std::none_of(cat.items.begin(), cat.items.end(), [](const Item& item) { return item.size_known; }))
    return "\u2026";
  const int64_t left = cat.total_size() - reclaimable;
  // A plain zero would suggest an empty category: with 300 bytes in total and none reclaimable,
  // the text names those 300 instead.
  if (reclaimable == 0 && left > 0) return I18n::instance().trf("%s left to its tool", ltr(fmt::bytes(left)).c_str());
  return ltr(fmt::bytes(reclaimable));
}

void App::draw_content() {
  const RectF& content = m_r_content;
  if (content.empty()) return;
  {
    // The inner block ends the clipping and the clipping of targets before the scroll thumb is
    // drawn over the whole region.
    const ScrolledRegion region(*this, content);
    if (m_selection.empty())
      draw_overview();
    else if (m_selection == MANUAL_SELECTION)
      draw_manual_list();
    else if (m_selection == PROJECTS_SELECTION)
      draw_projects_page();
    else
      draw_category_detail();
  }

  draw_scroll_thumb(content, m_scroll, m_content_height);
}

void App::draw_scroll_thumb(const RectF& view, double offset, double height) {
  const double h = view.h;
  if (height <= h) return;
  const double track = h - 12;
  // The thumb's share of the track is the visible share of the content. A view of 600 over content
  // of 1200 has a track of 588 and a thumb of 294, and very long lists still get 28.
  const double thumb = std::max(SCROLL_THUMB_MIN, track * std::min(1.0, h / height));
  // The floor of 1 keeps the division below from blowing up when the content is taller than the
  // view by a mere fraction of a pixel.
  const double travel = std::max(1.0, height - h);
  // At offset 0 the thumb is 6 below the top, and at the largest offset it ends 6 above the
  // bottom, because only the track less the thumb is left to move in.
  const double thumb_y = view.y + 6 + offset / travel * (track - thumb);
  fill_round_rect(rect_of(view.x + view.w - 8, thumb_y, 4, thumb), 2, m_palette.text, SCROLL_ALPHA);
}

void App::draw_footer() {
  const RectF& foot = m_r_footer;
  const double fy = foot.y, fh = foot.h;
  fill_rect(foot, m_palette.bar);
  draw_hairline(fy, 0, m_width);
  // The totals were summed earlier in the frame, but the status message below is shared state and
  // is read under the lock.
  std::lock_guard<std::mutex> lock(m_mutex);

  const int n = m_frame.selected_count;
  draw_label(truncate_to_width(tr("TO BE FREED"), Font::CaptionBold, FOOTER_CAPTION_W), Font::CaptionBold,
             rect_of(PAD, fy + FOOTER_CAPTION_Y, FOOTER_CAPTION_W, FOOTER_CAPTION_H), m_palette.secondary);
  const std::string figure = n < 1 ? "\u2014" : fmt::bytes(m_frame.selected_size);
  if (n < 1)
    draw_label(figure, Font::Hero, rect_of(PAD, fy + FOOTER_FIGURE_Y, FOOTER_FIGURE_W, FOOTER_FIGURE_H), m_palette.secondary);
  else
    draw_label(ltr(figure), Font::Hero, rect_of(PAD, fy + FOOTER_FIGURE_Y, FOOTER_FIGURE_W, FOOTER_FIGURE_H), m_palette.accent_text);
  // The divider stays put for short figures and moves for long ones: a figure 150 wide leaves it
  // 200 after PAD, one 190 wide pushes it to 220.
  const double sx = PAD + std::max(FOOTER_FIGURE_MIN_W, measure_text(figure, Font::Hero) + FOOTER_FIGURE_GAP);
  fill_rect(rect_of(sx, fy + FOOTER_DIVIDER_INSET, 1, fh - 2 * FOOTER_DIVIDER_INSET), m_palette.divider);

  // The delete button and its warning take what they need from the end
  // edge; the two lines of text stop short of them.
  const char* label = tr("Delete permanently");
  const double lw = measure_text(label, Font::Body);
  const RectF button = rect_of(m_width - PAD - (lw + DELETE_BUTTON_PADDING), fy + (fh - DELETE_BUTTON_H) * 0.5, lw + DELETE_BUTTON_PADDING,
                               DELETE_BUTTON_H);
  const char* warning = tr("deletes immediately");
  const double tx = sx + FOOTER_TEXT_GAP;
  // In a narrow window the two lines keep their room and the warning goes;
  // the confirmation still says it.
  double ww = measure_text(warning, Font::Caption);
  // Setting ww to 0 marks the warning as dropped for the two tests below. With button.x 800 and ww
  // 110, lines from 400 on keep 262 and the warning stays; from 520 on they would keep 142, so it
  // goes.
  if (button.x - ww - WARNING_GAP - LINES_GAP - tx < FOOTER_LINE_MIN) ww = 0;
  // With the warning gone the lines may run up to the button. The floor of 0 covers a window so
  // narrow that the button reaches into the text.
  const double line_w = std::max(0.0, (ww > 0 ? button.x - ww - WARNING_GAP - LINES_GAP : button.x - LINES_GAP) - tx);

  const std::string count =
      I18n::instance().trnf("%s item selected", "%s items selected", n, ltr(fmt::count(n)).c_str());
  draw_label(truncate_to_width(count, Font::Body, std::min(FOOTER_COUNT_W, line_w)), Font::Body,
             rect_of(tx, fy + FOOTER_COUNT_Y, FOOTER_COUNT_W, FOOTER_COUNT_H), m_palette.text);
  if (!m_status_message.empty()) {
    // A refused deletion must not read like a success.
    draw_label(truncate_to_width(m_status_message, Font::Caption, std::min(FOOTER_STATUS_W, line_w)), Font::Caption,
               rect_of(tx, fy + FOOTER_STATUS_Y, FOOTER_STATUS_W, FOOTER_STATUS_H), m_status_failed ? m_palette.danger_fg : m_palette.ok_fg);
  } else {
    const std::string figure = ltr(fmt::bytes(m_frame.total));
    const std::string found = m_scanning ? I18n::instance().trf("found so far: %s", figure.c_str())
                                         : I18n::instance().trf("found in total: %s", figure.c_str());
    draw_label(truncate_to_width(found, Font::Caption, std::min(FOOTER_STATUS_W, line_w)), Font::Caption,
               rect_of(tx, fy + FOOTER_STATUS_Y, FOOTER_STATUS_W, FOOTER_STATUS_H), m_palette.secondary);
  }

  // The button is drawn by hand in both states, as it is taller than draw_button's. Its target is
  // added below in either case, marked disabled when nothing is selected.
  if (n < 1) {
    fill_round_rect(button, ENTRY_RADIUS, m_palette.control, 0.55);
    stroke_round_rect(button, ENTRY_RADIUS, m_palette.control_edge, 1, 0.5);
    draw_label_center(label, Font::Body, button, m_palette.secondary, 0.6);
  } else {
    fill_brand(button, ENTRY_RADIUS);
    draw_label_center(label, Font::Body, button, m_palette.on_brand);
  }
  // With nothing selected there is nothing to delete.
  add_target(button, Act::Clean, 0, n >= 1);
  if (ww > 0) draw_label(warning, Font::Caption, rect_of(button.x - ww - WARNING_GAP, fy, ww, fh), m_palette.secondary);
}
