// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the application icon: the pink-to-orange chip of the toolbar with the
// white gear. Run by the build, it writes the icon theme's files under
// OUT_DIR in hicolor's layout — a PNG at every size a desktop asks for, the
// same drawing as a scalable SVG, and a one-colour symbolic SVG — and a
// header that compiles the 128 x 128 PNG into the program as icon_data::PNG.
// Below 48 pixels the shadow and the glint would only blur the chip, so the
// small sizes leave them out and let the chip fill the square.
// Only cairo is used, and nothing depends on the time or the machine, so the
// same cairo version always writes the same bytes.
//
// usage: make_icon OUT_DIR OUT.h ICON_NAME
#include <cairo-svg.h>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Everything is drawn in a 128-unit square, scaled to the size written.
constexpr int DESIGN_SIZE = 128;
constexpr int PNG_SIZES[] = {16, 24, 32, 48, 64, 128, 256, 512};
constexpr int SMALLEST_DETAILED = 48;  // smaller sizes get the plain chip
constexpr double CHIP_RADIUS_SHARE = 0.26;  // the interface's chip rounding
constexpr double GLYPH_INSET = 0.16;        // the interface's glyph box in a chip
constexpr int SYMBOLIC_SIZE = 16;
// The symbolic icon's single colour; the desktop repaints it in its own.
constexpr double SYMBOLIC_GREY = 0x2e / 255.0;

struct Layout {
  double chip_x, chip_y, chip_size;
  double gear_line;  // the gear's line width, a share of the glyph box
  bool detailed;     // the shadow and the glint
};
// The chip sits a little above centre so that its shadow fits below it.
constexpr Layout DETAILED = {10, 8, 108, 0.085, true};
// At a few pixels a thin line turns into a grey smear.
constexpr Layout PLAIN = {4, 4, 120, 0.13, false};

void rounded_square(cairo_t* cr, double x, double y, double size, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + size - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + size - radius, y + size - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + size - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void shadow(cairo_t* cr, const Layout& l) {
  // A blur by hand: widening, fading copies of the chip, shifted down.
  for (int step = 6; step >= 1; --step) {
    const double grow = step * 0.9;
    rounded_square(cr, l.chip_x - grow, l.chip_y + 4 - grow, l.chip_size + 2 * grow,
                   CHIP_RADIUS_SHARE * l.chip_size + grow);
    cairo_set_source_rgba(cr, 0.35, 0.05, 0.15, 0.035);
    cairo_fill(cr);
  }
}

void chip(cairo_t* cr, const Layout& l) {
  const double x = l.chip_x, y = l.chip_y, size = l.chip_size;
  cairo_pattern_t* gradient = cairo_pattern_create_linear(x, y, x + size, y + size);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0xFF / 255.0, 0x59 / 255.0, 0x9E / 255.0);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0xFF / 255.0, 0x9C / 255.0, 0x6B / 255.0);
  rounded_square(cr, x, y, size, CHIP_RADIUS_SHARE * size);
  cairo_set_source(cr, gradient);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(gradient);

  // A faint sheen on the upper half lifts the tile off the panel behind it.
  cairo_save(cr);
  cairo_clip(cr);
  cairo_pattern_t* sheen = cairo_pattern_create_linear(0, y, 0, y + size * 0.55);
  cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.22);
  cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0);
  cairo_rectangle(cr, x, y, size, size * 0.55);
  cairo_set_source(cr, sheen);
  cairo_fill(cr);
  cairo_pattern_destroy(sheen);
  cairo_restore(cr);
}

