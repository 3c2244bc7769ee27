// SPDX-License-Identifier: GPL-3.0-or-later

#include "theme.h"

#include <gtest/gtest.h>

#include <string>

#include "catalog.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace {

// Pins down the colour arithmetic (parsing, formatting, mixing, contrast, colour distance) and
// then uses it to judge the real palettes and catalog colours. The early tests feed fixed inputs
// to the helpers; the later ones rely on those helpers to check that palette entries parse, that
// text and glyphs stand out from their backgrounds, and that group colours differ. Channels run
// from 0 to 1 as Rgb and from 00 to FF as hex, and a failed parse must leave its output untouched.
struct ParseCase {
  const char* text;
  bool ok;
  int r, g, b;  // expected bytes when ok
};

// The rejected rows include two that a general number parser could let through: a sign in place of
// a digit, and a 0x prefix that brings the text to exactly six characters.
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
    // Three distinct starting values, none of them a default such as 0 or 1, so that a parser
    // writing even one channel before it fails is noticed.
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

// Half a step rounds up: 0.5 * 255 = 127.5 becomes 128, or 80. Values outside 0 to 1 are clamped
// before conversion, so 1.2 gives FF and -0.1 gives 00, and NaN must come out as 00 too.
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

// Formatting has one canonical form, with a leading # and capital letters, so input that lacks
// either comes back normalised rather than identical.
TEST(ThemeTest, ParsingAndFormattingRoundTrip) {
  for (const char* hex : {"#F2F1F4", "#1C1C1E", "#ff6fac", "00ff7f"}) {
    Rgb c;
    ASSERT_TRUE(hex_to_rgb(hex, c));
    std::string expected = hex[0] == '#' ? hex : std::string("#") + hex;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (char& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(rgb_to_hex(c), expected);
  }
}

TEST(ThemeTest, MixesChannelByChannel) {
  const Rgb m = mix({1, 0, 0.5}, {0, 1, 0.5}, 0.25);
  EXPECT_DOUBLE_EQ(m.r, 0.25);
  EXPECT_DOUBLE_EQ(m.g, 0.75);
  EXPECT_DOUBLE_EQ(m.b, 0.5);
  // mix itself does not clamp: a weight of 1.5 gives 1.5 * 1 - 0.5 * 0 = 1.5. Callers that need a
  // displayable colour get the clamping from rgb_to_hex.
  const Rgb unclamped = mix({1, 1, 1}, {0, 0, 0}, 1.5);
  EXPECT_DOUBLE_EQ(unclamped.r, 1.5);

  // A share of 0.72 black leaves 0.28 white; 0.28 * 255 = 71.4 rounds to 71, which is 47 in hex.
  EXPECT_EQ(mix_hex("#000000", "#FFFFFF", 0.72), "#474747");
  EXPECT_EQ(mix_hex("#FF599E", "#FFFFFF", 1.0), "#FF599E");
  EXPECT_EQ(mix_hex("#ff599e", "#FFFFFF", 0.0), "#FFFFFF");
  // If either colour cannot be parsed, the first is returned exactly as given, whichever of the
  // two was at fault.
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
    // The fields are listed by hand, so a colour added to Palette is checked only once it is added
    // here, and likewise to the rows of the next test.
    const std::vector<const std::string*> colours = {
        &p->window,  &p->bar,     &p->divider, &p->text,      &p->secondary, &p->accent,
        &p->control, &p->control_edge, &p->track, &p->warn_bg, &p->warn_fg,  &p->danger_bg,
        &p->danger_fg, &p->ok_bg, &p->ok_fg, &p->accent_text, &p->brand_from, &p->brand_to, &p->on_brand};
    for (const std::string* colour : colours) {
      Rgb c;
      EXPECT_TRUE(hex_to_rgb(*colour, c)) << *colour;
      // Stricter than the parse above: a palette string must already be in the form rgb_to_hex
      // writes, so lower-case digits or a missing # fail here.
      EXPECT_EQ(rgb_to_hex(c), *colour);
    }
  }
}

