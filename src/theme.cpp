// SPDX-License-Identifier: GPL-3.0-or-later

#include "theme.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// Converts colours between strings and channels, measures contrast and difference, and derives
// shades that stand out from a background. The string functions parse first and fall back to a
// neutral answer when that fails, so no caller sees an error. legible_on does the main work: it
// searches for a mix with black or white, and the tile and badge functions are calls to it with
// fixed targets. Nothing here keeps state.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Clamps before converting, so a huge or NaN channel cannot overflow the int.
int to_byte(double v) {
  // Adding a half makes the later truncation round to nearest: 0.5 gives 128.0 and so 128.
  const double scaled = v * 255.0 + 0.5;
  if (!(scaled > 0)) return 0;
  if (scaled >= 255) return 255;
  return static_cast<int>(scaled);
}

}  // namespace

bool hex_to_rgb(const std::string& hex, Rgb& out) {
  std::string_view digits = hex;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  if (digits.size() != 6) return false;
  // Six digits fill 24 bits, red on top: FF599E gives 255, 89 and 158, each then divided by 255.
  unsigned value = 0;
  for (char c : digits) {
    const int d = hex_digit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<unsigned>(d);
  }
  out.r = ((value >> 16) & 0xFF) / 255.0;
  out.g = ((value >> 8) & 0xFF) / 255.0;
  out.b = (value & 0xFF) / 255.0;
  return true;
}

std::string rgb_to_hex(const Rgb& c) {
  // Exactly "#", six digits and the terminator; to_byte keeps each channel to two digits.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", to_byte(c.r), to_byte(c.g), to_byte(c.b));
  return buf;
}

Rgb mix(const Rgb& fg, const Rgb& bg, double alpha) {
  return {fg.r * alpha + bg.r * (1 - alpha), fg.g * alpha + bg.g * (1 - alpha), fg.b * alpha + bg.b * (1 - alpha)};
}

std::string mix_hex(const std::string& fg, const std::string& bg, double alpha) {
  Rgb f, b;
  if (!hex_to_rgb(fg, f) || !hex_to_rgb(bg, b)) return fg;
  return rgb_to_hex(mix(f, b, alpha));
}

double relative_luminance(const Rgb& c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast_ratio(const Rgb& a, const Rgb& b) {
  const double la = relative_luminance(a), lb = relative_luminance(b);
  // The 0.05 keeps the divisor above zero, and max over min makes the order of the arguments
  // irrelevant. White on black is 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double contrast_ratio(const std::string& a, const std::string& b) {
  Rgb x, y;
  if (!hex_to_rgb(a, x) || !hex_to_rgb(b, y)) return 1;
  return contrast_ratio(x, y);
}

namespace {

struct Lab {
  double l, a, b;
};

Lab to_lab(const Rgb& c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
  // sRGB to XYZ, relative to the D65 white.
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  // Cube root, with a straight line near zero where the root would be too steep. White gives f = 1
  // on all three axes, so l is 100 and a and b are about 0.
  const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

}  // namespace

double delta_e(const std::string& a, const std::string& b) {
  Rgb x, y;
  // Unparsable input reads as no difference at all, the same answer as two equal colours.
  if (!hex_to_rgb(a, x) || !hex_to_rgb(b, y)) return 0;
  const Lab p = to_lab(x), q = to_lab(y);
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

std::string legible_on(const std::string& hue, const std::string& background, double min_ratio) {
  Rgb h, bg;
  if (!hex_to_rgb(hue, h) || !hex_to_rgb(background, bg)) return hue;
  if (contrast_ratio(h, bg) >= min_ratio) return hue;
  // Toward whichever end of the scale the background leaves more room to.
  const Rgb black{0, 0, 0}, white{1, 1, 1};
  const Rgb toward = contrast_ratio(black, bg) >= contrast_ratio(white, bg) ? black : white;
  // The least share of it that is enough, as the colour string will hold it.
  double enough = 1, too_little = 0;
  // Bisection: enough is the smallest share that passed, too_little the largest that failed. Ten
  // halvings narrow the gap to 1/1024, finer than one step of a byte channel. If no share passes,
  // enough stays 1 and the result is plain black or white.
  for (int step = 0; step < 10; ++step) {
    const double share = (enough + too_little) / 2;
    Rgb shaded;
    // Goes through the string and back so that the test sees the rounded bytes the caller will
    // get, not the exact mix.
    hex_to_rgb(rgb_to_hex(mix(toward, h, share)), shaded);
    if (contrast_ratio(shaded, bg) >= min_ratio)
      enough = share;
    else
      too_little = share;
  }
  return rgb_to_hex(mix(toward, h, enough));
}

// The first colour must reach 3.6 against white and the second 3.0, so a hue too light for both
// comes out darker at the start of the gradient. A hue that already reaches 3.6 fills both ends
// unchanged.
HueTile chip_tile(const std::string& hue) {
  // The glyph is white and thin: the light corner still gives it a glyph's contrast.
  return {legible_on(hue, "#FFFFFF", GLYPH_CONTRAST + 0.6), legible_on(hue, "#FFFFFF", GLYPH_CONTRAST)};
}

std::string badge_fill(const std::string& hue) { return legible_on(hue, "#FFFFFF", TEXT_CONTRAST); }

std::string slice_label_colour(const std::string& fill) {
  constexpr const char* LIGHT = "#FFFFFF";
  constexpr const char* DARK = "#1E1E1E";
  const double light = contrast_ratio(LIGHT, fill), dark = contrast_ratio(DARK, fill);
  // For any fill that parses, the better of the two reaches about 4, so this catches a fill that
  // does not parse, where both ratios are 1.
  if (std::max(light, dark) < LARGE_TEXT_CONTRAST) return "";
  return light >= dark ? LIGHT : DARK;
}

Palette Palette::light() {
  // The values are matched to the fields of Palette by position alone. Nearly all are strings, so
  // a swapped pair still compiles; a new field needs its value at the same place in both palettes.
  return {false,     "#F2F1F4", "#FFFFFF", "#E6E6E6", "#1E1E1E", "#6B6B70", "#FF599E", "#FFFFFF",
          "#C8C8C8", "#ECECEC", "#FDF0DF", "#9A5C00", "#FDECEB", "#C4342A", "#E4F6E8", "#1A7F37",
          "#D81B60", "#D81B60", "#CF3E22", "#FFFFFF"};
}

Palette Palette::dark_() {
  return {true,      "#1C1C1E", "#2C2C2E", "#3A3A3C", "#E5E5E7", "#AEAEB2", "#FF6FAC", "#3A3A3C",
          "#4E4E50", "#3A3A3C", "#3A3324", "#F0A030", "#3A2725", "#FF6B60", "#233529", "#4CD964",
          "#FF6FAC", "#D81B60", "#CF3E22", "#FFFFFF"};
}

Palette Palette::for_theme(bool is_dark) { return is_dark ? dark_() : light(); }
