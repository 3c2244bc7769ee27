// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing toolkit on a real cairo image surface with a Pango context
// made from it: label placement in both directions, the bar's stub, the
// radius cap, colours that do not parse, text fitting with real fonts and
// glyphs that move but do not flip in right-to-left mode.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "app.h"
#include "i18n.h"
#include "offscreen.h"
#include "text_fit.h"

namespace {

using Font = App::Font;

// An App drawing straight onto a white canvas, outside a frame.
class Canvas {
 public:
  // The App only borrows the context and is given the size and direction a frame would otherwise
  // set. The language is set along with the direction. The white ground matters, because inked
  // measures against it.
  explicit Canvas(int width = 400, int height = 100, bool rtl = false)
      : m_surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)), m_cr(cairo_create(m_surface.get())) {
    I18n::instance().set_language(rtl ? "ar" : "en");
    cairo_set_source_rgb(m_cr.get(), 1, 1, 1);
    cairo_paint(m_cr.get());
    app.m_cr = m_cr.get();
    app.m_width = width;
    app.m_height = height;
    app.m_rtl = rtl;
  }
  // The App is declared before the context and so outlives it; without this it would be left
  // holding a pointer to a destroyed context.
  ~Canvas() { app.m_cr = nullptr; }

  Frame::Pixel pixel(int x, int y) {
    // Cairo may still hold back drawing, so the surface is flushed before its memory is read
    // directly.
    cairo_surface_flush(m_surface.get());
    const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    const int stride = cairo_image_surface_get_stride(m_surface.get());
    // RGB24 keeps each pixel in a 32-bit word in native byte order, with red in bits 16 to 23 and
    // the top byte unused. Rows are found by the stride, which may be wider than the pixels.
    const uint32_t word = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    return {static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 8) & 0xFF),
            static_cast<int>(word & 0xFF)};
  }
  // The threshold leaves out the faintest edge pixels of antialiased text.
  bool inked(int x, int y) { return colour_distance(pixel(x, y), "#FFFFFF") > 60; }
  // First and last columns with ink in a band of rows.
  std::pair<int, int> ink_columns(int y0, int y1) {
    // Both stay -1 when the band has no ink, which the tests use as the sign that nothing was
    // drawn.
    int first = -1, last = -1;
    for (int x = 0; x < cairo_image_surface_get_width(m_surface.get()); ++x)
      for (int y = y0; y < y1; ++y)
        if (inked(x, y)) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
  cairo_t* cr() { return m_cr.get(); }

  App app;

 private:
  CairoSurfacePtr m_surface;
  CairoPtr m_cr;
};

TEST(AppRender, LabelsSitAtTheStartEdgeAndMirrorInRightToLeft) {
  {
    Canvas c(1000, 40);
    const double w = c.app.draw_label("Hello", Font::Body, RectF{10, 0, 100, 40}, "#000000");
    EXPECT_GT(w, 20);
    const auto [first, last] = c.ink_columns(0, 40);
    // The first letter may start up to 3 pixels inside the rectangle, to allow for the space a
    // font leaves beside a glyph.
    EXPECT_GE(first, 10);
    EXPECT_LE(first, 13);
    EXPECT_LE(last, 10 + w);
  }
  {
    // On a width of 1000 the rectangle from 10 to 110 is mirrored to 890 to 990, so the text now
    // has to end at 990.
    Canvas c(1000, 40, true);
    const double w = c.app.draw_label("Hello", Font::Body, RectF{10, 0, 100, 40}, "#000000");
    const auto [first, last] = c.ink_columns(0, 40);
    EXPECT_LE(last, 990);
    EXPECT_GE(last, 986);
    EXPECT_GE(first, 990 - w - 1);
  }
}

TEST(AppRender, RightAndCentredLabelsUseTheMeasuredWidth) {
  Canvas c(400, 40);
  const double tw = c.app.measure_text("Wide text", Font::Body);
  c.app.draw_label_right("Wide text", Font::Body, RectF{0, 0, 300, 40}, "#000000");
  auto [first, last] = c.ink_columns(0, 40);
  EXPECT_LE(last, 300);
  // The one pixel of slack covers the rounding of the measured width to whole columns.
  EXPECT_GE(first, 300 - tw - 1);
  Canvas centred(400, 40);
  centred.app.draw_label_center("Wide text", Font::Body, RectF{100, 0, 200, 40}, "#000000");
  std::tie(first, last) = centred.ink_columns(0, 40);
  // The rectangle runs from 100 to 300, so its middle is at 200.
  EXPECT_NEAR((first + last) / 2.0, 200, 3);
}

