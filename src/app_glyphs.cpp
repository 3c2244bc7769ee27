// SPDX-License-Identifier: GPL-3.0-or-later
// The fourteen line drawings of the interface, stroked from coordinates in
// a unit box so they scale to any rectangle, and the icon chip that frames
// one in white on a gradient tile. A glyph moves with its rectangle in a
// right-to-left language but keeps its shape.
#include <cmath>

#include "app.h"

namespace {

// A position as fractions of the box: u runs from the left edge, v downwards from the top.
struct Point {
  double u, v;
};

// Maps the unit box onto the glyph's rectangle; radii follow the width so
// circles stay round in a stretched box.
struct UnitBox {
  cairo_t* cr;
  double x, y, w, h;
  double px(double u) const { return x + u * w; }
  double py(double v) const { return y + v * h; }

  // Strokes the points in order as one figure. cairo_stroke consumes the path, so each helper call
  // starts from an empty one and shapes do not run into each other.
  void path(std::initializer_list<Point> points, bool closed) const {
    bool first = true;
    for (const Point& p : points) {
      if (first)
        cairo_move_to(cr, px(p.u), py(p.v));
      else
        cairo_line_to(cr, px(p.u), py(p.v));
      first = false;
    }
    // Closing before the stroke gives the last corner a join like the others, not two line ends.
    if (closed) cairo_close_path(cr);
    cairo_stroke(cr);
  }
  void line(Point a, Point b) const { path({a, b}, false); }
  void rect(double u, double v, double uw, double vh) const {
    cairo_rectangle(cr, px(u), py(v), uw * w, vh * h);
    cairo_stroke(cr);
  }
  void circle(double u, double v, double r) const {
    // cairo_arc draws a line from the current point, if there is one, to the start of the arc; a
    // new sub-path rules that out.
    cairo_new_sub_path(cr);
    cairo_arc(cr, px(u), py(v), r * w, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
};

}  // namespace

// Mirrors r once, here, so callers pass the unmirrored rectangle and all later coordinates are
// final. Colour and line settings last until the restore at the end.
void App::draw_glyph(Glyph glyph, const RectF& r, const Rgb& color) {
  // cairo_save does not cover the path, so anything left in it would be stroked along with the
  // first shape.
  cairo_new_path(m_cr);
  const RectF m = mirror(r);
  const UnitBox b{m_cr, m.x, m.y, m.w, m.h};
  cairo_save(m_cr);
  cairo_set_source_rgb(m_cr, color.r, color.g, color.b);
  // The floor keeps small glyphs legible: 24 wide gives 2.04, while 12 would give 1.02 and gets
  // 1.3.
  cairo_set_line_width(m_cr, std::max(0.085 * m.w, 1.3));
  cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);

