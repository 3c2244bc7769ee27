// SPDX-License-Identifier: GPL-3.0-or-later

#include "theme.h"

#include <cstdio>
#include <string_view>

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Clamps before converting, so a huge or NaN channel cannot overflow the int.
int to_byte(double v) {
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

Palette Palette::light() {
  return {false,     "#F2F1F4", "#FFFFFF", "#E6E6E6", "#1E1E1E", "#808080", "#FF599E", "#FFFFFF",
          "#C8C8C8", "#ECECEC", "#FDF0DF", "#B26A00", "#FDECEB", "#C4342A", "#E4F6E8", "#1E8E3E"};
}

Palette Palette::dark_() {
  return {true,      "#1C1C1E", "#2C2C2E", "#3A3A3C", "#E5E5E7", "#98989D", "#FF6FAC", "#3A3A3C",
          "#4E4E50", "#3A3A3C", "#3A3324", "#F0A030", "#3A2725", "#FF6B60", "#233529", "#4CD964"};
}

Palette Palette::for_theme(bool is_dark) { return is_dark ? dark_() : light(); }
