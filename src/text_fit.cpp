// SPDX-License-Identifier: GPL-3.0-or-later

#include "text_fit.h"

namespace text_fit {
namespace {

// Shortens UTF-8 text by whole characters until a caller's measure says it fits. A character is
// counted at each byte that is not a continuation byte, and cuts fall only at such bytes, so valid
// text stays valid. The path variant falls back to plain truncation at the end.
bool starts_char(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

size_t char_count(const std::string& text) {
  size_t n = 0;
  for (char c : text)
    if (starts_char(c)) ++n;
  return n;
}

std::string first_chars(const std::string& text, size_t n) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!starts_char(text[i])) continue;
    if (seen == n) return text.substr(0, i);
    ++seen;
  }
  return text;
}

std::string last_chars(const std::string& text, size_t n) {
  if (n == 0) return "";
  size_t seen = 0;
  for (size_t i = text.size(); i-- > 0;) {
    if (!starts_char(text[i])) continue;
    if (++seen == n) return text.substr(i);
  }
  return text;
}

std::string truncate_to_width(const std::string& text, double max_width, const Measure& measure) {
  if (max_width <= 0) return "";
  if (measure(text) <= max_width) return text;
  // Starts one below the full count: for "abcd" it tries abc, ab and a, each with the ellipsis.
  for (size_t k = char_count(text); k-- > 1;) {
    std::string candidate = first_chars(text, k) + ELLIPSIS;
    if (measure(candidate) <= max_width) return candidate;
  }
  // Returned without measuring, so it may be wider than max_width.
  return ELLIPSIS;
}

std::string truncate_path_middle(const std::string& text, double max_width, const Measure& measure) {
  if (max_width <= 0) return "";
  if (measure(text) <= max_width) return text;
  const size_t n = char_count(text);
  if (n <= 3) return truncate_to_width(text, max_width, measure);
  // With 9 characters keep starts at 4, two at each end; then 3, two in front and one behind.
  for (size_t keep = n / 2; keep >= 2; --keep) {
    const size_t tail = keep / 2;
    std::string candidate = first_chars(text, keep - tail) + ELLIPSIS + last_chars(text, tail);
    if (measure(candidate) <= max_width) return candidate;
  }
  return truncate_to_width(text, max_width, measure);
}

}  // namespace text_fit
