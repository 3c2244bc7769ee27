// SPDX-License-Identifier: GPL-3.0-or-later
// Remembers the main window's size, position and maximised state between
// runs in geometry.json of the configuration directory: a fixed seven-line
// text written by save() and read back by a key search. Main thread only.
#pragma once

#include <string>

struct WindowGeometry {
  int width = 0;   // at least 1100 after loading
  int height = 0;  // at least 720 after loading
  int x = 0;       // meaningful only with has_position
  int y = 0;
  bool has_position = false;
  bool maximized = false;
  bool valid = false;  // a file was read; otherwise every field is zero

  bool operator==(const WindowGeometry&) const = default;
};

class WindowManager {
 public:
  static constexpr int MIN_WIDTH = 1100;
  static constexpr int MIN_HEIGHT = 720;

  static WindowManager& instance();

  // Writes the file unless the window is smaller than the minimum size and
  // not maximised. False if nothing was written.
  bool save(int x, int y, int width, int height, bool maximized) const;
  WindowGeometry load() const;
  std::string path() const;

  // The geometry that the text of a file describes. For the fuzzer and the
  // tests; load() uses it.
  static WindowGeometry parse(const std::string& text);
  static std::string format(int x, int y, int width, int height, bool maximized);

 private:
  WindowManager() = default;
};