  switch (glyph) {
    case Box:
      b.rect(0.18, 0.30, 0.64, 0.46);
      b.line({0.18, 0.44}, {0.82, 0.44});
      b.line({0.5, 0.44}, {0.5, 0.76});
      break;
    case Cube:
      b.path({{0.5, 0.2}, {0.82, 0.36}, {0.82, 0.68}, {0.5, 0.84}, {0.18, 0.68}, {0.18, 0.36}}, true);
      b.path({{0.18, 0.36}, {0.5, 0.52}, {0.82, 0.36}}, false);
      b.line({0.5, 0.52}, {0.5, 0.84});
      break;
    case Phone:
      // The corners come from the mirrored box, so they go into the path without another
      // mirroring.
      round_rect_path(RectF{static_cast<float>(b.px(0.3)), static_cast<float>(b.py(0.16)),
                            static_cast<float>(0.4 * m.w), static_cast<float>(0.68 * m.h)},
                      0.09 * m.w);
      cairo_stroke(m_cr);
      b.line({0.42, 0.74}, {0.58, 0.74});
      break;
    case Doc:
      b.path({{0.26, 0.16}, {0.6, 0.16}, {0.76, 0.34}, {0.76, 0.84}, {0.26, 0.84}}, true);
      b.path({{0.6, 0.16}, {0.6, 0.34}, {0.76, 0.34}}, false);
      b.line({0.36, 0.56}, {0.64, 0.56});
      b.line({0.36, 0.68}, {0.64, 0.68});
      break;
    case Wrench:
      // The handle starts about 0.14 from the ring's centre, just within its radius of 0.15, so
      // the two meet.
      b.circle(0.34, 0.34, 0.15);
      b.line({0.44, 0.44}, {0.78, 0.78});
      break;
    case Code:
      b.path({{0.4, 0.28}, {0.2, 0.5}, {0.4, 0.72}}, false);
      b.path({{0.6, 0.28}, {0.8, 0.5}, {0.6, 0.72}}, false);
      break;
    case Layers:
      // Each diamond reaches 0.1 above and below c, so neighbours touch at their tips: the first
      // ends at 0.3, where the second begins.
      for (double c : {0.2, 0.4, 0.6}) b.path({{0.5, c - 0.1}, {0.82, c}, {0.5, c + 0.1}, {0.18, c}}, true);
      break;
    case Puzzle:
      b.rect(0.22, 0.26, 0.5, 0.5);
      b.circle(0.74, 0.51, 0.11);
      break;
    case Snake:
      cairo_move_to(m_cr, b.px(0.72), b.py(0.24));
      // Both curves have control points in line with the middle point, (0.22, 0.02) to either
      // side, so the bend passes through it without a kink.
      cairo_curve_to(m_cr, b.px(0.28), b.py(0.2), b.px(0.28), b.py(0.48), b.px(0.5), b.py(0.5));
      cairo_curve_to(m_cr, b.px(0.72), b.py(0.52), b.px(0.72), b.py(0.8), b.px(0.28), b.py(0.76));
      cairo_stroke(m_cr);
      break;
    case Gear:
      b.circle(0.5, 0.5, 0.2);
      // Six teeth, 60 degrees apart.
      for (int k = 0; k < 6; ++k) {
        const double a = k * M_PI / 3;
        b.line({0.5 + 0.24 * std::cos(a), 0.5 + 0.24 * std::sin(a)},
               {0.5 + 0.34 * std::cos(a), 0.5 + 0.34 * std::sin(a)});
      }
      break;
    case Folder:
      b.path({{0.16, 0.76}, {0.16, 0.26}, {0.42, 0.26}, {0.5, 0.36}, {0.84, 0.36}, {0.84, 0.76}}, true);
      break;
    case Pencil:
      b.path({{0.22, 0.78}, {0.3, 0.52}, {0.7, 0.14}, {0.86, 0.3}, {0.46, 0.68}}, true);
      break;
    case Clock:
      b.circle(0.5, 0.5, 0.32);
      b.path({{0.5, 0.3}, {0.5, 0.52}, {0.68, 0.62}}, false);
      break;
    case Network:
      // Two layers of a neural network: every node of one joined to every node of the next.
      for (double from : {0.26, 0.5, 0.74})
        for (double to : {0.36, 0.64}) b.line({0.3, from}, {0.7, to});
      // The rims reach 0.31 here and 0.69 opposite, so the links, drawn from 0.3 to 0.7, end at
      // the nodes.
      for (double v : {0.26, 0.5, 0.74}) b.circle(0.24, v, 0.07);
      for (double v : {0.36, 0.64}) b.circle(0.76, v, 0.07);
      break;
  }
  cairo_restore(m_cr);
}

// The glyph is inset by 0.16 on every side: a chip 50 wide leaves 8, 34 and 8.
void App::draw_icon_chip(Glyph glyph, const RectF& r, const std::string& color) {
  const HueTile tile = chip_tile(color);
  fill_round_rect_gradient(r, 0.26 * r.w, tile.from, tile.to);
  draw_glyph(glyph,
             RectF{static_cast<float>(r.x + 0.16 * r.w), static_cast<float>(r.y + 0.16 * r.h),
                   static_cast<float>(0.68 * r.w), static_cast<float>(0.68 * r.h)},
             Rgb{1, 1, 1});
}
