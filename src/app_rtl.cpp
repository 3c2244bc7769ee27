// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>

#include "app.h"

bool App::rtl() const { return m_rtl; }

RectF App::mirror(const RectF& r) const {
  if (!m_rtl) return r;
  const float width = static_cast<float>(m_width);
  return RectF{width - r.x - r.w, r.y, r.w, r.h};
}

double App::mirror_x(double x) const { return m_rtl ? m_width - x : x; }

std::string App::ltr(const std::string& s) const { return isolate_ltr(s, m_rtl); }

namespace {

bool ascii_code_char(unsigned char c) { return c > 0x20 && c < 0x7F; }
bool ascii_alnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
bool code_mark(unsigned char c) {
  return c == '%' || c == '/' || c == '_' || c == '~' || c == '.' || c == '-' || c == '=' || c == '+' || c == '#';
}
// Sentence punctuation around a token belongs to the sentence, not to it.
bool sentence_mark(unsigned char c) { return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?'; }

// The token [begin, end) wrapped in an isolate when it is code: ASCII only,
// with a letter or digit and one of the marks that a right-to-left
// paragraph would move (%s, ~/.cache, node_modules, --yes).
std::string isolated_token(const std::string& text, size_t begin, size_t end) {
  size_t core_begin = begin, core_end = end;
  while (core_begin < core_end && text[core_begin] == '(') ++core_begin;
  while (core_end > core_begin && (sentence_mark(text[core_end - 1]) || text[core_end - 1] == ')')) --core_end;
  bool alnum = false, mark = false;
  for (size_t i = core_begin; i < core_end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!ascii_code_char(c)) return text.substr(begin, end - begin);
    alnum = alnum || ascii_alnum(c);
    mark = mark || code_mark(c);
  }
  if (!alnum || !mark) return text.substr(begin, end - begin);
  return text.substr(begin, core_begin - begin) + "\u2066" + text.substr(core_begin, core_end - core_begin) +
         "\u2069" + text.substr(core_end, end - core_end);
}

}  // namespace

std::string isolate_code_tokens(const std::string& text) {
  // Most texts hold no code at all.
  if (std::none_of(text.begin(), text.end(), [](char c) { return code_mark(static_cast<unsigned char>(c)); }))
    return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] != ' ') ++end;
    out += isolated_token(text, i, end);
    i = end;
  }
  return out;
}

std::string App::own_direction(const std::string& name) const {
  if (!m_rtl) return name;
  // U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE
  return "\u2068" + name + "\u2069";
}

std::string isolate_ltr(const std::string& s, bool rtl) {
  if (!rtl) return s;
  // U+2066 LEFT-TO-RIGHT ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE
  return "\u2066" + s + "\u2069";
}
