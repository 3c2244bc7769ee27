// SPDX-License-Identifier: GPL-3.0-or-later
// Owning pointers for GObjects (pixbufs, loaders, Pango layouts): the one
// reference a *_new or *_create call hands over is dropped when the pointer
// goes, so an early return cannot leak it. Main thread, like the objects.
#pragma once

#include <glib-object.h>

#include <memory>

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
