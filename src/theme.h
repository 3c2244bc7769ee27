// SPDX-License-Identifier: GPL-3.0-or-later
// Colours of the interface: the #RRGGBB strings every drawing call takes,
// their conversion to channels and back, mixing, and the two fixed palettes.
// No dependencies beyond the C library.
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

  static Palette light();
  static Palette dark_();
  static Palette for_theme(bool is_dark);

  bool operator==(const Palette&) const = default;
};