// Both palettes, colour by colour by name.
TEST(ThemeTest, PalettesHoldTheirFixedColours) {
  struct Row {
    const char* name;
    // A pointer to member lets one row read the same field from both palettes, through the .*
    // operator below.
    std::string Palette::*field;
    const char* light;
    const char* dark;
  };
  const Row rows[] = {
      {"window", &Palette::window, "#F2F1F4", "#1C1C1E"},
      {"bar", &Palette::bar, "#FFFFFF", "#2C2C2E"},
      {"divider", &Palette::divider, "#E6E6E6", "#3A3A3C"},
      {"text", &Palette::text, "#1E1E1E", "#E5E5E7"},
      {"secondary", &Palette::secondary, "#6B6B70", "#AEAEB2"},
      {"accent", &Palette::accent, "#FF599E", "#FF6FAC"},
      {"control", &Palette::control, "#FFFFFF", "#3A3A3C"},
      {"control_edge", &Palette::control_edge, "#C8C8C8", "#4E4E50"},
      {"track", &Palette::track, "#ECECEC", "#3A3A3C"},
      {"warn_bg", &Palette::warn_bg, "#FDF0DF", "#3A3324"},
      {"warn_fg", &Palette::warn_fg, "#9A5C00", "#F0A030"},
      {"danger_bg", &Palette::danger_bg, "#FDECEB", "#3A2725"},
      {"danger_fg", &Palette::danger_fg, "#C4342A", "#FF6B60"},
      {"ok_bg", &Palette::ok_bg, "#E4F6E8", "#233529"},
      {"ok_fg", &Palette::ok_fg, "#1A7F37", "#4CD964"},
      {"accent_text", &Palette::accent_text, "#D81B60", "#FF6FAC"},
      {"brand_from", &Palette::brand_from, "#D81B60", "#D81B60"},
      {"brand_to", &Palette::brand_to, "#CF3E22", "#CF3E22"},
      {"on_brand", &Palette::on_brand, "#FFFFFF", "#FFFFFF"},
  };
  const Palette light = Palette::light();
  const Palette dark = Palette::dark_();
  for (const Row& row : rows) {
    EXPECT_EQ(light.*row.field, row.light) << row.name;
    EXPECT_EQ(dark.*row.field, row.dark) << row.name;
  }
}

TEST(ThemeTest, ContrastFollowsTheWcagFormula) {
  // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white against black
  // gives 1.05 / 0.05 = 21, the highest possible, and equal colours give 1.
  EXPECT_DOUBLE_EQ(contrast_ratio("#000000", "#FFFFFF"), 21);
  EXPECT_DOUBLE_EQ(contrast_ratio("#FFFFFF", "#000000"), 21) << "either order";
  EXPECT_DOUBLE_EQ(contrast_ratio("#777777", "#777777"), 1);
  EXPECT_NEAR(contrast_ratio("#808080", "#FFFFFF"), 3.95, 0.01);
  EXPECT_NEAR(contrast_ratio("#FFD93D", "#FFFFFF"), 1.38, 0.01);
  // An unreadable colour counts as no contrast at all, so it fails any threshold above 1 instead
  // of passing unnoticed.
  EXPECT_DOUBLE_EQ(contrast_ratio("nonsense", "#FFFFFF"), 1);
  EXPECT_DOUBLE_EQ(delta_e("#FF599E", "#FF599E"), 0);
  EXPECT_NEAR(delta_e("#000000", "#FFFFFF"), 100, 0.01);
}

