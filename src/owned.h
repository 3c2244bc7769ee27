// SPDX-License-Identifier: GPL-3.0-or-later
// Owning handles for the C objects the drawing code creates besides GObjects
// (gobject_ptr.h): cairo surfaces, contexts and patterns, and Pango font
// descriptions. Each releases its object once, when it goes out of
// scope, so an early return cannot leak and no create needs a paired unref.
#pragma once

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

#include "gobject_ptr.h"

// A second owner of an object someone else holds too.
template <typename T>
GObjectPtr<T> share_ref(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy>;

struct CairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDestroy>;

struct CairoPatternDestroy {
  void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, CairoPatternDestroy>;

struct FontDescriptionFree {
  void operator()(PangoFontDescription* desc) const { pango_font_description_free(desc); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;
