// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon compiled into the program (generated/icon_data.h,
// drawn by cmake/make_icon.cpp), decoded for the window and the About panel.
#include "app.h"
#include "icon_data.h"

GObjectPtr<GdkPixbuf> decode_app_icon() {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), icon_data::PNG, icon_data::PNG_SIZE, nullptr);
  // Closing is required even after a failed write; it also reports a truncated image.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf) return nullptr;
  // The loader owns the pixbuf it returns; take a reference of our own.
  return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixbuf)));
}