// The interface's gear glyph in a box of width w: a ring and six spokes with
// round ends, as filled outlines rather than strokes, since a symbolic icon
// is repainted by filling every shape in one colour.
void gear(cairo_t* cr, double x, double y, double w, double line) {
  const double cx = x + 0.5 * w, cy = y + 0.5 * w, half = line / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, 0.2 * w + half, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  cairo_arc_negative(cr, cx, cy, 0.2 * w - half, 2 * M_PI, 0);
  cairo_close_path(cr);
  cairo_fill(cr);
  for (int k = 0; k < 6; ++k) {
    const double a = k * M_PI / 3;
    const double c = std::cos(a), s = std::sin(a);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + 0.34 * w * c, cy + 0.34 * w * s, half, a - M_PI / 2, a + M_PI / 2);
    cairo_arc(cr, cx + 0.24 * w * c, cy + 0.24 * w * s, half, a + M_PI / 2, a + 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

// A four-pointed glint in the upper right corner: the place is clean.
void glint(cairo_t* cr, double cx, double cy, double r) {
  cairo_move_to(cr, cx, cy - r);
  cairo_curve_to(cr, cx + 0.12 * r, cy - 0.12 * r, cx + 0.12 * r, cy - 0.12 * r, cx + r, cy);
  cairo_curve_to(cr, cx + 0.12 * r, cy + 0.12 * r, cx + 0.12 * r, cy + 0.12 * r, cx, cy + r);
  cairo_curve_to(cr, cx - 0.12 * r, cy + 0.12 * r, cx - 0.12 * r, cy + 0.12 * r, cx - r, cy);
  cairo_curve_to(cr, cx - 0.12 * r, cy - 0.12 * r, cx - 0.12 * r, cy - 0.12 * r, cx, cy - r);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The full-colour icon, in design units.
void draw_icon(cairo_t* cr, const Layout& l) {
  if (l.detailed) shadow(cr, l);
  chip(cr, l);
  const double glyph = (1 - 2 * GLYPH_INSET) * l.chip_size;
  cairo_set_source_rgb(cr, 1, 1, 1);
  gear(cr, l.chip_x + GLYPH_INSET * l.chip_size, l.chip_y + GLYPH_INSET * l.chip_size, glyph,
       l.gear_line * glyph);
  if (l.detailed) {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    glint(cr, l.chip_x + l.chip_size - 24, l.chip_y + 23, 9);
  }
}

// The symbolic icon: the gear and the glint alone, in one colour, on a
// 16-unit square.
void draw_symbolic(cairo_t* cr) {
  cairo_set_source_rgb(cr, SYMBOLIC_GREY, 0x34 / 255.0, 0x36 / 255.0);
  const double box = 14;
  gear(cr, 0, 2, box, 1.5);
  glint(cr, 13.2, 2.6, 2.6);
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

bool write_file(const char* path, const void* data, size_t size) {
  std::error_code ignored;  // a folder that cannot be made shows as the file failing
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  const bool ok = std::fwrite(data, 1, size, out) == size;
  return std::fclose(out) == 0 && ok;
}

bool write_header(const char* path, const std::vector<unsigned char>& png) {
  std::vector<char> text;
  const auto add = [&](const char* s) {
    while (*s) text.push_back(*s++);
  };
  add("// Generated by cmake/make_icon.cpp; do not edit.\n"
      "// The application icon, a 128 x 128 RGBA PNG.\n"
      "#pragma once\n\n#include <cstddef>\n\nnamespace icon_data {\n"
      "inline constexpr unsigned char PNG[] = {");
  char number[8];
  for (size_t i = 0; i < png.size(); ++i) {
    add(i % 16 == 0 ? "\n    " : " ");
    std::snprintf(number, sizeof number, "%u,", png[i]);
    add(number);
  }
  add("\n};\ninline constexpr size_t PNG_SIZE = sizeof PNG;\n}  // namespace icon_data\n");
  return write_file(path, text.data(), text.size());
}

std::string check(cairo_surface_t* surface, const std::string& path) {
  const cairo_status_t status = cairo_surface_status(surface);
  return status == CAIRO_STATUS_SUCCESS ? std::string() : path + ": " + cairo_status_to_string(status);
}

// The icon at size x size pixels as PNG bytes.
std::vector<unsigned char> render_png(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, double(size) / DESIGN_SIZE, double(size) / DESIGN_SIZE);
  draw_icon(cr, size >= SMALLEST_DETAILED ? DETAILED : PLAIN);
  cairo_destroy(cr);
  std::vector<unsigned char> png;
  if (cairo_surface_write_to_png_stream(surface, append, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  cairo_surface_destroy(surface);
  return png;
}

// An SVG document of size x size pixels drawn by draw; an error, or empty.
std::string write_svg(const std::string& path, int size, void (*draw)(cairo_t*)) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), size, size);
  cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const std::string error = check(surface, path);
  cairo_surface_destroy(surface);
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUT_DIR OUT.h ICON_NAME\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1], header = argv[2], name = argv[3];
  std::vector<unsigned char> header_png;
  for (int size : PNG_SIZES) {
    const std::string path = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + name + ".png";
    const std::vector<unsigned char> png = render_png(size);
    if (png.empty() || !write_file(path.c_str(), png.data(), png.size())) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
    if (size == DESIGN_SIZE) header_png = png;
  }
  if (!write_header(header.c_str(), header_png)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", header.c_str());
    return 1;
  }
  const std::string errors =
      write_svg(dir + "/scalable/apps/" + name + ".svg", DESIGN_SIZE, [](cairo_t* cr) { draw_icon(cr, DETAILED); }) +
      write_svg(dir + "/symbolic/apps/" + name + "-symbolic.svg", SYMBOLIC_SIZE, draw_symbolic);
  if (!errors.empty()) {
    std::fprintf(stderr, "make_icon: %s\n", errors.c_str());
    return 1;
  }
  return 0;
}
