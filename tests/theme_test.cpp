// SPDX-License-Identifier: GPL-3.0-or-later

#include "theme.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <vector>

namespace {

struct ParseCase {
  const char* text;
  bool ok;
  int r, g, b;  // expected bytes when ok
};

const ParseCase kParseCases[] = {
    {"#FF599E", true, 0xFF, 0x59, 0x9E},
    {"#ff599e", true, 0xFF, 0x59, 0x9E},
    {"ff599E", true, 0xFF, 0x59, 0x9E},
    {"#000000", true, 0, 0, 0},
    {"#FFFFFF", true, 255, 255, 255},
    {"", false, 0, 0, 0},
    {"#", false, 0, 0, 0},
    {"#FFF", false, 0, 0, 0},
    {"##FF599E", false, 0, 0, 0},
    {"#FF599E ", false, 0, 0, 0},
    {" #FF599E", false, 0, 0, 0},
    {"#FF599G", false, 0, 0, 0},
    {"#FF599E0", false, 0, 0, 0},
    {"#+F599E", false, 0, 0, 0},
    {"0xFF59", false, 0, 0, 0},
};

TEST(ThemeTest, ParsesOnlySixHexDigitsAndLeavesTheColourAloneOtherwise) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    Rgb out{0.25, 0.5, 0.75};
    ASSERT_EQ(hex_to_rgb(c.text, out), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(out.r, c.r / 255.0);
      EXPECT_DOUBLE_EQ(out.g, c.g / 255.0);
      EXPECT_DOUBLE_EQ(out.b, c.b / 255.0);
    } else {
      EXPECT_EQ(out.r, 0.25);
      EXPECT_EQ(out.g, 0.5);
      EXPECT_EQ(out.b, 0.75);
    }
  }
}

TEST(ThemeTest, FormatsRoundedClampedUpperCase) {
  struct Case {
    Rgb in;
    const char* hex;
  };
  const Case cases[] = {
      {{0.5, 1.2, -0.1}, "#80FF00"},
      {{0, 0, 0}, "#000000"},
      {{1, 1, 1}, "#FFFFFF"},
      {{171 / 255.0, 205 / 255.0, 239 / 255.0}, "#ABCDEF"},
      {{0.28, 0.28, 0.28}, "#474747"},
      {{-5, 1e12, NAN}, "#00FF00"},
  };
  for (const Case& c : cases) EXPECT_EQ(rgb_to_hex(c.in), c.hex);
}

TEST(ThemeTest, ParsingAndFormattingRoundTrip) {
  for (const char* hex : {"#F2F1F4", "#1C1C1E", "#ff6fac", "00ff7f"}) {
    Rgb c;
    ASSERT_TRUE(hex_to_rgb(hex, c));
    std::string expected = hex[0] == '#' ? hex : std::string("#") + hex;
    for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(rgb_to_hex(c), expected);
  }
}

TEST(ThemeTest, MixesChannelByChannel) {
  const Rgb m = mix({1, 0, 0.5}, {0, 1, 0.5}, 0.25);
  EXPECT_DOUBLE_EQ(m.r, 0.25);
  EXPECT_DOUBLE_EQ(m.g, 0.75);
  EXPECT_DOUBLE_EQ(m.b, 0.5);
  const Rgb unclamped = mix({1, 1, 1}, {0, 0, 0}, 1.5);
  EXPECT_DOUBLE_EQ(unclamped.r, 1.5);

  EXPECT_EQ(mix_hex("#000000", "#FFFFFF", 0.72), "#474747");
  EXPECT_EQ(mix_hex("#FF599E", "#FFFFFF", 1.0), "#FF599E");
  EXPECT_EQ(mix_hex("#ff599e", "#FFFFFF", 0.0), "#FFFFFF");
  EXPECT_EQ(mix_hex("#FFF", "#000000", 0.5), "#FFF");
  EXPECT_EQ(mix_hex("#FF0000", "not a colour", 0.5), "#FF0000");
}

TEST(ThemeTest, PalettesHoldValidColoursAndDiffer) {
  const Palette light = Palette::light();
  const Palette dark = Palette::dark_();
  EXPECT_FALSE(light.dark);
  EXPECT_TRUE(dark.dark);
  EXPECT_EQ(Palette::for_theme(false), light);
  EXPECT_EQ(Palette::for_theme(true), dark);
  EXPECT_EQ(light.window, "#F2F1F4");
  EXPECT_EQ(dark.window, "#1C1C1E");
  EXPECT_EQ(light.accent, "#FF599E");
  EXPECT_EQ(dark.ok_fg, "#4CD964");

  for (const Palette* p : {&light, &dark}) {
    const std::vector<const std::string*> colours = {
        &p->window,  &p->bar,     &p->divider, &p->text,      &p->secondary, &p->accent,
        &p->control, &p->control_edge, &p->track, &p->warn_bg, &p->warn_fg,  &p->danger_bg,
        &p->danger_fg, &p->ok_bg, &p->ok_fg};
    for (const std::string* colour : colours) {
      Rgb c;
      EXPECT_TRUE(hex_to_rgb(*colour, c)) << *colour;
      EXPECT_EQ(rgb_to_hex(c), *colour);
    }
  }
}

// Both palettes, colour by colour by name.
TEST(ThemeTest, PalettesHoldTheirFixedColours) {
  struct Row {
    const char* name;
    std::string Palette::*field;
    const char* light;
    const char* dark;
  };
  const Row rows[] = {
      {"window", &Palette::window, "#F2F1F4", "#1C1C1E"},
      {"bar", &Palette::bar, "#FFFFFF", "#2C2C2E"},
      {"divider", &Palette::divider, "#E6E6E6", "#3A3A3C"},
      {"text", &Palette::text, "#1E1E1E", "#E5E5E7"},
      {"secondary", &Palette::secondary, "#808080", "#98989D"},
      {"accent", &Palette::accent, "#FF599E", "#FF6FAC"},
      {"control", &Palette::control, "#FFFFFF", "#3A3A3C"},
      {"control_edge", &Palette::control_edge, "#C8C8C8", "#4E4E50"},
      {"track", &Palette::track, "#ECECEC", "#3A3A3C"},
      {"warn_bg", &Palette::warn_bg, "#FDF0DF", "#3A3324"},
      {"warn_fg", &Palette::warn_fg, "#B26A00", "#F0A030"},
      {"danger_bg", &Palette::danger_bg, "#FDECEB", "#3A2725"},
      {"danger_fg", &Palette::danger_fg, "#C4342A", "#FF6B60"},
      {"ok_bg", &Palette::ok_bg, "#E4F6E8", "#233529"},
      {"ok_fg", &Palette::ok_fg, "#1E8E3E", "#4CD964"},
  };
  const Palette light = Palette::light();
  const Palette dark = Palette::dark_();
  for (const Row& row : rows) {
    EXPECT_EQ(light.*row.field, row.light) << row.name;
    EXPECT_EQ(dark.*row.field, row.dark) << row.name;
  }
}

}  // namespace