TEST(AppRender, NothingIsDrawnForAnEmptyTextOrAColourThatDoesNotParse) {
  Canvas c(200, 40);
  EXPECT_EQ(c.app.draw_label("", Font::Body, RectF{0, 0, 200, 40}, "#000000"), 0);
  EXPECT_EQ(c.app.draw_label("text", Font::Body, RectF{0, 0, 200, 40}, "black"), 0);
  c.app.fill_rect(RectF{0, 0, 200, 40}, "#12345");
  // One end that does not parse is enough to stop the whole gradient, even though the other is
  // valid.
  c.app.fill_round_rect_gradient(RectF{0, 0, 200, 40}, 4, "#FF0000", "nope");
  EXPECT_EQ(c.ink_columns(0, 40).first, -1);
}

TEST(AppRender, BarShowsAStubForATinyShareAndClampsTheFraction) {
  // Each case looks at one column of a 300-pixel bar. A share of 0.001 would be 0.3 pixels and is
  // raised to 5, so column 3 is filled and 7 is not; 0.5 ends at 150, between columns 148 and 153.
  struct Case {
    const char* label;
    double fraction;
    int x;
    bool filled;
  } cases[] = {
      {"0.001 of 300 pixels still shows 5", 0.001, 3, true},
      {"but no more than 5", 0.001, 7, false},
      {"zero shows the track only", 0.0, 2, false},
      {"negative shows the track only", -0.5, 2, false},
      {"above 1 fills the whole track", 1.7, 296, true},
      {"half", 0.5, 148, true},
      {"half, not more", 0.5, 153, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Canvas c(320, 20);
    c.app.draw_bar(RectF{0, 6, 300, 8}, k.fraction, "#0000FF");
    const Frame::Pixel p = c.pixel(k.x, 10);
    EXPECT_EQ(colour_distance(p, "#0000FF") < 40, k.filled) << p.r << "," << p.g << "," << p.b;
    if (!k.filled) {
      EXPECT_LT(colour_distance(p, "#FFFFFF"), 40) << "the faint track";
    }
  }
}

TEST(AppRender, RoundedRectangleRadiusIsCappedAtHalfTheShorterSide) {
  Canvas c(200, 100);
  cairo_t* cr = c.cr();
  // Counts the curves in the current path and then clears it, so that the next shape starts from
  // nothing. The length in each header includes the header itself, so adding it leads to the next
  // element.
  const auto curves_in_path = [&] {
    cairo_path_t* path = cairo_copy_path(cr);
    int curves = 0;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
      if (path->data[i].header.type == CAIRO_PATH_CURVE_TO) ++curves;
    cairo_path_destroy(path);
    cairo_new_path(cr);
    return curves;
  };
  c.app.round_rect_path(RectF{0, 0, 100, 1}, 8);
  // The cap would leave a radius of only 0.5 here, and no curve is drawn at all.
  EXPECT_EQ(curves_in_path(), 0) << "a one-pixel band is a plain rectangle";
  c.app.round_rect_path(RectF{0, 0, 100, 40}, 8);
  EXPECT_GT(curves_in_path(), 0);

  // Radius 100 on a 40-pixel height behaves as 20: a pill.
  c.app.round_rect_path(RectF{0, 0, 100, 40}, 100);
  EXPECT_TRUE(cairo_in_fill(cr, 50, 20));
  EXPECT_TRUE(cairo_in_fill(cr, 50, 0.5));
  EXPECT_TRUE(cairo_in_fill(cr, 20, 1)) << "the straight edge starts 20 from the end";
  // With radius 20 the corner's centre is (20, 20), and (3, 3) lies about 24 away, outside the
  // curve. The next point, (1, 20), is 19 away and inside.
  EXPECT_FALSE(cairo_in_fill(cr, 3, 3));
  EXPECT_TRUE(cairo_in_fill(cr, 1, 20));
  double x0, y0, x1, y1;
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  EXPECT_NEAR(x0, 0, 0.01);
  EXPECT_NEAR(x1, 100, 0.01);
  EXPECT_NEAR(y1, 40, 0.01);
}

TEST(AppRender, ButtonsMeasureTheirLabelAndFadeWhenDisabled) {
  Canvas c(400, 60);
  const RectF r = c.app.draw_button(10, 10, "Rescan", false);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.h, 30);
  // The label's measured width plus 26 pixels of padding in all.
  EXPECT_FLOAT_EQ(r.w, c.app.measure_text("Rescan", Font::Body) + 26);

  Canvas faded(400, 60);
  const RectF p = faded.app.draw_button(10, 10, "Go", true, false);
  // The brand gradient at 40 % over white: the first column of the middle
  // row is a light shade of its start.
  const Frame::Pixel px = faded.pixel(static_cast<int>(p.x) + 2, 25);
  // Row 25 is the middle of a button 30 high that starts at 10. Two pixels in from the left edge,
  // the gradient has hardly left its first colour.
  EXPECT_LT(colour_distance(px, mix_hex(Palette::light().brand_from, "#FFFFFF", 0.4)), 12)
      << px.r << "," << px.g << "," << px.b;
}