TEST(ThemeTest, LegibleShadesMoveAsLittleAsTheContrastNeeds) {
  struct Case {
    const char* label;
    const char* hue;
    const char* background;
    double ratio;
  } cases[] = {
      {"yellow text on white darkens", "#FFD93D", "#FFFFFF", 4.5},
      {"pink glyph on white darkens less", "#FF599E", "#FFFFFF", 3.0},
      {"pink text on a dark panel lightens", "#F0476F", "#2C2C2E", 7.0},
      {"a colour that already stands out stays", "#1E1E1E", "#FFFFFF", 4.5},
      {"an unreachable ratio goes all the way", "#808080", "#808080", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string shade = legible_on(c.hue, c.background, c.ratio);
    // No pair of colours exceeds 21, so the contrast check below could not hold for such a row;
    // reaching black or white is all that is asked.
    if (c.ratio > 21) {
      EXPECT_TRUE(shade == "#000000" || shade == "#FFFFFF") << shade;
      continue;
    }
    EXPECT_GE(contrast_ratio(shade, c.background), c.ratio) << shade;
    // A hue that already meets the ratio must come back as the same string, not merely as a close
    // shade.
    if (contrast_ratio(c.hue, c.background) >= c.ratio) {
      EXPECT_EQ(shade, c.hue);
      continue;
    }
    // The least step: one more notch toward the hue falls short.
    Rgb hue, got, bg;
    ASSERT_TRUE(hex_to_rgb(c.hue, hue) && hex_to_rgb(shade, got) && hex_to_rgb(c.background, bg));
    // Steps a twentieth of the way from the shade back toward the original hue. That step may
    // still meet the ratio by a little, hence the slack of 0.25: for a ratio of 4.5 it has to stay
    // below 4.75.
    const Rgb lighter = mix(hue, got, 0.05);
    EXPECT_LT(contrast_ratio(lighter, bg), c.ratio + 0.25) << "not much further than needed";
    const bool darker = relative_luminance(got) < relative_luminance(hue);
    // Around a luminance of 0.18 black and white contrast about equally with the background (1.05
    // / 0.23 and 0.23 / 0.05 are both near 4.6), so above it darkening has more room and below it
    // lightening has.
    EXPECT_EQ(darker, relative_luminance(bg) > 0.18) << "darker on light, lighter on dark";
  }
  EXPECT_EQ(legible_on("oops", "#FFFFFF", 4.5), "oops");
}

// Every text and glyph colour the screens draw, against what it is drawn
// on, in both themes: 4.5:1 for text below 18 pixels, 3:1 for large text
// and for glyphs.
TEST(ThemeTest, EveryTextAndGlyphColourMeetsItsContrast) {
  struct Pair {
    std::string what, fg, bg;
    double least;
  };
  std::vector<std::string> hues = {"#FF599E", "#E5484D"};  // the app's chip, the manual list and the keep pill
  // Runs over the enum values below _Count, so a group added before _Count is covered without a
  // change here.
  for (int g = 0; g < _Count; ++g) hues.push_back(catalog::group_color(static_cast<GroupKind>(g)));
  for (SafetyLevel level : {Safe, Caution, Risky}) hues.push_back(catalog::safety_color(level));

  for (const Palette& p : {Palette::light(), Palette::dark_()}) {
    const std::string theme = p.dark ? "dark: " : "light: ";
    std::vector<Pair> pairs = {
        {"text on panels", p.text, p.bar, TEXT_CONTRAST},
        {"text on the window", p.text, p.window, TEXT_CONTRAST},
        {"text on buttons", p.text, p.control, TEXT_CONTRAST},
        {"captions on panels", p.secondary, p.bar, TEXT_CONTRAST},
        {"captions on the window (detail header)", p.secondary, p.window, TEXT_CONTRAST},
        {"captions on buttons and fields", p.secondary, p.control, TEXT_CONTRAST},
        {"captions on the selected overview entry", p.secondary, mix_hex(p.accent, p.bar, 0.14), TEXT_CONTRAST},
        {"links and the selected size", p.accent_text, p.bar, TEXT_CONTRAST},
        {"warnings", p.warn_fg, p.bar, TEXT_CONTRAST},
        {"failures", p.danger_fg, p.bar, TEXT_CONTRAST},
        {"success", p.ok_fg, p.bar, TEXT_CONTRAST},
        {"labels on the brand gradient's start", p.on_brand, p.brand_from, TEXT_CONTRAST},
        {"labels on the brand gradient's end", p.on_brand, p.brand_to, TEXT_CONTRAST},
        {"the focus ring on panels", p.accent_text, p.bar, GLYPH_CONTRAST},
        {"the focus ring on the window", p.accent_text, p.window, GLYPH_CONTRAST},
    };
    for (const std::string& hue : hues) {
      pairs.push_back({"group title " + hue, p.hue_text(hue), p.bar, TEXT_CONTRAST});
      pairs.push_back({"group glyph " + hue, p.hue_glyph(hue), p.bar, GLYPH_CONTRAST});
      pairs.push_back({"pill text " + hue, p.pill_text(hue), p.pill_background(hue), TEXT_CONTRAST});
      // Chip tiles and badges take only the hue, not the palette, so both theme passes check the
      // same colours. The white glyph is tested against each end of the tile's gradient.
      const HueTile tile = chip_tile(hue);
      pairs.push_back({"chip glyph, dark corner " + hue, "#FFFFFF", tile.from, GLYPH_CONTRAST});
      pairs.push_back({"chip glyph, light corner " + hue, "#FFFFFF", tile.to, GLYPH_CONTRAST});
      pairs.push_back({"badge count " + hue, "#FFFFFF", badge_fill(hue), TEXT_CONTRAST});
    }
    for (const Pair& pair : pairs) {
      SCOPED_TRACE(theme + pair.what);
      Rgb fg, bg;
      // Both colours must parse before their contrast means anything. A failure here ends the
      // whole test, while the EXPECT below lets the loop go on, so one run lists each pair that
      // falls short.
      ASSERT_TRUE(hex_to_rgb(pair.fg, fg) && hex_to_rgb(pair.bg, bg)) << pair.fg << " on " << pair.bg;
      EXPECT_GE(contrast_ratio(fg, bg), pair.least) << pair.fg << " on " << pair.bg;
    }
  }
}

// Any two groups may lie side by side in the chart and the legend: each
// pair differs at a glance.
TEST(ThemeTest, GroupColoursDifferAtAGlance) {
  for (int a = 0; a < _Count; ++a)
    for (int b = a + 1; b < _Count; ++b) {
      const char* x = catalog::group_color(static_cast<GroupKind>(a));
      const char* y = catalog::group_color(static_cast<GroupKind>(b));
      EXPECT_GE(delta_e(x, y), 10) << catalog::group_title(static_cast<GroupKind>(a)) << " " << x << " and "
                                   << catalog::group_title(static_cast<GroupKind>(b)) << " " << y;
    }
}

}  // namespace
