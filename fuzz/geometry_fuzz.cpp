// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary file contents to the window geometry reader: the result
// always respects the minimum size, and writing it and reading it again
// gives the same geometry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "window_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const WindowGeometry g = WindowManager::parse(text);
  if (!g.valid || g.width < WindowManager::MIN_WIDTH || g.height < WindowManager::MIN_HEIGHT) std::abort();
  if (g.has_position && (g.x == -1000000 || g.y == -1000000)) std::abort();
  const WindowGeometry again = WindowManager::parse(WindowManager::format(g.x, g.y, g.width, g.height, g.maximized));
  if (!(again == g)) std::abort();
  return 0;
}
