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

}  // namespace
