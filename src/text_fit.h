// SPDX-License-Identifier: GPL-3.0-or-later
// Fitting a text into a width: shortening it at the end or in the middle
// with an ellipsis. Pure functions over a measuring function, so they run
// the same with Pango (App::truncate_to_width) and with a fixed-advance
// stand-in in tests. No state; any thread.
#pragma once

#include <functional>
#include <string>

namespace text_fit {

// Width in pixels of a text as it would be drawn.
using Measure = std::function<double(const std::string&)>;

inline constexpr const char* ELLIPSIS = "\u2026";

// The text if it fits, else its longest prefix followed by "…" that fits,
// else "…" alone; "" for a width of 0 or less. Candidates are tried from the
// longest down, one character at a time.
std::string truncate_to_width(const std::string& text, double max_width, const Measure& measure);
// For paths: keeps the beginning and the end around "…", the head taking the
// odd character; tries half the text and shrinks by one character per try,
// down to two kept characters, then falls back to truncate_to_width.
std::string truncate_path_middle(const std::string& text, double max_width, const Measure& measure);

// Number of UTF-8 characters (bytes that do not continue a sequence).
size_t char_count(const std::string& text);
// The first n characters, and the last n characters.
std::string first_chars(const std::string& text, size_t n);
std::string last_chars(const std::string& text, size_t n);

}  // namespace text_fit