TEST(AppRender, TargetsAreRegisteredMirrored) {
  Canvas c(1000, 40, true);
  c.app.add_target(RectF{10, 5, 100, 30}, App::Act::About, 3);
  ASSERT_EQ(c.app.m_targets.size(), 1u);
  // 1000 - 10 - 100 = 890: targets are kept where they appear on screen, so a click can be
  // compared with them directly.
  EXPECT_EQ(c.app.m_targets[0].rect.x, 890);
  EXPECT_EQ(c.app.m_targets[0].act, App::Act::About);
  EXPECT_EQ(c.app.m_targets[0].index, 3);
}

TEST(AppRender, TruncationWithRealFontsFitsAndKeepsAPrefix) {
  struct Case {
    const char* label;
    std::string language;
    std::string text;
  } cases[] = {
      {"Latin", "en", "Dependency folders in your projects"},
      {"Arabic", "ar", "\u0627\u0644\u0630\u0627\u0643\u0631\u0629 \u0627\u0644\u0645\u0624\u0642\u062a\u0629 \u0644\u0640 JetBrains"},
      {"Thai", "th", "\u0e41\u0e04\u0e0a\u0e02\u0e2d\u0e07\u0e42\u0e1b\u0e23\u0e41\u0e01\u0e23\u0e21\u0e1e\u0e31\u0e12\u0e19\u0e32"},
      {"Chinese", "zh", "\u5f00\u53d1\u5de5\u5177\u7559\u4e0b\u7684\u7f13\u5b58\u548c\u4e34\u65f6\u6587\u4ef6"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Canvas c(400, 40, k.language == "ar");
    const double full = c.app.measure_text(k.text, Font::Body);
    const double limit = full * 0.6;
    const std::string cut = c.app.truncate_to_width(k.text, Font::Body, limit);
    EXPECT_LE(c.app.measure_text(cut, Font::Body), limit);
    // The ellipsis takes 3 bytes in UTF-8, so a size above 3 means that some of the text was kept.
    ASSERT_TRUE(cut.size() > 3 && cut.ends_with(text_fit::ELLIPSIS));
    // Searching backwards from position 0 can only match at the very start. Cutting off the last 3
    // bytes removes the ellipsis first.
    EXPECT_EQ(k.text.rfind(cut.substr(0, cut.size() - 3), 0), 0u) << "a prefix of the text";
    // A limit exactly as wide as the text still fits, so nothing is cut.
    EXPECT_EQ(c.app.truncate_to_width(k.text, Font::Body, full), k.text);
  }
}

TEST(AppRender, WrappingBreaksBetweenWordsAndInsideAWordTooLongForALine) {
  Canvas c(400, 40);
  const double word = c.app.measure_text("alpha beta", Font::Body);
  const std::vector<std::string> lines = c.app.wrap_text("alpha beta gamma", Font::Body, word + 2);
  ASSERT_EQ(lines.size(), 2u);
  // The space at the break stays at the end of its line, so the lines joined together give back
  // the text.
  EXPECT_EQ(lines[0], "alpha beta ");
  EXPECT_EQ(lines[1], "gamma");
  const std::vector<std::string> split = c.app.wrap_text("abcdefghijklmnopqrstuvwxyz", Font::Body, 40);
  EXPECT_GT(split.size(), 2u);
  std::string joined;
  for (const std::string& l : split) joined += l;
  // Breaking inside a word adds no hyphen and loses no letter.
  EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
  // An empty text gives no lines at all, not one empty line.
  EXPECT_TRUE(c.app.wrap_text("", Font::Body, 100).empty());
}

TEST(AppRender, FontRolesDifferInSize) {
  Canvas c;
  EXPECT_LT(c.app.font_height(Font::Caption), c.app.font_height(Font::Body));
  EXPECT_LT(c.app.font_height(Font::Body), c.app.font_height(Font::Title));
  EXPECT_LT(c.app.font_height(Font::Title), c.app.font_height(Font::Hero));
  EXPECT_LT(c.app.measure_text("Settings", Font::Body), c.app.measure_text("Settings", Font::BodyBold));
  // The mono roles give every digit the same advance.
  EXPECT_EQ(c.app.measure_text("1111", Font::MonoBold), c.app.measure_text("8888", Font::MonoBold));
}

TEST(AppRender, AGlyphMovesWithItsRectangleButIsNotFlipped) {
  // The pencil's tip at (0.22, 0.78) has no stroke at its mirror image (0.78, 0.78).
  const RectF box{10, 10, 40, 40};
  const int tip_y = static_cast<int>(10 + 0.78 * 40);
  {
    Canvas c(200, 60);
    c.app.draw_glyph(Pencil, box, Rgb{0, 0, 0});
    EXPECT_TRUE(c.inked(static_cast<int>(10 + 0.22 * 40), tip_y));
    // A flipped pencil would have its tip here.
    EXPECT_FALSE(c.inked(static_cast<int>(10 + 0.78 * 40), tip_y));
  }
  {
    // The box moves to 200 - 10 - 40 = 150.
    Canvas c(200, 60, true);
    c.app.draw_glyph(Pencil, box, Rgb{0, 0, 0});
    // Moved to 150 … 190, same orientation.
    EXPECT_TRUE(c.inked(static_cast<int>(150 + 0.22 * 40), tip_y));
    EXPECT_FALSE(c.inked(static_cast<int>(150 + 0.78 * 40), tip_y));
    EXPECT_FALSE(c.inked(static_cast<int>(10 + 0.22 * 40), tip_y)) << "nothing left at the logical place";
  }
}

TEST(AppRender, GlyphStrokeWidthFollowsTheBoxWithAMinimum) {
  // A vertical stroke of the Box glyph at u = 0.5: its inked width.
  const auto stroke_width = [](float size) {
    Canvas c(200, 200);
    c.app.draw_glyph(Box, RectF{0, 0, size, size}, Rgb{0, 0, 0});
    const int y = static_cast<int>(0.6 * size);
    int inked = 0;
    for (int x = 0; x < static_cast<int>(size); ++x)
      if (colour_distance(c.pixel(x, y), "#FFFFFF") > 100) ++inked;
    return inked;
  };
  // At most 2 columns for each of the three uprights, 6 in all.
  EXPECT_LE(stroke_width(13), 2 * 2 + 2) << "two 1.3-pixel uprights and the middle one";
  const int wide = stroke_width(100);  // 8.5 pixels each
  // Each of the three strokes may cover 7 to 10 whole columns around its 8.5 pixels, as
  // antialiased edge columns may or may not pass the threshold.
  EXPECT_GE(wide, 3 * 7);
  EXPECT_LE(wide, 3 * 10);
}

// The models glyph: two layers of nodes, every node of the left layer
// joined to each of the right one.
TEST(AppRender, NetworkGlyphDrawsItsNodesAndTheirLinks) {
  Canvas c(100, 100);
  c.app.draw_glyph(Network, RectF{0, 0, 100, 100}, Rgb{0, 0, 0});
  for (const auto& [u, v] : {std::pair{0.24, 0.19}, {0.24, 0.43}, {0.24, 0.81}, {0.76, 0.29}, {0.76, 0.71}})
    EXPECT_TRUE(c.inked(static_cast<int>(u * 100), static_cast<int>(v * 100))) << "node ring at " << u << ", " << v;
  EXPECT_TRUE(c.inked(50, 43)) << "the links cross between the layers";
  // This point lies inside a node of the left layer, above the inked (24, 81) and below (24, 43),
  // and has to stay white.
  EXPECT_FALSE(c.inked(24, 50)) << "nodes are rings";
  EXPECT_FALSE(c.inked(50, 10)) << "nothing above the layers";
}

TEST(AppRender, IconChipIsAGradientTileWithAWhiteGlyph) {
  Canvas c(100, 100);
  c.app.draw_icon_chip(Gear, RectF{0, 0, 50, 50}, "#FF599E");
  // Shades of the colour deep enough for the white glyph, darker at the start.
  const HueTile tile = chip_tile("#FF599E");
  // The samples at 8 and 42 are the opposite corners of the centred 34-pixel glyph box, clear of
  // the gear's strokes.
  EXPECT_LT(colour_distance(c.pixel(8, 8), tile.from), 30) << "the tile starts in a shade of the colour";
  EXPECT_LT(colour_distance(c.pixel(42, 42), tile.to), 30);
  // Checked at the lighter end of the tile, where white stands out least.
  EXPECT_GE(contrast_ratio("#FFFFFF", tile.to), GLYPH_CONTRAST);
  // The gear's ring at radius 0.2 of the 34-pixel glyph box.
  EXPECT_LT(colour_distance(c.pixel(25 + 7, 25), "#FFFFFF"), 60);
  Canvas odd(100, 100);
  odd.app.draw_icon_chip(static_cast<Glyph>(42), RectF{0, 0, 50, 50}, "#FF599E");
  // The same pixel held the gear's white ring above, so finding a tile colour there shows that no
  // glyph was drawn.
  EXPECT_LT(colour_distance(odd.pixel(25 + 7, 25), tile.from), 60) << "an unknown glyph leaves the tile empty";
}

}  // namespace
