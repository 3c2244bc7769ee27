// SPDX-License-Identifier: GPL-3.0-or-later
// Colours of the interface: the #RRGGBB strings every drawing call takes,
// their conversion to channels and back, mixing, the two fixed palettes, and
// the rules that keep every text and glyph legible on what it is drawn on
// (contrast as WCAG 2.1 measures it). A group's or a safety level's hue
// fills its shapes as it is; where it writes text or draws a glyph, the
// functions below give the nearest shade of it that stands out enough.
// Pure functions; any thread.
#pragma once

#include <string>

struct Rgb {
  double r = 0, g = 0, b = 0;  // each 0.0 - 1.0
};

// Accepts six hex digits of either case, with or without one leading "#".
// Leaves out untouched when the text is anything else.
bool hex_to_rgb(const std::string& hex, Rgb& out);
// "#RRGGBB" in upper case; channels are rounded and clamped to 0 - 255.
std::string rgb_to_hex(const Rgb& c);
// fg * alpha + bg * (1 - alpha), channel by channel, unclamped.
Rgb mix(const Rgb& fg, const Rgb& bg, double alpha);
// The mix of two colour strings; fg unchanged when either does not parse.
std::string mix_hex(const std::string& fg, const std::string& bg, double alpha);

// WCAG 2.1: relative luminance, and the contrast ratio of two colours (1 to 21).
double relative_luminance(const Rgb& c);
double contrast_ratio(const Rgb& a, const Rgb& b);
// The same for colour strings; 1 when either does not parse.
double contrast_ratio(const std::string& a, const std::string& b);
// CIE 1976 colour difference in L*a*b*; about 2 is the least an eye sees,
// 10 a difference seen at a glance.
double delta_e(const std::string& a, const std::string& b);

// The least contrast against the background: text below 18 pixels (AA),
// larger text, and glyphs and other marks that carry meaning.
inline constexpr double TEXT_CONTRAST = 4.5;
inline constexpr double LARGE_TEXT_CONTRAST = 3.0;
inline constexpr double GLYPH_CONTRAST = 3.0;

// The shade of hue nearest to it, darker on a light background and lighter
// on a dark one, that stands at least min_ratio against background: hue
// itself when it already does. Used for text and glyphs in a hue's colour
// and for the tiles a white glyph or text sits on.
std::string legible_on(const std::string& hue, const std::string& background, double min_ratio);

struct Palette {
  bool dark = false;
  std::string window;
  std::string bar;
  std::string divider;
  std::string text;
  std::string secondary;
  std::string accent;
  std::string control;
  std::string control_edge;
  std::string track;
  std::string warn_bg;
  std::string warn_fg;
  std::string danger_bg;
  std::string danger_fg;
  std::string ok_bg;
  std::string ok_fg;
  // The accent where it writes text: links, the selected size in the footer.
  std::string accent_text;
  // The brand gradient under prominent buttons, the delete button and the
  // hero card, and the text and glyphs on it.
  std::string brand_from;
  std::string brand_to;
  std::string on_brand;

  // A hue as text or a glyph on the panels (bar): group titles, the chart's
  // centre, a legend's largest group.
  std::string hue_text(const std::string& hue) const { return legible_on(hue, bar, TEXT_CONTRAST); }
  std::string hue_glyph(const std::string& hue) const { return legible_on(hue, bar, GLYPH_CONTRAST); }
  // The fill behind a pill's text: the hue at this alpha over the panel.
  static constexpr double PILL_TINT = 0.16;
  std::string pill_background(const std::string& hue) const { return mix_hex(hue, bar, PILL_TINT); }
  // The pill's text: the hue, shaded to read on that fill.
  std::string pill_text(const std::string& hue) const {
    return legible_on(hue, pill_background(hue), TEXT_CONTRAST);
  }

  static Palette light();
  static Palette dark_();
  static Palette for_theme(bool is_dark);

  bool operator==(const Palette&) const = default;
};

// Beside every palette, the same in both themes:
// the text colour laid at this alpha over what the pointer is on,
inline constexpr double HOVER_TINT = 0.05;
// and the hue of what stays on disk or needs the user: the list of entries
// to remove by hand, the keep pills, a project's uncommitted work, and the
// Risky safety level.
inline constexpr const char* DANGER_HUE = "#E5484D";

// A tile of a hue under white: the icon chips (a white glyph) and the
// sidebar's count badges (white text). Both themes draw them alike.
struct HueTile {
  std::string from, to;  // the gradient, top-left to bottom-right
};
HueTile chip_tile(const std::string& hue);
std::string badge_fill(const std::string& hue);
// The text on a chart's slice of this fill: white or near black, whichever
// stands out more, or empty when neither reaches LARGE_TEXT_CONTRAST.
std::string slice_label_colour(const std::string& fill);
