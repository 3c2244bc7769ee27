// SPDX-License-Identifier: GPL-3.0-or-later

#include "offscreen.h"

#include <algorithm>
#include <cstdlib>

#include "i18n.h"

// Draws one frame of an App into an in-memory cairo surface and answers questions about the
// result. render_frame sets language, palette and size, runs the App's own drawing, then moves the
// surface into a Frame with a copy of the hit targets. Pixel samples and target lookups read that
// Frame, so they still describe it after the App draws again.
Frame::Frame(CairoSurfacePtr surface, std::vector<App::HitTarget> hit_targets)
    : targets(std::move(hit_targets)), m_surface(std::move(surface)) {}

int Frame::width() const { return cairo_image_surface_get_width(m_surface.get()); }
int Frame::height() const { return cairo_image_surface_get_height(m_surface.get()); }

// Coordinates are not checked: x must lie in 0..width()-1 and y in 0..height()-1.
Frame::Pixel Frame::pixel(int x, int y) const {
  // Cairo may still hold pending drawing, so it is flushed before the bytes are read directly.
  cairo_surface_flush(m_surface.get());
  const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
  const int stride = cairo_image_surface_get_stride(m_surface.get());
  // CAIRO_FORMAT_RGB24: one native-endian 32-bit word per pixel, 0x00RRGGBB.
  const uint32_t word = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  return Pixel{static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 8) & 0xFF),
               static_cast<int>(word & 0xFF)};
}

bool Frame::save_png(const std::string& path) const {
  return cairo_surface_write_to_png(m_surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The pointer leads into `targets`, so it holds only while the Frame lives and that vector is
// unchanged.
const App::HitTarget* Frame::find(App::Act act) const {
  for (const App::HitTarget& t : targets)
    if (t.act == act) return &t;
  return nullptr;
}

const App::HitTarget* Frame::find(App::Act act, int index) const {
  for (const App::HitTarget& t : targets)
    if (t.act == act && t.index == index) return &t;
  return nullptr;
}

Frame render_frame(App& app, const FrameSetup& setup) {
  I18n::instance().set_language(setup.language);
  app.m_dark = setup.dark;
  app.m_palette = Palette::for_theme(setup.dark);
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, setup.width, setup.height));
  CairoPtr cr(cairo_create(surface.get()));
  // The App's context was made from an earlier frame's surface; the same
  // kind of surface needs no update, but fonts options follow this one.
  if (app.m_pango) pango_cairo_update_context(cr.get(), app.m_pango);
  app.m_width = setup.width;
  app.m_height = setup.height;
  app.draw_all(cr.get());
  // Cleared before the context it may point to is destroyed.
  app.m_cr = nullptr;
  cr.reset();
  cairo_surface_flush(surface.get());
  return Frame(std::move(surface), app.m_targets);
}

// Text that is no colour gives 255, the largest distance, so it cannot pass as a close match.
// Pixel (250, 128, 0) against ff8000 gives 5, from red alone.
int colour_distance(Frame::Pixel a, const std::string& hex) {
  Rgb rgb;
  if (!hex_to_rgb(hex, rgb)) return 255;
  const int r = static_cast<int>(rgb.r * 255 + 0.5), g = static_cast<int>(rgb.g * 255 + 0.5),
            b = static_cast<int>(rgb.b * 255 + 0.5);
  return std::max({std::abs(a.r - r), std::abs(a.g - g), std::abs(a.b - b)});
}
