// SPDX-License-Identifier: GPL-3.0-or-later

#include "window_manager.h"

#include <climits>

#include "paths.h"
#include "text_file.h"

namespace {

// The limit load() passes to read_small() for geometry.json.
constexpr size_t MAX_FILE_BYTES = 64 * 1024;
// Stands for "no coordinate in the file".
constexpr int NONE = -1000000;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The base-10 integer after the colon that follows the first "key", read
// the way std::stoi reads it; fallback if the key, the colon or the digits
// are missing or the number does not fit an int.
int read_int(const std::string& text, const std::string& key, int fallback) {
  // The quotes are part of the search, so "x" cannot match the letter x inside "maximized".
  const size_t at = text.find("\"" + key + "\"");
  if (at == std::string::npos) return fallback;
  // The search starts past the key and its two quotes, hence the + 2.
  size_t i = text.find(':', at + key.size() + 2);
  if (i == std::string::npos) return fallback;
  ++i;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t first_digit = i;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value cannot overflow however long the number is. INT_MAX + 1
    // may pass here because -2147483648 is a valid int; without the minus sign the range check
    // below refuses it.
    if (value > static_cast<long long>(INT_MAX) + 1) return fallback;
  }
  // No digit was read, as with "x": null or a lone "-".
  if (i == first_digit) return fallback;
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return fallback;
  return static_cast<int>(value);
}

}  // namespace

WindowManager& WindowManager::instance() {
  static WindowManager manager;
  return manager;
}

std::string WindowManager::path() const { return config_dir() + "/geometry.json"; }

WindowGeometry WindowManager::parse(const std::string& text) {
  WindowGeometry g;
  g.x = read_int(text, "x", NONE);
  g.y = read_int(text, "y", NONE);
  // One coordinate alone is no position: with "x" present and "y" missing, y stays NONE and this
  // is false.
  g.has_position = g.x != NONE && g.y != NONE;
  g.width = read_int(text, "width", MIN_WIDTH);
  g.height = read_int(text, "height", MIN_HEIGHT);
  // Matches only the exact spelling that format() writes, with one space after the colon, so the
  // two must change together.
  g.maximized = text.find("\"maximized\": true") != std::string::npos;
  // Needed for small numbers in the file, which save() lets through for a maximised window: a
  // width of 800 becomes 1100.
  if (g.width < MIN_WIDTH) g.width = MIN_WIDTH;
  if (g.height < MIN_HEIGHT) g.height = MIN_HEIGHT;
  // Set for any text, even an empty one, which gives 1100 x 720 without a position.
  g.valid = true;
  return g;
}

std::string WindowManager::format(int x, int y, int width, int height, bool maximized) {
  return "{\n"
         "  \"width\": " + std::to_string(width) + ",\n"
         "  \"height\": " + std::to_string(height) + ",\n"
         "  \"x\": " + std::to_string(x) + ",\n"
         "  \"y\": " + std::to_string(y) + ",\n"
         "  \"maximized\": " + (maximized ? "true" : "false") + "\n"
         "}\n";
}

bool WindowManager::save(int x, int y, int width, int height, bool maximized) const {
  // A maximised window is saved whatever its size; parse() raises a small one to the minimum on
  // loading.
  if (!maximized && (width < MIN_WIDTH || height < MIN_HEIGHT)) return false;
  return text_file::replace(path(), format(x, y, width, height, maximized));
}

WindowGeometry WindowManager::load() const {
  std::string text;
  // A default WindowGeometry has valid false, which tells the caller that nothing was read.
  if (!text_file::read_small(path(), MAX_FILE_BYTES, text)) return WindowGeometry();
  return parse(text);
}
