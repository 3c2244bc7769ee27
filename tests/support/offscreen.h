// SPDX-License-Identifier: GPL-3.0-or-later
// Renders one frame of an App without a display: onto a cairo image surface,
// with a Pango context made from it, in a chosen window size, language and
// theme. The frame keeps the surface (to sample pixels or save a PNG) and the
// hit targets the frame registered. Main thread, like all drawing.
#pragma once

#include <string>
#include <vector>

#include "app.h"
#include "owned.h"

struct FrameSetup {
  int width = 1100;
  int height = 720;
  std::string language = "en";
  bool dark = false;
};

class Frame {
 public:
  Frame(CairoSurfacePtr surface, std::vector<App::HitTarget> targets);

  int width() const;
  int height() const;
  // The opaque colour at a pixel, channels 0-255.
  struct Pixel {
    int r, g, b;
  };
  Pixel pixel(int x, int y) const;
  bool save_png(const std::string& path) const;
  cairo_surface_t* surface() const { return m_surface.get(); }

  std::vector<App::HitTarget> targets;
  // The first target with this action (and index, when given), if any.
  const App::HitTarget* find(App::Act act) const;
  const App::HitTarget* find(App::Act act, int index) const;

 private:
  CairoSurfacePtr m_surface;
};

// Sets the language and palette, then draws the App's current state.
Frame render_frame(App& app, const FrameSetup& setup = {});

// Distance between two colours: the largest channel difference.
int colour_distance(Frame::Pixel a, const std::string& hex);
